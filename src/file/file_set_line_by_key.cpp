/*
 * Puts one text in place of every line whose key is in a list, in a single copying pass, and
 * appends the text when no line matched. The result is the number of lines replaced, 1 for an
 * append, or -1 on an error. A file that is not there is an error, as no text for a creation is
 * passed.
 */
#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy = vlibc::line::edit_policy(VLIBC_SOURCE, ERR_READ_FAILED);

// Puts the new line in place of every line that matches the key list, or
// at the end when none does.
class SetByKeyCopier final : public vlibc::line::EditCopier {
  public:
    // "a=1" sets lf_, while "a=1\n" and an empty text leave it false.
    SetByKeyCopier(const SzList *keys, const char *seps, std::string_view text)
        : keys_(keys), seps_(seps), text_(text), lf_(!text.empty() && text.back() != '\n') {}

    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        switch (vlibc::line::key_match(line, keys_, seps_)) {
        case 1:
            ++replaced_;
            put_new(text_, lf_, out);
            return kGoOn;
        case 0:
            keep(line, len, out);
            return kGoOn;
        // Any result but 0 or 1 gives up the copy rather than treating the line as a miss.
        default:
            failed_ = true;
            return kAbandon;
        }
    }
    Verdict finish(int, vlibc::ReplaceOutput &out) override {
        if (replaced_ == 0) {
            put_new(text_, false, out);
            // Counted as one, so that an append does not return 0 to the caller.
            replaced_ = 1;
        }
        return kGoOn;
    }

    int replaced_ = 0;
    bool failed_ = false;

  private:
    const SzList *keys_;
    const char *seps_;
    std::string_view text_;
    bool lf_;
};

} // namespace

int VLIBCFileSetLineByKey(const char *szFile, const SzList *pKeys, const char *szLine,
                          const char *szSeparators) {
    if (!szFile || !pKeys || !szSeparators || pKeys->nItem < 1) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, ERR_OPEN_FAILED,
                                 VLIBC_SOURCE, &t) != vlibc::line::Opened::kOpened)
        return -1;
    SetByKeyCopier copier(pKeys, szSeparators, szLine ? szLine : "");
    return vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier) ==
                   vlibc::ReplaceResult::kReplaced
               ? copier.replaced_
               : -1;
}
