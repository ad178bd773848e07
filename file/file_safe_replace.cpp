#include "file/file_safe_replace.hpp"
#include "internal/write_all.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vlibc {
namespace {

constexpr std::size_t kMinBuffer = 4096;
constexpr std::size_t kMaxBuffer = 65536;
constexpr std::size_t kNameSize = 4096;

std::size_t buffer_size(off_t file_size, std::size_t slack) {
    auto want = static_cast<std::size_t>(std::max<off_t>(file_size, 0)) + slack;
    return std::clamp(want, kMinBuffer, kMaxBuffer);
}

} // namespace

bool ReplaceOutput::drain() {
    if (!error_ && len_ && !write_all(fd_, buf_, len_))
        error_ = ERR_WRITE_FAILED;
    len_ = 0;
    return !error_;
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

// One rewrite, from the temporary file's creation to the rename.
class ReplaceRun {
  public:
    ReplaceRun(const char *path, int target, const ReplacePolicy &policy)
        : path_(path), target_(target), policy_(policy) {}
    ~ReplaceRun() {
        if (temp_ >= 0)
            ::close(temp_);
        if (made_)
            ::unlink(name_);
    }

    ReplaceResult run(ReplaceCopier &copier) {
        struct stat st;
        if (::fstat(target_, &st) != 0)
            return fail(ERR_STAT_FAILED);
        if (S_ISDIR(st.st_mode))
            return fail(ERR_OPEN_FAILED);
        if (!make_temp())
            return fail(ERR_OPEN_FAILED);

        std::size_t in_cap = buffer_size(st.st_size, 2);
        std::size_t out_cap = buffer_size(st.st_size, kMinBuffer);
        UniqueMalloc<char> in(static_cast<char *>(std::malloc(in_cap)));
        UniqueMalloc<char> out_buf(static_cast<char *>(std::malloc(out_cap)));
        if (!in || !out_buf)
            return fail(ERR_OUT_OF_MEMORY);
        ReplaceOutput out(temp_, out_buf.get(), out_cap);

        int last_byte = -1;
        switch (copy_lines(copier, in, in_cap, out, last_byte)) {
        case Copy::kDone:
            break;
        case Copy::kAbandon:
            return ReplaceResult::kAbandoned;
        case Copy::kReadError:
            return fail(policy_.read_error);
        }
        if (out.error_)
            return fail(out.error_);
        if (copier.finish(last_byte, out) == ReplaceCopier::kAbandon)
            return ReplaceResult::kAbandoned;
        if (!out.drain())
            return fail(out.error_);
        if (::fsync(temp_) != 0 || !give_attributes(st))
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

    bool make_temp() {
        std::memset(name_, 0, sizeof name_);
        std::snprintf(name_, sizeof name_, "%s.XXXXXX", path_);
        temp_ = ::mkstemp(name_);
        made_ = temp_ >= 0;
        return made_;
    }

    // Reads the target through the buffer and hands out every line with a
    // NUL after it.  A partial line moves to the front of the buffer; a line
    // longer than the buffer grows it.  With a needle, runs of lines that do
    // not contain it are copied whole, without the copier.
    Copy copy_lines(ReplaceCopier &copier, UniqueMalloc<char> &in, std::size_t &cap,
                    ReplaceOutput &out, int &last_byte) {
        const std::string_view needle = copier.needle();
        std::size_t pos = 0, end = 0;
        bool eof = false, nul_seen = false;
        for (;;) {
            char *buf = in.get();
            bool need_more = false;
            if (!needle.empty() && pos < end) {
                const char *from = buf + pos;
                auto *hit = static_cast<const char *>(
                    ::memmem(from, end - pos, needle.data(), needle.size()));
                const char *keep_to; // end of the lines that can go as they are
                if (hit) {
                    auto *lf = static_cast<const char *>(::memrchr(from, '\n', hit - from));
                    keep_to = lf ? lf + 1 : from;
                } else if (eof) {
                    keep_to = buf + end;
                } else {
                    auto *lf = static_cast<const char *>(::memrchr(from, '\n', end - pos));
                    keep_to = lf ? lf + 1 : from;
                    need_more = keep_to == from;
                }
                if (keep_to > from) {
                    out.put(from, static_cast<std::size_t>(keep_to - from));
                    last_byte = static_cast<unsigned char>(keep_to[-1]);
                    pos = static_cast<std::size_t>(keep_to - buf);
                    if (out.error_)
                        return Copy::kDone;
                    continue;
                }
            }
            char *lf =
                need_more ? nullptr : static_cast<char *>(std::memchr(buf + pos, '\n', end - pos));
            if (lf || (eof && pos < end)) {
                std::size_t len = lf ? static_cast<std::size_t>(lf + 1 - (buf + pos)) : end - pos;
                char *line = buf + pos;
                last_byte = static_cast<unsigned char>(line[len - 1]);
                char saved = line[len];
                line[len] = '\0';
                std::string_view text(line, len);
                if (nul_seen)
                    text = text.substr(0, std::strlen(line));
                ReplaceCopier::Verdict v = copier.line(line, len, text, out);
                line[len] = saved;
                if (v == ReplaceCopier::kAbandon)
                    return Copy::kAbandon;
                if (out.error_)
                    return Copy::kDone;
                pos += len;
                continue;
            }
            if (eof)
                return Copy::kDone;
            if (pos > 0) {
                std::memmove(buf, buf + pos, end - pos);
                end -= pos;
                pos = 0;
            }
            // Keep one byte free for the NUL after the last line.
            if (end + 1 >= cap) {
                char *grown = static_cast<char *>(std::realloc(buf, cap * 2));
                if (!grown)
                    return Copy::kReadError;
                in.release();
                in.reset(grown);
                buf = grown;
                cap *= 2;
            }
            std::size_t want = cap - 1 - end;
            ssize_t n = ::read(target_, buf + end, want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Copy::kReadError;
            // Only a read of nothing is the end: network and user-space file
            // systems may hand out a regular file in pieces shorter than
            // asked, and taking such a piece for the end would cut the file.
            if (n == 0)
                eof = true;
            // One look per block: files without NUL bytes need no cut per line.
            if (!nul_seen)
                nul_seen = std::memchr(buf + end, '\0', static_cast<std::size_t>(n)) != nullptr;
            end += static_cast<std::size_t>(n);
        }
    }

    ReplaceResult commit() {
        int fd = temp_;
        temp_ = -1;
        if (::close(fd) != 0) {
            made_ = policy_.remove_temp_after_failed_commit;
            return fail(ERR_WRITE_FAILED);
        }
        if (::rename(name_, path_) != 0) {
            made_ = policy_.remove_temp_after_failed_commit;
            return fail(ERR_RENAME_FAILED);
        }
        made_ = false;
        return ReplaceResult::kReplaced;
    }

    const char *path_;
    int target_;
    const ReplacePolicy &policy_;
    char name_[kNameSize];
    int temp_ = -1;
    bool made_ = false;
};

ReplaceResult safe_replace(const char *path, UniqueFd target, const ReplacePolicy &policy,
                           ReplaceCopier &copier) {
    ReplaceRun run(path, target.get(), policy);
    return run.run(copier);
}

} // namespace vlibc
