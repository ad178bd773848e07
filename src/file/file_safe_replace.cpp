#include "file/file_safe_replace.hpp"
#include "internal/line_reader.hpp"
#include "internal/target_open.hpp"
#include "internal/write_all.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace vlibc {
namespace {

constexpr std::size_t kMinBuffer = 4096;
constexpr std::size_t kMaxBuffer = 65536;
// A creation loses the name only to another creator (or to someone who
// plants and removes entries as fast as we look): a few passes suffice.
constexpr int kPasses = 4;

// Moves the entry from names in from_dir to the entry to names in to_dir
// with "/bin/mv -f", run without a shell, its output and error output
// discarded.  The child gets the two directories as descriptors above both
// (so that neither copy overwrites the other) and names them through
// /dev/fd, so it works on the directories opened here whatever has been
// renamed since.  True when it exits with status 0.
bool move_with_mv(int from_dir, const char *from, int to_dir, const char *to) {
    const int child_from = std::max(from_dir, to_dir) + 1, child_to = child_from + 1;
    char src[32 + NAME_MAX], dst[32 + NAME_MAX];
    std::snprintf(src, sizeof src, "/dev/fd/%d/%s", child_from, from);
    std::snprintf(dst, sizeof dst, "/dev/fd/%d/%s", child_to, to);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawn_file_actions_adddup2(&actions, from_dir, child_from);
    posix_spawn_file_actions_adddup2(&actions, to_dir, child_to);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char mv[] = "/bin/mv", force[] = "-f";
    char *argv[] = {mv, force, src, dst, nullptr};
    pid_t pid;
    int r = posix_spawn(&pid, mv, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0)
        return false;
    int status;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes every byte the n spans name, going on after short writes and
// interrupted calls; the spans are used up.  False when a write fails or
// writes nothing.
bool writev_all(int fd, iovec *iov, int n) {
    while (n > 0) {
        ssize_t w = ::writev(fd, iov, std::min(n, IOV_MAX));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        auto done = static_cast<std::size_t>(w);
        for (; n > 0 && done >= iov->iov_len; --n, ++iov)
            done -= iov->iov_len;
        if (n > 0) {
            iov->iov_base = static_cast<char *>(iov->iov_base) + done;
            iov->iov_len -= done;
        }
    }
    return true;
}

// A span shorter than this is copied: a copy costs less than a span.
constexpr std::size_t kShortSpan = 256;

std::size_t buffer_size(off_t file_size, std::size_t slack) {
    auto want = static_cast<std::size_t>(std::max<off_t>(file_size, 0)) + slack;
    return std::clamp(want, kMinBuffer, kMaxBuffer);
}

} // namespace

void ReplaceOutput::close_segment() {
    if (len_ > segment_) {
        spans_[n_spans_++] = {buf_ + segment_, len_ - segment_};
        segment_ = len_;
    }
}

bool ReplaceOutput::drain() {
    if (!error_) {
        if (n_spans_ == 0) {
            if (len_ && !write_all(fd_, buf_, len_))
                error_ = ERR_WRITE_FAILED;
        } else {
            close_segment();
            if (!writev_all(fd_, spans_, n_spans_))
                error_ = ERR_WRITE_FAILED;
        }
    }
    len_ = segment_ = 0;
    n_spans_ = 0;
    return !error_;
}

void ReplaceOutput::put_span(const char *bytes, std::size_t len) {
    if (len < kShortSpan) {
        put(bytes, len);
        return;
    }
    // Room for the buffered bytes before the span, for the span, and for
    // the bytes buffered after it, which drain() adds.
    if (error_ || (n_spans_ + 3 > kSpans && !drain()))
        return;
    close_segment();
    spans_[n_spans_++] = {const_cast<char *>(bytes), len};
}

void ReplaceOutput::put(const char *bytes, std::size_t len) {
    if (error_)
        return;
    if (len > cap_ - len_ && !drain())
        return;
    if (len >= cap_) {
        if (!write_all(fd_, bytes, len))
            error_ = ERR_WRITE_FAILED;
        return;
    }
    std::memcpy(buf_ + len_, bytes, len);
    len_ += len;
}

void ReplaceOutput::print(const char *format, ...) {
    if (error_)
        return;
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::vsnprintf(buf_ + len_, cap_ - len_, format, ap);
    if (n < 0) {
        error_ = ERR_WRITE_FAILED;
    } else if (static_cast<std::size_t>(n) < cap_ - len_) {
        len_ += static_cast<std::size_t>(n);
    } else if (static_cast<std::size_t>(n) < cap_) {
        if (drain())
            len_ = static_cast<std::size_t>(std::vsnprintf(buf_, cap_, format, again));
    } else {
        UniqueMalloc<char> big(static_cast<char *>(std::malloc(static_cast<std::size_t>(n) + 1)));
        if (!big) {
            error_ = ERR_OUT_OF_MEMORY;
        } else {
            std::vsnprintf(big.get(), static_cast<std::size_t>(n) + 1, format, again);
            put(big.get(), static_cast<std::size_t>(n));
        }
    }
#pragma GCC diagnostic pop
    va_end(again);
    va_end(ap);
}

// One pass of a rewrite, from the temporary file's creation to the rename
// (or, for a missing target, the link).
class ReplaceRun {
  public:
    ReplaceRun(const TargetDir &dir, int target, const struct stat *st, const ReplacePolicy &policy)
        : dir_(dir), target_(target), st_(st), policy_(policy) {}
    ~ReplaceRun() {
        if (temp_ >= 0)
            ::close(temp_);
        if (made_)
            ::unlinkat(temp_dir().fd(), temp_name(), 0);
    }

