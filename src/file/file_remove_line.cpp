/*
 * Deletes the lines equal to a given text by copying the rest of the file and putting the copy in
 * its place. The target is opened first and handed, still open, to safe_replace(), which feeds its
 * lines to the copier. The copier's count then becomes the return value.
 */
#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy = vlibc::line::edit_policy(VLIBC_SOURCE, ERR_WRITE_FAILED);

// Drops every line whose content is the text.
class RemoveCopier final : public vlibc::line::EditCopier {
  public:
    explicit RemoveCopier(std::string_view text) : text_(text) {}

    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        if (vlibc::line::content({line, len}) == text_)
            ++removed_;
        else
            keep(line, len, out);
        return kGoOn;
    }
    // A line equal to the text also contains it, so lines skipped by this filter could not have
    // matched.
    std::string_view needle() const override { return text_; }
    // Abandoning when nothing was removed leaves the original file in place; the caller below
    // turns that into 0 and ERR_KEY_NOT_FOUND.
    Verdict finish(int, vlibc::ReplaceOutput &) override { return removed_ ? kGoOn : kAbandon; }

    int removed_ = 0;

  private:
    std::string_view text_;
};

} // namespace

int VLIBCFileRemoveLine(const char *szFile, const char *szText) {
    if (!szFile || !szText) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, ERR_OPEN_FAILED,
                                 VLIBC_SOURCE, &t) != vlibc::line::Opened::kOpened)
        return -1;
    RemoveCopier copier(szText);
    switch (vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier)) {
    case vlibc::ReplaceResult::kReplaced:
        return copier.removed_;
    case vlibc::ReplaceResult::kAbandoned:
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    default:
        return -1;
    }
}
