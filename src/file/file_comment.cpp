#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

#include <cstring>

namespace {

// Every call on the system shares this copy path; callers serialise.  It
// may lie on another file system than the file, so the copy may have to be
// moved rather than renamed.
constexpr vlibc::ReplacePolicy kPolicy{
    .source = VLIBC_SOURCE,
    .read_error = ERR_READ_FAILED,
    .remove_temp_after_failed_commit = true,
    .temp_path = "/etc/skel/tempErrVLIBCFileComment",
    .remove_stale_temp = true,
    .create_error = ERR_CREATE_FAILED,
    .move_across_file_systems = true,
};

constexpr int kLast = 0x001, kPrefix = 0x002, kAdd = 0x100;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the line is one that the flags let change and that holds the
// pattern.
bool matches(const char *line, const char *pattern, int flags) {
    const bool add = flags & kAdd;
    if (add ? (*line == ';' || *line == '#') : *line != ';')
        return false;
    if (!(flags & kPrefix))
        return std::strstr(line, pattern) != nullptr;
    while (is_blank(*pattern))
        ++pattern;
    const char *text = add ? line : line + 1;
    while (is_blank(*text))
        ++text;
    return std::strncmp(text, pattern, std::strlen(pattern)) == 0;
}

// Changes line number `at`: ';' put before it, or its ';' removed.
class CommentCopier final : public vlibc::ReplaceCopier {
  public:
    CommentCopier(long at, bool add) : at_(at), add_(add) {}

    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        if (++number_ != at_)
            out.put(line, len);
        else if (add_) {
            out.put(";", 1);
            out.put(line, len);
        } else {
            out.put(line + 1, len - 1);
        }
        return kGoOn;
    }
    Verdict finish(int, vlibc::ReplaceOutput &) override { return kGoOn; }

  private:
    long at_;
    bool add_;
    long number_ = 0;
};

} // namespace

int VLIBCFileComment(const char *szFile, const char *szPattern, int flags) {
    if (!szPattern || !*szPattern) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, ERR_READ_FAILED,
                                 VLIBC_SOURCE, &t) != vlibc::line::Opened::kOpened)
        return -1;
    long number = 0, at = 0;
    bool read_ok = vlibc::line::for_each_line(t.fd.get(), {}, [&](std::string_view line) {
        ++number;
        if (!matches(line.data(), szPattern, flags))
            return true;
        at = number;
        return (flags & kLast) != 0;
    });
    if (!read_ok) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    if (at == 0) {
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    }
    CommentCopier copier(at, flags & kAdd);
    return vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier) ==
                   vlibc::ReplaceResult::kReplaced
               ? 1
               : -1;
}
