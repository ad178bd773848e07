#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

#include <cstring>

namespace {

constexpr vlibc::ReplacePolicy kPolicy{
    .source = VLIBC_SOURCE,
    .read_error = ERR_WRITE_FAILED,
    .remove_temp_after_failed_commit = true,
};

// The copy's name, the path and ".XXXXXX", is built in a buffer of this
// size, so paths longer than 483 bytes cannot be handled; such a copy is
// one that cannot be made.
constexpr std::size_t kNameSize = 491;
constexpr std::size_t kSuffix = 7;

// Drops the three bytes of a UTF-8 byte-order mark at the start; a file
// without one is left as it is.
class BomCopier final : public vlibc::ReplaceCopier {
  public:
    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        if (!first_) {
            out.put(line, len);
            return kGoOn;
        }
        first_ = false;
        if (len < 3 || std::memcmp(line, "\xEF\xBB\xBF", 3) != 0)
            return kAbandon;
        out.put(line + 3, len - 3);
        return kGoOn;
    }
    Verdict finish(int last_byte, vlibc::ReplaceOutput &out) override {
        if (last_byte < 0)
            out.fail(ERR_READ_FAILED); // nothing to read: an empty file
        return kGoOn;
    }

  private:
    bool first_ = true;
};

} // namespace

int VLIBCFileUTF8BomStrip(const char *szFile) {
    if (!szFile || !*szFile) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (std::strlen(szFile) + kSuffix >= kNameSize) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, ERR_OPEN_FAILED,
                                 VLIBC_SOURCE, &t) != vlibc::line::Opened::kOpened)
        return -1;
    BomCopier copier;
    return vlibc::safe_replace(t.dir, std::move(t.fd), t.st, kPolicy, copier) ==
                   vlibc::ReplaceResult::kFailed
               ? -1
               : 0;
}
