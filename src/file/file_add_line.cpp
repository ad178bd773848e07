#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <climits>

namespace {

constexpr vlibc::ReplacePolicy kPolicy = vlibc::line::edit_policy(VLIBC_SOURCE, ERR_READ_FAILED);

// Writes the new line just before line number `at` (1-based), or after the
// last line when the file has fewer.
class InsertCopier final : public vlibc::line::EditCopier {
  public:
    InsertCopier(std::string_view text, long at) : text_(text), at_(at) {}

    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        if (++number_ == at_)
            put_new(text_, true, out);
        keep(line, len, out);
        return kGoOn;
    }
    Verdict finish(int, vlibc::ReplaceOutput &out) override {
        if (at_ > number_)
            put_new(text_, true, out);
        return kGoOn;
    }

  private:
    std::string_view text_;
    long at_;
    long number_ = 0;
};

} // namespace

int VLIBCFileAddLine(const char *szFile, const char *szPattern, const char *szLine, int flags) {
    if (!szFile || !szLine || flags < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd target(::open(szFile, O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (!target) {
        if (errno == ENOENT)
            return vlibc::line::create_with(szFile, szLine, true, VLIBC_SOURCE);
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    if (!vlibc::line::check_target(target.get(), VLIBC_SOURCE))
        return -1;
    const bool after = flags & LINE_ADD_AFTER;
    long at = 1;
    if (szPattern) {
        long number = 0;
        at = 0;
        bool read_ok = vlibc::line::for_each_line(target.get(), {}, [&](std::string_view line) {
            ++number;
            if (!vlibc::line::line_match(line.data(), szPattern, flags))
                return true;
            at = after ? number + 1 : number;
            return (flags & LINE_MATCH_LAST) != 0;
        });
        if (!read_ok) {
            VLIBC_ERR(ERR_READ_FAILED);
            return -1;
        }
        if (at == 0) {
            VLIBC_ERR(ERR_KEY_NOT_FOUND);
            return 0;
        }
        if (!vlibc::line::rewind(target.get(), VLIBC_SOURCE))
            return -1;
    } else if (after) {
        target.reset();
        return vlibc::line::append_in_place(szFile, szLine, true, false, VLIBC_SOURCE);
    }
    InsertCopier copier(szLine, at);
    return vlibc::safe_replace(szFile, std::move(target), kPolicy, copier) ==
                   vlibc::ReplaceResult::kReplaced
               ? 1
               : -1;
}