    // kMissing here means that the name was taken while the target was
    // being created: the caller starts over.
    template <typename Copier> ReplaceResult run(Copier &copier) {
        if (!make_temp())
            return fail(policy_.create_error);

        std::size_t out_cap = buffer_size(st_ ? st_->st_size : 0, kMinBuffer);
        UniqueMalloc<char> out_buf(static_cast<char *>(std::malloc(out_cap)));
        UniqueMalloc<iovec> spans(
            static_cast<iovec *>(std::malloc(sizeof(iovec) * ReplaceOutput::kSpans)));
        if (!out_buf || !spans)
            return fail(ERR_OUT_OF_MEMORY);
        ReplaceOutput out(temp_, out_buf.get(), out_cap, spans.get());
        // A block copier's spans lie in the reader's buffer until the last
        // write: the reader lives as long as the output.
        constexpr bool kBlocks = std::is_base_of_v<ReplaceBlockCopier, Copier>;
        LineReader reader(target_, kBlocks && st_ ? static_cast<std::size_t>(st_->st_size) : 0);

        copier.start();
        int last_byte = -1;
        switch (st_ && reads_target(copier) ? copy(reader, copier, out, last_byte) : Copy::kDone) {
        case Copy::kDone:
            break;
        case Copy::kAbandon:
            if (out.error_)
                return fail(out.error_);
            return ReplaceResult::kAbandoned;
        case Copy::kReadError:
            return fail(policy_.read_error);
        }
        if (out.error_)
            return fail(out.error_);
        if (copier.finish(last_byte, out) == ReplaceCopier::kAbandon && !out.error_)
            return ReplaceResult::kAbandoned;
        if (!out.drain())
            return fail(out.error_);
        const struct stat *attributes = st_;
        struct stat fresh {};
        if (!st_ && policy_.create_as_real_user) {
            fresh.st_mode = policy_.create_mode;
            fresh.st_uid = ::getuid();
            fresh.st_gid = ::getgid();
            attributes = &fresh;
        }
        if (::fsync(temp_) != 0 || (attributes && !give_attributes(*attributes)))
            return fail(ERR_WRITE_FAILED);
        return commit();
    }

  private:
    enum class Copy { kDone, kAbandon, kReadError };

