/*
 * Asks VLIBCSupportGet for "duoport" once, then repeats the remembered answer.
 */
#include <vexocore/conf.h>

namespace {
int asked;
int answer;
} // namespace

int VLIBCIsDuoport(void) {
    if (asked)
        return answer;
    asked = 1;
    answer = VLIBCSupportGet("duoport");
    return answer;
}
