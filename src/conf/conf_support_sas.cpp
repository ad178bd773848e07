#include <vexocore/conf.h>

namespace {
int known = -1; // -1 until the first question, then the answer
} // namespace

int VLIBCSupportSAS(void) {
    if (known < 0)
        known = VLIBCSupportGet("supportsas");
    return known;
}
