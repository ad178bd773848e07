#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

namespace {
// The model does not change while a process runs.
int asked;
int answer;
} // namespace

int VLIBCSupportRAID(void) {
    if (asked)
        return answer;
    asked = 1;
    answer = vlibc::conf::defaults_value_begins_with_yes("supportraid");
    return answer;
}
