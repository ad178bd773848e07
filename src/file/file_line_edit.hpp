// Private helpers of the line editors: the checks before a rewrite, the
// writes in place and the creation of a missing file, and a copier base
// that never glues a new line to a copied last line that lacks its LF.
#pragma once

#include "file/file_line_impl.hpp"
#include "file/file_safe_replace.hpp"

#include <string_view>

namespace vlibc::line {

// fstat of the open target before it is read: ERR_STAT_FAILED, and
// ERR_OPEN_FAILED for a directory, reported for source.  True when it may be
// rewritten.
bool check_target(int fd, const char *source);

// Creates the missing file path (0666 less the umask, exclusively, never
// through a link) holding text, and an LF after it when lf is set; synced.
// Returns 1, or -1 with ERR_OPEN_FAILED (cannot create) or ERR_WRITE_FAILED
// (the write, fsync or close failed; the file is removed again), reported
// for source.
int create_with(const char *path, std::string_view text, bool lf, const char *source);

// Appends text (and an LF when lf is set) at the end of the regular file
// path, in place, after an LF when the file's last line lacks one; flushed
// and synced.  create makes a missing file.  Returns 1, or -1 with
// ERR_OPEN_FAILED or ERR_WRITE_FAILED reported for source.
int append_in_place(const char *path, std::string_view text, bool lf, bool create,
                    const char *source);

// Rewinds the target after a scan, for the copy.  False (with
// ERR_READ_FAILED reported for source) when it cannot be.
bool rewind(int fd, const char *source);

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
