#include "file/file_impl.hpp"
#include "file/file_safe_replace.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy{VLIBC_SOURCE, ERR_WRITE_FAILED, false};

class RemoveCopier final : public vlibc::ReplaceCopier {
  public:
    explicit RemoveCopier(const char *key) : key_(key) {}

    Verdict line(char *line, std::size_t len, std::string_view text,
                 vlibc::ReplaceOutput &out) override {
        if (vlibc::file::line_holds_key(text, key_))
            ++removed_;
        else
            out.put(line, len);
        return kGoOn;
    }

    // Nothing removed: the file is left as it is, not replaced by a copy.
    // The key is a part of every key line for it: the trimmed, unquoted key
    // piece is a substring of the line.
    std::string_view needle() const override { return key_; }

    Verdict finish(int, vlibc::ReplaceOutput &) override { return removed_ ? kGoOn : kAbandon; }

    int removed() const { return removed_; }

  private:
    std::string_view key_;
    int removed_ = 0;
};

} // namespace

int VLIBCFileRemoveKey(const char *szFile, const char *szKey) {
    if (!szFile || !szKey) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // A failure that kept the caller's last code would pass that code off as
    // the cause: a missing file is reported like the readers report it.
    RemoveCopier copier(szKey);
    const vlibc::ReplaceResult r = vlibc::safe_replace(szFile, kPolicy, copier);
    return vlibc::edit_result(r, copier.removed(), VLIBC_SOURCE);
}
