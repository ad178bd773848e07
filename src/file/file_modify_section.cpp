#include "file/file_hash_write.hpp"
#include "file/file_impl.hpp"
#include "file/file_safe_replace.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy{VLIBC_SOURCE, ERR_READ_FAILED, false};

// Every section of the name: its header and body go, but for the body's
// comment lines, and in replace mode the new section takes the header's
// place.  A body ends, as for the readers, at the next line that begins
// with '[', a header or not: the lines after a broken header belong to no
// section and are kept.
class SectionCopier final : public vlibc::ReplaceCopier {
  public:
    SectionCopier(const char *section, const char *name, const SzHash *pairs, bool replace,
                  const char *format)
        : section_(section), name_(name ? name : section), pairs_(pairs), replace_(replace),
          format_(format) {}

    Verdict line(char *line, std::size_t len, std::string_view text,
                 vlibc::ReplaceOutput &out) override {
        const int n = static_cast<int>(len);
        if (VLIBCIFileIsSection(line, n)) {
            inside_ = VLIBCIFileMatchSection(line, n, section_) == 1;
            if (!inside_) {
                out.put(line, len);
                return kGoOn;
            }
            found_ = true;
            if (replace_) {
                if (!format_checked_ && !vlibc::file::pair_format_usable(format_)) {
                    failed_ = true;
                    return kAbandon;
                }
                format_checked_ = true;
                vlibc::file::write_pairs(out, name_, pairs_, format_);
            }
            return kGoOn;
        }
        if (line[0] == '[')
            inside_ = false;
        if (!inside_ || vlibc::file::is_comment(text))
            out.put(line, len);
        return kGoOn;
    }

    // Without the section the copy would be the same bytes: the file is left
    // as it is.
    Verdict finish(int, vlibc::ReplaceOutput &) override { return found_ ? kGoOn : kAbandon; }

    bool failed() const { return failed_; }

  private:
    const char *section_;
    const char *name_;
    const SzHash *pairs_;
    bool replace_;
    const char *format_;
    bool inside_ = false, found_ = false, failed_ = false, format_checked_ = false;
};

} // namespace

int VLIBCIFileModifySection(const char *szFile, const char *szSection, const char *szNewName,
                            SzHash *pHash, int mode, const char *szFormat) {
    if (!szFile || !szSection) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    SectionCopier copier(szSection, szNewName, pHash, mode & 0x1, szFormat);
    switch (vlibc::safe_replace(szFile, kPolicy, copier)) {
    case vlibc::ReplaceResult::kReplaced:
        return 1;
    case vlibc::ReplaceResult::kAbandoned:
        if (copier.failed())
            return -1;
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    case vlibc::ReplaceResult::kMissing:
        VLIBC_ERR(ERR_OPEN_FAILED);
        break;
    case vlibc::ReplaceResult::kFailed:
        break;
    }
    return -1;
}
