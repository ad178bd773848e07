/*
 * Puts a '#' before the lines that hold a pattern, or takes it away, by passing the file through
 * safe_replace. The copier sees one line at a time and counts its changes; with none, finish
 * abandons the copy, and the caller gets 0 with ERR_KEY_NOT_FOUND instead of 1.
 */
#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

#include <cstring>

namespace {

constexpr vlibc::ReplacePolicy kPolicy = vlibc::line::edit_policy(VLIBC_SOURCE, ERR_WRITE_FAILED);

// Comments out (mode 0) or in every line that holds the pattern from its
// first byte that is not a blank on.
class LineCommentCopier final : public vlibc::ReplaceCopier {
  public:
    LineCommentCopier(const char *pattern, bool out) : pattern_(pattern), out_(out) {}

    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        const char *head = line;
        while (*head == ' ' || *head == '\t')
            ++head;
        const bool marked = *head == '#';
        // A line already in the wanted state is copied as it is, so a second run adds no second
        // '#'.
        if (marked == out_ || !std::strstr(head, pattern_)) {
            out.put(line, len);
        } else if (out_) {
            // The mark goes before the indentation: "  a=1" becomes "#  a=1".
            out.put("#", 1);
            out.put(line, len);
            ++changed_;
        } else {
            // Blanks before the mark are dropped with it: for "  #a=1" head is at offset 2 and
            // skip is 3, which leaves "a=1".
            const std::size_t skip = static_cast<std::size_t>(head - line) + 1;
            out.put(line + skip, len - skip);
            ++changed_;
        }
        return kGoOn;
    }
    Verdict finish(int, vlibc::ReplaceOutput &) override { return changed_ ? kGoOn : kAbandon; }

    int changed_ = 0;

  private:
    const char *pattern_;
    bool out_;
};

} // namespace

int VLIBCFileLineComment(const char *szFile, const char *szPattern, int mode) {
    if (!szFile || !szPattern) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, ERR_OPEN_FAILED,
                                 VLIBC_SOURCE, &t) != vlibc::line::Opened::kOpened)
        return -1;
    // Any mode other than 0 removes marks.
    LineCommentCopier copier(szPattern, mode == 0);
    switch (vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier)) {
    case vlibc::ReplaceResult::kReplaced:
        return 1;
    case vlibc::ReplaceResult::kAbandoned:
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    default:
        return -1;
    }
}
