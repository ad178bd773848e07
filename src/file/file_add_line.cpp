/*
 * Inserts a line beside one that matches szPattern, or at the start or end of the file when there
 * is no pattern. A first pass turns the request into a 1-based line number; safe_replace then has
 * InsertCopier copy the file with the new line at that number. Without a pattern, LINE_ADD_AFTER
 * needs neither pass and appends in place.
 */
#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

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
        // Counting before the test makes an at_ of 1 land ahead of the first line.
        if (++number_ == at_)
            put_new(text_, true, out);
        keep(line, len, out);
        return kGoOn;
    }
    Verdict finish(int, vlibc::ReplaceOutput &out) override {
        // Reached when the new line goes after the last one: in a 3-line file at_ is then 4, which
        // line() never counts to.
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
    // Opened for writing too, as the append in place needs it.
    vlibc::line::Target t;
    const vlibc::line::NewText create{szLine, true};
    switch (vlibc::line::open_target(szFile, vlibc::TargetAccess::kAppend, &create, ERR_OPEN_FAILED,
                                     VLIBC_SOURCE, &t)) {
    case vlibc::line::Opened::kOpened:
        break;
    // The pattern is not consulted for a file just created, so the answer is 1, not
    // ERR_KEY_NOT_FOUND.
    case vlibc::line::Opened::kCreated:
        return 1;
    case vlibc::line::Opened::kFailed:
        return -1;
    }
    const bool after = flags & LINE_ADD_AFTER;
    long at = 1;
    if (szPattern) {
        long number = 0;
        // Lines count from 1, so 0 marks that nothing matched.
        at = 0;
        bool read_ok = vlibc::line::for_each_line(t.fd.get(), {}, [&](std::string_view line) {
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
    } else if (after) {
        return vlibc::line::append_in_place(t, szLine, true, VLIBC_SOURCE);
    }
    InsertCopier copier(szLine, at);
    return vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier) ==
                   vlibc::ReplaceResult::kReplaced
               ? 1
               : -1;
}
