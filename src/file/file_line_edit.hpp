// Private helpers of the line editors: the opening of the target (and the
// creation of a missing one), the writes in place, and a copier base
// that never glues a new line to a copied last line that lacks its LF.
#pragma once

#include "file/file_line_impl.hpp"
#include "file/file_safe_replace.hpp"
#include "internal/target_open.hpp"

#include <string_view>
#include <sys/stat.h>

namespace vlibc::line {

// The target of an edit, opened by the target rules
// (internal/target_open.hpp).
struct Target {
    TargetDir dir;
    UniqueFd fd;
    struct stat st;
};

// What a missing target is created holding: text, and an LF after it when
// lf is set.
struct NewText {
    std::string_view text;
    bool lf;
};

enum class Opened { kOpened, kCreated, kFailed };

// Opens the target path with access.  A missing one is created holding
// *create (0666 less the umask, through a temporary file linked into place)
// when create is given; should another file appear at the name meanwhile,
// that one is opened.  kFailed sets open_error (cannot be opened, a
// directory, not a regular file, refused by the rules, or missing without
// create; 0 sets no code), or for a creation ERR_OPEN_FAILED (cannot be
// made), ERR_WRITE_FAILED (a write or sync failed) or ERR_OUT_OF_MEMORY,
// reported for source.
Opened open_target(const char *path, TargetAccess access, const NewText *create, int open_error,
                   const char *source, Target *t);

// Appends text (and an LF when lf is set) at the end of the target, opened
// with TargetAccess::kAppend, after an LF when its last line lacks one, in
// one write; synced and closed.  Returns 1, or -1 with ERR_WRITE_FAILED (or
// ERR_OUT_OF_MEMORY) reported for source.
int append_in_place(Target &t, std::string_view text, bool lf, const char *source);

// A copier that writes the caller's lines: keep() copies a line as it is,
// put_new() writes new text, first ending a kept last line that has no LF.
class EditCopier : public ReplaceCopier {
  protected:
    ~EditCopier() = default;

    void keep(const char *line, std::size_t len, ReplaceOutput &out) {
        out.put(line, len);
        open_ = len > 0 && line[len - 1] != '\n';
    }
    void put_new(std::string_view text, bool lf, ReplaceOutput &out) {
        if (text.empty() && !lf)
            return;
        if (open_)
            out.put("\n", 1);
        out.put(text.data(), text.size());
        if (lf)
            out.put("\n", 1);
        open_ = !lf && !text.empty() && text.back() != '\n';
    }

  private:
    bool open_ = false; // the last thing written was a line without its LF
};

// The policy of the line editors: a copy that could not take the file's
// place is removed.
constexpr ReplacePolicy edit_policy(const char *source, int read_error) {
    return ReplacePolicy{source, read_error, true};
}

} // namespace vlibc::line
