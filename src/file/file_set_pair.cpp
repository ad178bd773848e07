#include "file/file_hash_write.hpp"
#include "file/file_safe_replace.hpp"

#include <vexocore/file.h>

namespace {

// The whole content is new: the old file is replaced, not read.  A missing
// file is created as fopen "w" would make it.
constexpr vlibc::ReplacePolicy kPolicy{VLIBC_SOURCE, ERR_READ_FAILED, true, 0666};

class PairsCopier final : public vlibc::ReplaceCopier {
  public:
    PairsCopier(const SzHash *pairs, const char *format) : pairs_(pairs), format_(format) {}
    Verdict line(char *, std::size_t, std::string_view, vlibc::ReplaceOutput &) override {
        return kGoOn;
    }
    Verdict finish(int, vlibc::ReplaceOutput &out) override {
        vlibc::file::write_pairs(out, nullptr, pairs_, format_);
        return kGoOn;
    }
    bool reads_target() const override { return false; }

  private:
    const SzHash *pairs_;
    const char *format_;
};

} // namespace

// The file is written whole through a temporary copy: a refused format, a
// full disk or a crash leaves the old file as it was.
int VLIBCFileSetPair(const char *szFile, SzHash *pHash, const char *szFormat) {
    if (!szFile || !pHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (!vlibc::file::pair_format_usable(szFormat))
        return -1;
    PairsCopier copier(pHash, szFormat);
    return vlibc::safe_replace(szFile, kPolicy, copier) == vlibc::ReplaceResult::kReplaced ? 0 : -1;
}
