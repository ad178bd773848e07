/*
 * Looks up "supportraidgroup" in the defaults once per process; later calls return the kept
 * answer.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

namespace {
int asked;
int answer;
} // namespace

int VLIBCSupportRAIDGroup(void) {
    if (asked)
        return answer;
    asked = 1;
    answer = vlibc::conf::defaults_value_begins_with_yes("supportraidgroup");
    return answer;
}
