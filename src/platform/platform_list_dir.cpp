#include "platform/platform.hpp"

#include <climits>
#include <cstddef>
#include <dirent.h>
#include <unistd.h>

namespace vlibc::platform {

namespace {
// Largest record getdents64 can return (a name of NAME_MAX bytes): with at
// least this much room left in the buffer the listing is complete.
constexpr std::size_t kMaxDirent = (offsetof(struct dirent64, d_name) + NAME_MAX + 1 + 7) & ~7ul;
} // namespace

int list_dir(int dirfd, DirVisitor visit, void *ctx) {
    alignas(struct dirent64) char buf[8192];
    for (;;) {
        ssize_t n = ::getdents64(dirfd, buf, sizeof buf);
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        bool complete = sizeof buf - static_cast<std::size_t>(n) >= kMaxDirent;
        for (ssize_t off = 0; off < n;) {
            auto *d = reinterpret_cast<struct dirent64 *>(buf + off);
            off += d->d_reclen;
            visit(ctx, d->d_name, d->d_type);
        }
        if (complete)
            return 0;
    }
}

} // namespace vlibc::platform
