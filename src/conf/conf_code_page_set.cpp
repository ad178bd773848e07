#include "conf/conf_impl.hpp"
#include "file/file_safe_replace.hpp"
#include "internal/target_open.hpp"

#include <vexocore/conf.h>
#include <vexocore/file.h>
#include <vexocore/unicode.h>

#include <cstdio>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr const char *kPhpIni = "/usr/vexo/etc/php.ini";
// The messages of VLIBCSetPHPConf name the function, not this file.
constexpr char kPhpCaller[] = "VLIBCSetPHPConf";

// The configuration is rewritten like every other file of the library: a
// failed close or rename leaves no copy behind, and a missing file is not
// created (there is no setting to switch in it).
constexpr vlibc::ReplacePolicy kPhpPolicy{VLIBC_SOURCE, ERR_READ_FAILED, true, 0};

// The rewrite drops comment and blank lines and sets every register_globals
// line.  A line is judged by its beginning as a whole, however long it is:
// the tail of a long line is never taken for a line of its own.
class PhpIniCopier final : public vlibc::ReplaceCopier {
  public:
    explicit PhpIniCopier(bool enable) : enable_(enable) {}

    void start() override { started_ = true; }

    Verdict line(char *line, std::size_t len, std::string_view text,
                 vlibc::ReplaceOutput &out) override {
        switch (line[0]) {
        case '#':
        case ';':
        case '\r':
        case '\n':
            return kGoOn;
        default:
            break;
        }
        if (text.starts_with("register_globals"))
            out.print("%s = %s\n", "register_globals", enable_ ? "On" : "Off");
        else
            out.put(line, len);
        return kGoOn;
    }

    Verdict finish(int, vlibc::ReplaceOutput &) override { return kGoOn; }

    // Whether the rewrite got as far as reading the configuration.
    bool started() const { return started_; }

  private:
    bool enable_;
    bool started_ = false;
};

// Whether the configuration itself can be opened for the rewrite: after a
// failed start, that tells a failed temporary file from a failed open.
bool php_ini_opens() {
    vlibc::TargetDir dir;
    vlibc::UniqueFd fd;
    struct stat st;
    return dir.open(kPhpIni) &&
           dir.open_target(vlibc::TargetAccess::kRead, &fd, &st) == vlibc::TargetStatus::kOpened;
}

int rewrite_php_ini(bool enable) {
    PhpIniCopier copier(enable);
    switch (vlibc::safe_replace(kPhpIni, kPhpPolicy, copier)) {
    case vlibc::ReplaceResult::kReplaced:
        return 0;
    case vlibc::ReplaceResult::kMissing:
        VLIBC_LOG_CALL(LOG_ERR, kPhpCaller, "fopen(SZF_VEXO_PHP_CONF, \"r\") failed");
        return -1;
    case vlibc::ReplaceResult::kAbandoned:
    case vlibc::ReplaceResult::kFailed:
        break;
    }
    const int code = VLIBCErrGet();
    if (code == ERR_RENAME_FAILED) {
        VLIBC_LOG_CALL(LOG_ERR, kPhpCaller, "rename to SZF_VEXO_PHP_CONF failed");
    } else if (code == ERR_OPEN_FAILED && !copier.started()) {
        if (php_ini_opens())
            VLIBC_LOG_CALL(LOG_ERR, kPhpCaller, "fopen(SZF_VEXO_PHP_CONF.tmp, \"w\") failed");
        else
            VLIBC_LOG_CALL(LOG_ERR, kPhpCaller, "fopen(SZF_VEXO_PHP_CONF, \"r\") failed");
    }
    return -1;
}

} // namespace

int VLIBCCodePageSet(int kind, const char *name) {
    if (!name) {
        syslog(LOG_ERR, "%s (%d) Bad parameter.", VLIBC_SOURCE, __LINE__);
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCCodepageValueParse(kind, name) < 0) {
        syslog(LOG_ERR, "%s (%d) Bad parameter (%s).", VLIBC_SOURCE, __LINE__, name);
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const char *key = kind == 1 ? "codepage" : kind == 4 ? "codepage_mediaservice" : nullptr;
    if (!key) {
        syslog(LOG_ERR, "%s (%d) Bad parameter (%d).", VLIBC_SOURCE, __LINE__, kind);
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCFileSetKeyValue(vlibc::conf::kInfoFile, key, name, vlibc::conf::kInfoFormat) < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to set key value (%s).", VLIBC_SOURCE, __LINE__, name);
        return -1;
    }
    return 0;
}

int VLIBCSetPHPConf(int enable) {
    using namespace vlibc::conf;
    if (VLIBCFileLock(kInfoLock, kInfoLockSeconds) < 0) {
        VLIBC_LOG_CALL(LOG_ERR, kPhpCaller, "Failed to lock VEXOINFO");
        return -1;
    }
    int result;
    if (VLIBCFileSetKeyValue(kInfoFile, "phpregisterglobal", enable ? "yes" : "no", kInfoFormat) <
        0) {
        VLIBC_LOG_CALL(LOG_ERR, kPhpCaller, "Failed to set key value phpregisterglobal");
        result = -1;
    } else {
        result = rewrite_php_ini(enable != 0);
    }
    VLIBCFileUnlock(kInfoUnlock);
    return result;
}
