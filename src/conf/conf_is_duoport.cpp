/*
 * Answers the duoport flag from VLIBCSupportGet through a file-wide CachedAnswer.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

namespace {
vlibc::conf::CachedAnswer cache;
} // namespace

int VLIBCIsDuoport(void) {
    return cache.get([] { return VLIBCSupportGet("duoport"); });
}
