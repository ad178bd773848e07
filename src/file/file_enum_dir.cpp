/*
 * Lists a directory's entries into the caller's list, filtered first by file type and then by name
 * pattern. The result is the item count of the whole list, not just of the names added.
 */
#include "file/file_line_impl.hpp"

#include <vexocore/file.h>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

struct DirCloser {
    void operator()(DIR *d) const noexcept { ::closedir(d); }
};

} // namespace

int VLIBCFileEnumDir(const char *szDir, const char *szPattern, SzList **ppList, int flags) {
    if (!szDir || !ppList || flags < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    std::unique_ptr<DIR, DirCloser> dir(::opendir(szDir));
    if (!dir) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // With neither type bit set both types are wanted; sockets, devices and the like are still
    // dropped below.
    if (!(flags & (ENUM_DIR_DIRS | ENUM_DIR_FILES)))
        flags |= ENUM_DIR_DIRS | ENUM_DIR_FILES;
    // Entries are stat'ed relative to the directory, so a name is never cut
    // to fit a path buffer and so never taken for another.
    const int fd = ::dirfd(dir.get());
    while (struct dirent *e = ::readdir(dir.get())) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        struct stat st;
        // Flag 0 follows symbolic links, so a link counts as what it points to, and a dangling one
        // is skipped.
        if (::fstatat(fd, e->d_name, &st, 0) != 0)
            continue;
        if (!((flags & ENUM_DIR_DIRS) && S_ISDIR(st.st_mode)) &&
            !((flags & ENUM_DIR_FILES) && S_ISREG(st.st_mode)))
            continue;
        if (szPattern && !vlibc::line::line_match(e->d_name, szPattern, flags))
            continue;
        VLIBCSzListPush(ppList, e->d_name);
    }
    // The list pointer may still be null when nothing matched.
    return *ppList ? (*ppList)->nItem : 0;
}
