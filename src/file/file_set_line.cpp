/*
 * Replaces or drops the one line of a file that a pattern picks, in two passes. The first pass
 * only reads, to learn the number of the matching line; the second copies the file and treats the
 * line with that number differently. The result is 1 on success, 0 when no line matches and -1 on
 * an error.
 */
#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy = vlibc::line::edit_policy(VLIBC_SOURCE, ERR_READ_FAILED);

// Replaces line number `at` by the new line, or drops it when there is none.
class SetCopier final : public vlibc::line::EditCopier {
  public:
    SetCopier(const char *text, long at) : text_(text), at_(at) {}

    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        if (++number_ != at_)
            keep(line, len, out);
        else if (text_)
            put_new(text_, true, out);
        return kGoOn;
    }
    Verdict finish(int, vlibc::ReplaceOutput &) override { return kGoOn; }

  private:
    const char *text_;
    long at_;
    long number_ = 0;
};

} // namespace

int VLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szLine, int flags) {
    if (!szFile || !szPattern) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::line::Target t;
    // The flag keeps a null szLine (drop the line) apart from an empty string, which is a new
    // text.
    const vlibc::line::NewText create{szLine ? szLine : "", szLine != nullptr};
    switch (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, &create, ERR_OPEN_FAILED,
                                     VLIBC_SOURCE, &t)) {
    case vlibc::line::Opened::kOpened:
        break;
    case vlibc::line::Opened::kCreated:
        return 1;
    case vlibc::line::Opened::kFailed:
        return -1;
    }
    // The flag word is not checked here: a negative one makes every match
    // fail, so the call ends as a miss.
    long number = 0, at = 0;
    bool read_ok = vlibc::line::for_each_line(t.fd.get(), {}, [&](std::string_view line) {
        ++number;
        if (!vlibc::line::line_match(line.data(), szPattern, flags))
            return true;
        // Numbers start at 1, as in SetCopier, so 0 is left to mean no match.
        at = number;
        return flags >= 0 && (flags & LINE_MATCH_LAST) != 0;
    });
    if (!read_ok) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    if (at == 0) {
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    }
    SetCopier copier(szLine, at);
    return vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier) ==
                   vlibc::ReplaceResult::kReplaced
               ? 1
               : -1;
}
