/*
 * Answers supportraidgroup by defaults_value_begins_with_yes, asked through this file's own
 * CachedAnswer.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

namespace {
vlibc::conf::CachedAnswer cache;
} // namespace

int VLIBCSupportRAIDGroup(void) {
    return cache.get(
        [] { return vlibc::conf::defaults_value_begins_with_yes("supportraidgroup"); });
}