    // The copy gets the target's owner, group and mode.  What the copy has
    // already (a root daemon rewriting a root file: the owner) is not set
    // again: a look costs less than a change, which on a journaling file
    // system is a transaction.
    bool give_attributes(const struct stat &target) {
        struct stat temp;
        bool known = ::fstat(temp_, &temp) == 0;
        if (!known || temp.st_uid != target.st_uid || temp.st_gid != target.st_gid)
            if (::fchown(temp_, target.st_uid, target.st_gid) != 0)
                return false;
        if (!known || (temp.st_mode & 07777) != (target.st_mode & 07777))
            if (::fchmod(temp_, target.st_mode & 07777) != 0)
                return false;
        return true;
    }

    ReplaceResult fail(int code) {
        VLIBC_ERR_AS(code, policy_.source);
        return ReplaceResult::kFailed;
    }

    // A new file gets its mode from the creation itself, as fopen "w"
    // would give it; a copy starts private and gets the target's.
    // A copy at the policy's own path (another user may foresee it, or it is
    // shared by every caller) is made only where nothing is, never through
    // a link.
    bool make_temp() {
        UniqueFd fd;
        if (fixed()) {
            if (!fixed_.open(policy_.temp_path))
                return false;
            if (policy_.remove_stale_temp && ::unlinkat(fixed_.fd(), fixed_.name(), 0) != 0 &&
                errno != ENOENT)
                return false;
            fd = fixed_.create_new(0600);
        } else {
            fd = dir_.make_temp(st_ ? 0600 : policy_.create_mode, &name_);
        }
        made_ = static_cast<bool>(fd);
        temp_ = fd.release();
        return made_;
    }

    static bool reads_target(const ReplaceCopier &copier) { return copier.reads_target(); }
    static bool reads_target(const ReplaceBlockCopier &) { return true; }

    // Reads the target in blocks of whole lines.  The spans of a block are
    // written before the reader takes the next (after the last, with what
    // finish() adds).
    Copy copy(LineReader &reader, ReplaceBlockCopier &copier, ReplaceOutput &out, int &last_byte) {
        LineReader::Piece piece;
        while (reader.next_block(&piece)) {
            last_byte = static_cast<unsigned char>(piece.data[piece.size - 1]);
            if (copier.block(piece.data, piece.size, reader.may_hold_nul(), out) ==
                ReplaceCopier::kAbandon)
                return Copy::kAbandon;
            if (out.error_ || (!reader.at_end() && !out.drain()))
                return Copy::kDone;
        }
        return reader.failed() ? Copy::kReadError : Copy::kDone;
    }

    // Reads the target and hands out every line with a NUL after it; with a
    // needle, runs of lines that do not contain it are copied whole, without
    // the copier.
    Copy copy(LineReader &reader, ReplaceCopier &copier, ReplaceOutput &out, int &last_byte) {
        const std::string_view needle = copier.needle();
        LineReader::Piece piece;
        while (reader.next_piece(needle, &piece)) {
            last_byte = static_cast<unsigned char>(piece.data[piece.size - 1]);
            if (!piece.holds) {
                out.put(piece.data, piece.size);
            } else {
                char *line = piece.data;
                const char saved = line[piece.size];
                line[piece.size] = '\0';
                std::string_view text(line, piece.size);
                if (reader.may_hold_nul())
                    text = until_nul(text);
                ReplaceCopier::Verdict v = copier.line(line, piece.size, text, out);
                line[piece.size] = saved;
                if (v == ReplaceCopier::kAbandon)
                    return Copy::kAbandon;
            }
            if (out.error_)
                return Copy::kDone;
        }
        return reader.failed() ? Copy::kReadError : Copy::kDone;
    }

    ReplaceResult commit() {
        int fd = temp_;
        temp_ = -1;
        const bool creating = st_ == nullptr;
        if (::close(fd) != 0) {
            made_ = creating || policy_.remove_temp_after_failed_commit;
            return fail(ERR_WRITE_FAILED);
        }
        TargetCommit done = creating  ? dir_.link_new(name_)
                            : fixed() ? move_in()
                                      : dir_.replace_with(name_);
        switch (done) {
        case TargetCommit::kDone:
            made_ = false;
            return ReplaceResult::kReplaced;
        case TargetCommit::kNotDurable:
            made_ = false;
            return fail(ERR_WRITE_FAILED);
        case TargetCommit::kExists:
            return ReplaceResult::kMissing;
        case TargetCommit::kFailed:
            break;
        }
        made_ = creating || policy_.remove_temp_after_failed_commit;
        return fail(creating ? ERR_OPEN_FAILED : ERR_RENAME_FAILED);
    }

