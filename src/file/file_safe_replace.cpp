#include "file/file_safe_replace.hpp"
#include "internal/line_reader.hpp"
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
    ReplaceRun(const char *path, int target, const ReplacePolicy &policy,
               const NewFileAttributes *fresh = nullptr)
        : path_(path), target_(target), policy_(policy), fresh_(fresh) {}
    ~ReplaceRun() {
        if (temp_ >= 0)
            ::close(temp_);
        if (made_)
            ::unlink(name_);
    }

    ReplaceResult run(ReplaceCopier &copier) {
        struct stat st {};
        if (fresh_) {
            st.st_mode = fresh_->mode;
            st.st_uid = fresh_->uid;
            st.st_gid = fresh_->gid;
        } else if (::fstat(target_, &st) != 0) {
            return fail(ERR_STAT_FAILED);
        }
        if (S_ISDIR(st.st_mode))
            return fail(ERR_OPEN_FAILED);
        if (!copier.reads_target())
            st.st_size = 0;
        if (!make_temp())
            return fail(ERR_OPEN_FAILED);

        std::size_t out_cap = buffer_size(st.st_size, kMinBuffer);
        UniqueMalloc<char> out_buf(static_cast<char *>(std::malloc(out_cap)));
        if (!out_buf)
            return fail(ERR_OUT_OF_MEMORY);
        ReplaceOutput out(temp_, out_buf.get(), out_cap);

        int last_byte = -1;
        switch (fresh_ || !copier.reads_target() ? Copy::kDone
                                                 : copy_lines(copier, out, last_byte)) {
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
        // A new file that keeps the owner mkstemp gave it is owned as any
        // file the caller creates.
        const bool owner = !(fresh_ && fresh_->keep_owner);
        if (owner && (!known || temp.st_uid != target.st_uid || temp.st_gid != target.st_gid))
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

    // Reads the target and hands out every line with a NUL after it; with a
    // needle, runs of lines that do not contain it are copied whole, without
    // the copier.
    Copy copy_lines(ReplaceCopier &copier, ReplaceOutput &out, int &last_byte) {
        const std::string_view needle = copier.needle();
        LineReader reader(target_);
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
    const NewFileAttributes *fresh_;
    char name_[kNameSize];
    int temp_ = -1;
    bool made_ = false;
};

ReplaceResult safe_replace(const char *path, UniqueFd target, const ReplacePolicy &policy,
                           ReplaceCopier &copier) {
    ReplaceRun run(path, target.get(), policy);
    return run.run(copier);
}

ReplaceResult safe_replace_new(const char *path, const NewFileAttributes &attrs,
                               const ReplacePolicy &policy, ReplaceCopier &copier) {
    ReplaceRun run(path, -1, policy, &attrs);
    return run.run(copier);
}

} // namespace vlibc
