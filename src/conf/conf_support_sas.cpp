/*
 * Caches whether the defaults file's supportsas is "yes" in any letter case.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

namespace {
vlibc::conf::CachedAnswer cache;
} // namespace

int VLIBCSupportSAS(void) {
    return cache.get([] { return VLIBCSupportGet("supportsas"); });
}
