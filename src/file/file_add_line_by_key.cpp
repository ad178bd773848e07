/*
 * Adds text beside the first line that matches a key list, in one pass: AddByKeyCopier copies the
 * file through safe_replace and puts the text in where key_match first returns 1. Its matched_
 * flag then decides between returning 1 and returning 0 with ERR_KEY_NOT_FOUND. With no keys and
 * LINE_ADD_AFTER, the text is appended in place instead, or a missing file is created with it.
 */
#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy = vlibc::line::edit_policy(VLIBC_SOURCE, ERR_READ_FAILED);

// Puts the new line before (or after) the first line that matches the key
// list.
class AddByKeyCopier final : public vlibc::line::EditCopier {
  public:
    // lf_ is false only for text that already ends in a line feed, so empty text sets it too.
    AddByKeyCopier(const SzList *keys, const char *seps, std::string_view text, bool after)
        : keys_(keys), seps_(seps), text_(text), after_(after),
          lf_(text.empty() || text.back() != '\n') {}

    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        // Only the first match counts; later lines are copied without being tested.
        if (matched_) {
            keep(line, len, out);
            return kGoOn;
        }
        switch (vlibc::line::key_match(line, keys_, seps_)) {
        case 1:
            matched_ = true;
            if (after_) {
                keep(line, len, out);
                put_new(text_, lf_, out);
            } else {
                put_new(text_, lf_, out);
                keep(line, len, out);
            }
            return kGoOn;
        case 0:
            keep(line, len, out);
            return kGoOn;
        // A result other than 0 or 1 stops the copy and is not taken as a line without a match.
        default:
            failed_ = true;
            return kAbandon;
        }
    }
    Verdict finish(int, vlibc::ReplaceOutput &) override { return kGoOn; }

    bool matched_ = false, failed_ = false;

  private:
    const SzList *keys_;
    const char *seps_;
    std::string_view text_;
    bool after_, lf_;
};

} // namespace

int VLIBCFileAddLineByKey(const char *szFile, const SzList *pKeys, const char *szLine, int flags,
                          const char *szSeparators) {
    if (!szFile || !szSeparators || (flags != 0 && flags != LINE_ADD_AFTER)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // Nothing to add counts as success, before the file is even opened.
    if (!szLine)
        return 1;
    if ((!pKeys || pKeys->nItem <= 0) && flags == LINE_ADD_AFTER) {
        vlibc::line::Target t;
        const vlibc::line::NewText create{szLine, false};
        switch (vlibc::line::open_target(szFile, vlibc::TargetAccess::kAppend, &create,
                                         ERR_OPEN_FAILED, VLIBC_SOURCE, &t)) {
        case vlibc::line::Opened::kOpened:
            // An append or a creation gives 0 here, not the 1 of a matched key.
            return vlibc::line::append_in_place(t, szLine, false, VLIBC_SOURCE) < 0 ? -1 : 0;
        case vlibc::line::Opened::kCreated:
            return 0;
        case vlibc::line::Opened::kFailed:
            break;
        }
        return -1;
    }
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, ERR_OPEN_FAILED,
                                 VLIBC_SOURCE, &t) != vlibc::line::Opened::kOpened)
        return -1;
    AddByKeyCopier copier(pKeys, szSeparators, szLine, flags == LINE_ADD_AFTER);
    vlibc::ReplaceResult r = vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier);
    if (r != vlibc::ReplaceResult::kReplaced)
        return -1;
    // kReplaced alone does not mean the text was added: finish() lets the copy complete without a
    // match, so matched_ has to be asked.
    if (copier.matched_)
        return 1;
    VLIBC_ERR(ERR_KEY_NOT_FOUND);
    return 0;
}
