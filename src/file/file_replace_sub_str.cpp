/*
 * Replaces a substring throughout a file and returns the number of occurrences replaced, not of
 * lines. Each line goes into the copy as alternating stretches of old bytes and new text. If no
 * occurrence is found, the copy is abandoned and the file stays as it is.
 */
#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy = vlibc::line::edit_policy(VLIBC_SOURCE, ERR_READ_FAILED);

// Replaces every occurrence of the old text in the line as a C string sees
// it, left to right and without overlap; the new text is not searched.
class SubStrCopier final : public vlibc::ReplaceCopier {
  public:
    SubStrCopier(std::string_view old_text, std::string_view new_text)
        : old_(old_text), new_(new_text) {}

    Verdict line(char *line, std::size_t len, std::string_view text,
                 vlibc::ReplaceOutput &out) override {
        std::size_t from = 0;
        // With old "aa", new "b" and the line "aaa", the match at 0 writes "b" and moves from to
        // 2; the last "a" alone cannot match, so the result is "ba".
        for (std::size_t at; (at = text.find(old_, from)) != std::string_view::npos;
             from = at + old_.size()) {
            out.put(line + from, at - from);
            out.put(new_.data(), new_.size());
            ++replaced_;
        }
        // The tail is measured by len, not by text, so a line ending and bytes after an embedded
        // NUL are copied too.
        out.put(line + from, len - from);
        return kGoOn;
    }
    std::string_view needle() const override { return old_; }
    Verdict finish(int, vlibc::ReplaceOutput &) override { return replaced_ ? kGoOn : kAbandon; }

    int replaced_ = 0;

  private:
    std::string_view old_, new_;
};

} // namespace

int VLIBCFileReplaceSubStr(const char *szFile, const char *szOld, const char *szNew) {
    // An empty old text would match at from without moving it forward, and the loop in line()
    // would not end. An empty new text is allowed and deletes the occurrences.
    if (!szFile || !szOld || !szNew || !*szOld) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, ERR_OPEN_FAILED,
                                 VLIBC_SOURCE, &t) != vlibc::line::Opened::kOpened)
        return -1;
    SubStrCopier copier(szOld, szNew);
    switch (vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier)) {
    case vlibc::ReplaceResult::kReplaced:
        return copier.replaced_;
    case vlibc::ReplaceResult::kAbandoned:
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    default:
        return -1;
    }
}
