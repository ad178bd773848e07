// Safe replacement: the one way in which the library's writers rewrite a
// file.  A writer hands the target's path to safe_replace() with a
// ReplaceCopier that decides, line by line, what goes into the copy, and a
// ReplacePolicy that says how it differs from the other writers.
// safe_replace() then does everything else, through the target rules of
// internal/target_open.hpp (links, FIFOs, devices, world-writable
// directories):
//
//   1. open the target's directory once, and the target in it for reading
//      (ERR_OPEN_FAILED: cannot be opened or looked at, a directory, not a
//      regular file, refused by the rules) and keep its owner,
//      group and mode.  A missing target is kMissing (no code set), unless
//      the policy creates it: then the copier sees an empty file and its
//      copy is linked into place exclusively (owned by the caller, mode
//      policy.create_mode less the umask) instead of renamed; if the name
//      is taken meanwhile, the whole rewrite starts over on what is there;
//   2. make the temporary file "<target>.XXXXXX" beside it, mode 0600 and
//      close-on-exec (policy.create_error; a path of 4089 bytes or more is
//      refused, as a 4096-byte mkstemp template would be), or, when the
//      policy names one, create its copy path (a fixed name that callers
//      serialise on, or a foreseeable one, possibly in another directory)
//      exclusively, never through a link, after removing a stale copy there
//      when the policy says so (policy.create_error);
//   3. read the target in one buffered pass and give every line to the
//      copier, then call its finish(); what the copier emits is buffered and
//      written in large blocks (ERR_WRITE_FAILED);
//   4. a read error of the target gives policy.read_error;
//   5. write what is still buffered (ERR_WRITE_FAILED), fsync, fchown to the
//      target's owner and group, fchmod to its mode & 07777 (each
//      ERR_WRITE_FAILED; either is left out when the copy has that owner or
//      mode already), close (ERR_WRITE_FAILED), rename over the target name
//      in the same directory (ERR_RENAME_FAILED; creation: ERR_OPEN_FAILED;
//      a policy may move a copy that lies on another file system with
//      "/bin/mv -f" instead), and fsync the directory, so that a rewrite reported as done survives
//      a power loss (ERR_WRITE_FAILED: the new file is in place but may not
//      survive one).
//
// A failure in steps 2 to 5 before the close removes the temporary file; a
// failed close or rename removes it only when the policy says so (a failed
// creation always does).  In every failure before the rename the target is
// untouched, and the error state names policy.source, the source-file name
// of the exported writer.  A copier may also abandon the rewrite (nothing to
// change): the temporary file is removed, the target is left as it is (same
// inode) and no error code is set; or fail it with a code of its own
// (ReplaceOutput::fail).
//
// A writer that must read the target before it knows what to change (a scan
// for the line to edit) opens it itself with TargetDir::open_target and
// hands the open target to the second safe_replace(), which reads it again
// from its start: the file scanned is the file rewritten.
//
// Nothing here allocates per line: lines are handed out as spans of the read
// buffer, which grows only for a line longer than it, and a copier that names
// a needle sees only the lines that contain it.
//
// A ReplaceBlockCopier takes the target in blocks of whole lines instead
// (the whole file in one block, up to 8 MiB, read in one call), walks the
// lines itself, and hands what it keeps back as spans of the block
// (ReplaceOutput::put_span), which are written from where they lie, gathered
// with what it formats into few writev calls.
#pragma once

#include "internal/target_open.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