    // The copy at the policy's path takes the target's place: renamed, or,
    // when it lies on another file system and the policy allows it, moved.
    TargetCommit move_in() {
        TargetCommit done = dir_.replace_with(fixed_);
        if (done != TargetCommit::kFailed || errno != EXDEV || !policy_.move_across_file_systems)
            return done;
        if (!move_with_mv(fixed_.fd(), fixed_.name(), dir_.fd(), dir_.name())) {
            errno = EXDEV;
            return TargetCommit::kFailed;
        }
        return dir_.sync() ? TargetCommit::kDone : TargetCommit::kNotDurable;
    }

    bool fixed() const { return st_ && policy_.temp_path; }
    const TargetDir &temp_dir() const { return fixed() ? fixed_ : dir_; }
    const char *temp_name() const { return fixed() ? fixed_.name() : name_.s; }

    const TargetDir &dir_;
    TargetDir fixed_; // the directory of policy.temp_path, when it is used
    int target_;
    const struct stat *st_; // null: the target is being created
    const ReplacePolicy &policy_;
    TempName name_;
    int temp_ = -1;
    bool made_ = false;
};

namespace {

template <typename Copier>
ReplaceResult replace_path(const char *path, const ReplacePolicy &policy, Copier &copier) {
    TargetDir dir;
    if (!dir.open(path)) {
        VLIBC_ERR_AS(ERR_OPEN_FAILED, policy.source);
        return ReplaceResult::kFailed;
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        UniqueFd target;
        struct stat st;
        switch (dir.open_target(TargetAccess::kRead, &target, &st)) {
        case TargetStatus::kOpened: {
            ReplaceRun run(dir, target.get(), &st, policy);
            return run.run(copier);
        }
        case TargetStatus::kMissing:
            if (!policy.create_mode)
                return ReplaceResult::kMissing;
            break;
        default:
            VLIBC_ERR_AS(ERR_OPEN_FAILED, policy.source);
            return ReplaceResult::kFailed;
        }
        ReplaceRun run(dir, -1, nullptr, policy);
        ReplaceResult r = run.run(copier);
        if (r != ReplaceResult::kMissing)
            return r;
    }
    VLIBC_ERR_AS(ERR_OPEN_FAILED, policy.source);
    return ReplaceResult::kFailed;
}

} // namespace

ReplaceResult safe_replace(const char *path, const ReplacePolicy &policy, ReplaceCopier &copier) {
    return replace_path(path, policy, copier);
}

ReplaceResult safe_replace(const char *path, const ReplacePolicy &policy,
                           ReplaceBlockCopier &copier) {
    return replace_path(path, policy, copier);
}

ReplaceResult safe_replace(const TargetDir &dir, UniqueFd target, const struct stat &st,
                           const ReplacePolicy &policy, ReplaceCopier &copier) {
    if (::lseek(target.get(), 0, SEEK_SET) != 0) {
        VLIBC_ERR_AS(policy.read_error, policy.source);
        return ReplaceResult::kFailed;
    }
    ReplaceRun run(dir, target.get(), &st, policy);
    return run.run(copier);
}

int edit_result(ReplaceResult r, int count, const char *source) {
    switch (r) {
    case ReplaceResult::kReplaced:
        return count;
    case ReplaceResult::kAbandoned:
        VLIBC_ERR_AS(ERR_KEY_NOT_FOUND, source);
        return 0;
    case ReplaceResult::kMissing:
        VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
        return -1;
    case ReplaceResult::kFailed:
        break;
    }
    return -1;
}

} // namespace vlibc
