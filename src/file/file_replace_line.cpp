/*
 * Replaces, deletes or counts the lines equal to a given text. The copier sees the lines in file
 * order and keeps two counts, one of matches and one of replacements. Which of them is returned
 * depends on whether safe_replace() put the copy in place or abandoned it.
 */
#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy = vlibc::line::edit_policy(VLIBC_SOURCE, ERR_WRITE_FAILED);

// Replaces the first `most` lines whose content is the old text; with
// `most` 0 it only counts them.
class ReplaceCopier final : public vlibc::line::EditCopier {
  public:
    ReplaceCopier(std::string_view old_text, const char *new_text, unsigned most)
        : count_only_(most == 0), old_(old_text), new_(new_text), left_(most) {}

    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        if (vlibc::line::content({line, len}) != old_) {
            keep(line, len, out);
            return kGoOn;
        }
        ++matched_;
        // With a limit of 2 and three matching lines, the first two are replaced and the third is
        // kept, giving matched_ 3 and replaced_ 2. With a limit of 0 each match takes this branch.
        if (left_ == 0) {
            keep(line, len, out);
            return kGoOn;
        }
        --left_;
        ++replaced_;
        // A null new text writes nothing, so the line is dropped, yet it still counts as replaced.
        if (new_)
            put_new(new_, true, out);
        return kGoOn;
    }
    std::string_view needle() const override { return old_; }
    // Counting must not rewrite the file, so it abandons even when lines matched.
    Verdict finish(int, vlibc::ReplaceOutput &) override {
        return count_only_ || matched_ == 0 ? kAbandon : kGoOn;
    }

    const bool count_only_;
    int matched_ = 0, replaced_ = 0;

  private:
    std::string_view old_;
    const char *new_;
    unsigned left_;
};

} // namespace

int VLIBCFileReplaceLine(const char *szFile, const char *szOld, const char *szNew,
                         unsigned int nMost) {
    if (!szFile || !szOld) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, ERR_OPEN_FAILED,
                                 VLIBC_SOURCE, &t) != vlibc::line::Opened::kOpened)
        return -1;
    ReplaceCopier copier(szOld, szNew, nMost);
    switch (vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier)) {
    case vlibc::ReplaceResult::kReplaced:
        return copier.replaced_;
    case vlibc::ReplaceResult::kAbandoned:
        // In counting mode abandoning is the normal outcome, and a count of 0 sets no
        // ERR_KEY_NOT_FOUND.
        if (copier.count_only_)
            return copier.matched_;
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    default:
        return -1;
    }
}