namespace vlibc {

// How one writer differs from the others.
struct ReplacePolicy {
    const char *source;                   // source-file name reported in the error state
    int read_error;                       // code of a read error on the target
    bool remove_temp_after_failed_commit; // failed close or rename: remove the copy
    mode_t create_mode = 0;               // a missing target is created with this
                                          // mode less the umask; 0: it is not
    // The copy's path when it is not "<target>.XXXXXX": a fixed name that
    // callers serialise on, or one made by VLIBCFileITmpName.  Not used for
    // a creation (create_mode), whose file is always made beside the name.
    const char *temp_path = nullptr;
    bool remove_stale_temp = false;        // remove what lies at temp_path first
    int create_error = ERR_OPEN_FAILED;    // code of a copy that cannot be made
    bool move_across_file_systems = false; // the rename fails with EXDEV: "/bin/mv -f"
    bool create_as_real_user = false;      // the created target gets create_mode
                                           // exactly and the real user and group ids
};

// The temporary copy as the copier writes it.  Writes are buffered; a failed
// write is remembered and reported by safe_replace() (ERR_WRITE_FAILED, or
// ERR_OUT_OF_MEMORY when a formatted line could not be allocated), so a
// copier need not check each call.
class ReplaceOutput {
  public:
    // Appends len bytes.
    void put(const char *bytes, std::size_t len);
    // Appends len bytes of the block a ReplaceBlockCopier was given, which
    // are written from there, not copied (short spans excepted).
    void put_span(const char *bytes, std::size_t len);
    // Appends what printf(format, ...) prints.  format comes from the caller
    // of the writer (a line format): it is not checked here.
    void print(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Fails the rewrite with code (reported when the copier returns, even
    // when it abandons), a failure of the copier's own: no errno goes with
    // it.
    void fail(int code) {
        if (!error_)
            error_ = code;
        errno = 0;
    }

  private:
    friend class ReplaceRun;
    // spans: room for kSpans of them.
    ReplaceOutput(int fd, char *buf, std::size_t cap, iovec *spans)
        : fd_(fd), buf_(buf), cap_(cap), spans_(spans) {}
    bool drain();
    void close_segment();

    static constexpr int kSpans = 1024; // as many as one writev takes
    int fd_;
    char *buf_;
    std::size_t cap_;
    std::size_t len_ = 0;
    std::size_t segment_ = 0; // the buffered bytes from here on are in no span yet
    iovec *spans_;            // what is to be written, in order
    int n_spans_ = 0;
    int error_ = 0;
};

// What a writer copies.  The calls come in file order, then finish() once.
class ReplaceCopier {
  public:
    enum Verdict { kGoOn, kAbandon };

    // Before the first line of a pass.  A creation that finds the name
    // taken starts a second pass over the file that took it: a copier that
    // keeps state resets it here.
    virtual void start() {}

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
    // writes the new content whole answers false: the target is not read,
    // line() is never called and finish() sees an empty file.
    virtual bool reads_target() const { return true; }

  protected:
    ~ReplaceCopier() = default;
};

// A writer that walks the target's lines itself.  The calls come in file
// order, then finish() once.
class ReplaceBlockCopier {
  public:
    using Verdict = ReplaceCopier::Verdict;
    static constexpr Verdict kGoOn = ReplaceCopier::kGoOn, kAbandon = ReplaceCopier::kAbandon;

    // As ReplaceCopier::start().
    virtual void start() {}

    // The next size bytes of the target (size > 0): whole lines, the last
    // line of the file without its LF if it has none; may_hold_nul tells
    // whether any byte read so far was a NUL.  The bytes may be changed in
    // place, and so may the byte after them, but what is kept must be
    // written back byte for byte; spans of them may go to out.put_span().
    virtual Verdict block(char *data, std::size_t size, bool may_hold_nul, ReplaceOutput &out) = 0;

    // As ReplaceCopier::finish().
    virtual Verdict finish(int last_byte, ReplaceOutput &out) = 0;

  protected:
    ~ReplaceBlockCopier() = default;
};

enum class ReplaceResult {
    kReplaced,  // the copy was renamed over the target (or created it)
    kAbandoned, // the copier abandoned; target untouched, no code set
    kMissing,   // no target, and the policy creates none; no code set
    kFailed,    // a step failed; its code is set
};

// Rewrites the file at path through the copier.
ReplaceResult safe_replace(const char *path, const ReplacePolicy &policy, ReplaceCopier &copier);
ReplaceResult safe_replace(const char *path, const ReplacePolicy &policy,
                           ReplaceBlockCopier &copier);

// Rewrites the target that dir.open_target() opened (kOpened: target and st
// as it gave them; any access) through the copier, from step 2 on; the
// target is read from its start (a failed seek: policy.read_error) and
// closed in every case.  kMissing never comes back.
ReplaceResult safe_replace(const TargetDir &dir, UniqueFd target, const struct stat &st,
                           const ReplacePolicy &policy, ReplaceCopier &copier);

// The result of an edit that counts its changes: count once the copy took
// the file's place; 0 with ERR_KEY_NOT_FOUND when the copier abandoned
// because nothing matched; -1 with ERR_OPEN_FAILED for a missing target, or
// -1 when a step failed (its code set).  Codes are reported for source.
int edit_result(ReplaceResult r, int count, const char *source);

} // namespace vlibc
