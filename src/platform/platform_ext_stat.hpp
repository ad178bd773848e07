// The appliance kernel's extended stat and create-time calls, as this host
// reaches them.  They keep the kernel calls' argument order, flag bits and
// record layout, and fail as they do: a negative result with errno set.
//
//   vexo_stat   (419)  path; flag word; record
//   vexo_fstat  (420)  descriptor; flag word; record
//   vexo_lstat  (421)  path, a final link not followed; flag word; record
//   vexo_utime  (402)  path; the new create time
//
// The stat calls are statx: VEXOST_STD fills the standard fields,
// VEXOST_CRTIME the create time from the birth time (left unset, 0, when the
// file system has none), VEXOST_IS_CASELESS resolves the path without
// regard to case (each component as given when it exists, else the lowest
// name in byte order among those equal to it under Unicode default case
// folding).  This kernel has no way to set a create time: vexo_utime fails
// with ENOSYS.
#pragma once

#include <vexocore/file.h>

namespace vlibc::platform {

int vexo_stat(const char *path, unsigned flags, ExtStat *st);
int vexo_fstat(int fd, unsigned flags, ExtStat *st);
int vexo_lstat(const char *path, unsigned flags, ExtStat *st);
int vexo_utime(const char *path, const struct timespec *create_time);

} // namespace vlibc::platform
