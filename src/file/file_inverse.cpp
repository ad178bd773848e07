#include "file/file_line_edit.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNameSize = 4096;

// Holds the whole file and writes its lines last first.  A last line that
// lacks its LF gets one when other lines follow it, so that no two lines
// are glued.
class InverseCopier final : public vlibc::ReplaceCopier {
  public:
    Verdict line(char *line, std::size_t len, std::string_view,
                 vlibc::ReplaceOutput &out) override {
        try {
            starts_.push_back(bytes_.size());
            bytes_.append(line, len);
        } catch (const std::bad_alloc &) {
            out.fail(ERR_OUT_OF_MEMORY);
            return kAbandon;
        }
        return kGoOn;
    }
    Verdict finish(int, vlibc::ReplaceOutput &out) override {
        std::size_t end = bytes_.size();
        for (std::size_t i = starts_.size(); i-- > 0;) {
            std::string_view line(bytes_.data() + starts_[i], end - starts_[i]);
            out.put(line.data(), line.size());
            if (line.back() != '\n' && i > 0)
                out.put("\n", 1);
            end = starts_[i];
        }
        return kGoOn;
    }

  private:
    std::string bytes_;
    std::vector<std::size_t> starts_;
};

} // namespace

int VLIBCFileIInverse(const char *szFile) {
    // A file that cannot be opened, or that the target rules refuse, fails
    // without a code, as one whose stat fails.
    vlibc::line::Target t;
    if (vlibc::line::open_target(szFile, vlibc::TargetAccess::kRead, nullptr, 0, VLIBC_SOURCE,
                                 &t) != vlibc::line::Opened::kOpened)
        return -1;
    char name[kNameSize];
    if (VLIBCFileITmpName(szFile, name, sizeof name) != 0)
        return -1;
    // The copy's name is one that others can foresee: it is made only where
    // nothing is, never through a link.
    const vlibc::ReplacePolicy policy{
        .source = VLIBC_SOURCE,
        .read_error = ERR_READ_FAILED,
        .remove_temp_after_failed_commit = true,
        .temp_path = name,
    };
    InverseCopier copier;
    vlibc::ReplaceResult r;
    try {
        r = vlibc::safe_replace(t.dir, std::move(t.fd), t.st, policy, copier);
    } catch (const std::bad_alloc &) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (r == vlibc::ReplaceResult::kReplaced)
        return 0;
    if (VLIBCErrGet() == ERR_RENAME_FAILED)
        VLIBC_LOG(LOG_ERR, "Fail to rename errno=%d/%m", errno);
    return -1;
}
