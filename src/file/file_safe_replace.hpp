// Safe replacement: the one way in which the library's writers rewrite a
// file.  A writer opens the target itself (each has its own rule for a
// target that is missing or cannot be opened), hands the open descriptor to
// safe_replace() with a ReplaceCopier that decides, line by line, what goes
// into the copy, and a ReplacePolicy that says how it differs from the other
// writers.  safe_replace() then does everything else:
//
//   1. fstat the target (ERR_STAT_FAILED; a directory is ERR_OPEN_FAILED) and
//      keep its owner, group and mode;
//   2. make the temporary file "<target>.XXXXXX" with mkstemp in a zeroed
//      4096-byte name buffer (ERR_OPEN_FAILED; a longer name is refused);
//   3. read the target in one buffered pass and give every line to the
//      copier, then call its finish(); what the copier emits is buffered and
//      written in large blocks (ERR_WRITE_FAILED);
//   4. a read error of the target gives policy.read_error;
//   5. write what is still buffered (ERR_WRITE_FAILED), fsync, fchown to the
//      target's owner and group, fchmod to its mode & 07777 (each
//      ERR_WRITE_FAILED; either is left out when the copy has that owner or
//      mode already), close (ERR_WRITE_FAILED), rename over the target path
//      (ERR_RENAME_FAILED); the directory is not synced.
//
// A failure in steps 3 to 5 before the close removes the temporary file; a
// failed close or rename removes it only when the policy says so.  In every
// failure the target is untouched and the error state names
// policy.source, the source-file name of the exported writer.  A copier may
// also abandon the rewrite (nothing to change): the temporary file is removed,
// the target is left as it is (same inode) and no error code is set.
//
// A writer that creates a missing target through the same steps calls
// safe_replace_new() instead, with the attributes the new file gets; a writer
// that replaces the content whole says so (reads_target() false) and the
// target is not read.
//
// Nothing here allocates per line: lines are handed out as spans of the read
// buffer, which grows only for a line longer than it, and a copier that names
// a needle sees only the lines that contain it.
#pragma once

#include "internal/vlibc.hpp"

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace vlibc {

// How one writer differs from the others.
struct ReplacePolicy {
    const char *source;                   // source-file name reported in the error state
    int read_error;                       // code of a read error on the target
    bool remove_temp_after_failed_commit; // failed close or rename: remove the copy
};

// The temporary copy as the copier writes it.  Writes are buffered; a failed
// write is remembered and reported by safe_replace() (ERR_WRITE_FAILED, or
// ERR_OUT_OF_MEMORY when a formatted line could not be allocated), so a
// copier need not check each call.
class ReplaceOutput {
  public:
    // Appends len bytes.
    void put(const char *bytes, std::size_t len);
    // Appends what printf(format, ...) prints.  format comes from the caller
    // of the writer (a line format): it is not checked here.
    void print(const char *format, ...) __attribute__((format(printf, 2, 3)));

  private:
    friend class ReplaceRun;
    ReplaceOutput(int fd, char *buf, std::size_t cap) : fd_(fd), buf_(buf), cap_(cap) {}
    bool drain();

    int fd_;
    char *buf_;
    std::size_t cap_;
    std::size_t len_ = 0;
    int error_ = 0;
};

// What a writer copies.  The calls come in file order, then finish() once.
class ReplaceCopier {
  public:
    enum Verdict { kGoOn, kAbandon };

    // One line as read: len bytes (the LF included when there is one; the
    // last line may lack it), followed by a NUL that is not part of the file.
    // text is the same line as a C string sees it, cut at its first NUL (the
    // key test and the line tests look at text only).  The bytes may be
    // changed in place; they are gone after the call.  A line that is kept
    // must be written back byte for byte (out.put(line, len)), so line
    // endings, blank lines, comments, NUL bytes and a missing final LF
    // survive.
    virtual Verdict line(char *line, std::size_t len, std::string_view text,
                         ReplaceOutput &out) = 0;

    // A byte string that every line the copier changes or drops contains
    // (its key, say); lines without it are copied unchanged without a call
    // to line(), in runs as long as the buffer.  Empty (the default): every
    // line is offered.
    virtual std::string_view needle() const { return {}; }

    // After the last line.  last_byte is the file's last byte, or -1 for an
    // empty file (so a writer can tell whether the file ends with an LF).
    virtual Verdict finish(int last_byte, ReplaceOutput &out) = 0;

    // Whether the copy is made from the target's lines.  A copier that
    // writes new content whole answers false: line() is never called and
    // finish() sees an empty file.
    virtual bool reads_target() const { return true; }

  protected:
    ~ReplaceCopier() = default;
};

enum class ReplaceResult {
    kReplaced,  // the copy was renamed over the target
    kAbandoned, // the copier abandoned; target untouched, no code set
    kFailed,    // a step failed; its code is set, target untouched
};

// Rewrites path through the copier.  target is the target opened for
// reading; safe_replace() closes it in every case.
ReplaceResult safe_replace(const char *path, UniqueFd target, const ReplacePolicy &policy,
                           ReplaceCopier &copier);

// What a file made by safe_replace_new() gets: its mode, and its owner and
// group unless keep_owner (then those of a file the caller creates).
struct NewFileAttributes {
    unsigned mode;
    unsigned uid, gid;
    bool keep_owner;
};

// Creates path, which did not exist, through the same steps: the copier sees
// an empty file (finish(-1, ...) only) and the copy gets attrs.
ReplaceResult safe_replace_new(const char *path, const NewFileAttributes &attrs,
                               const ReplacePolicy &policy, ReplaceCopier &copier);

} // namespace vlibc
