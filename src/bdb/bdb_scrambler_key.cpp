// The scrambler's key: built in by the VEXO_BDB_* build options, or read from
// a root-owned override file.  The key's values are never logged.
#include "bdb/bdb_impl.hpp"

#include "internal/target_open.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace vlibc::bdb {

namespace {

bool salt_ok(std::string_view s) {
    if (s.size() != 2)
        return false;
    for (char c : s)
        if (!(c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
              (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Accepts a decimal number that fills the whole of s, with an optional minus sign; spaces, a plus
// sign or trailing text make it fail. out is written only on success.
bool parse_int(std::string_view s, std::int32_t &out) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < INT32_MIN ||
        v > UINT32_MAX)
        return false;
    // The upper half of the unsigned range wraps to negative: 4294967295 is stored as -1.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); // 32-bit patterns allowed
    return true;
}

// Largest override file read; a key file is a few short lines.
constexpr std::size_t kMaxFile = 4096;

} // namespace

ScramblerKey default_key() {
    return {VEXO_BDB_PASSPHRASE, VEXO_BDB_SALT, VEXO_BDB_SEED, VEXO_BDB_MULTIPLIER,
            VEXO_BDB_MODULUS};
}

// Settings are written to key as their lines are read, so an error further down leaves the earlier
// ones applied. A name given twice takes its last value, and one not mentioned keeps what key held
// before.
bool parse_key_file(const std::string &text, ScramblerKey &key) {
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // The last line may lack its newline; rest then becomes empty and the loop ends.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        // Removed before the blank-line test, so an empty line with a CR LF ending still counts as
        // blank.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return false;
        // Split at the first '=', so the value may contain more of them: "passphrase=a=b" yields
        // "a=b". Spaces around either part are kept and count.
        std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "passphrase") {
            if (value.empty())
                return false;
            key.passphrase = value;
        } else if (name == "salt") {
            if (!salt_ok(value))
                return false;
            key.salt = value;
        } else if (name == "seed") {
            if (!parse_int(value, key.seed))
                return false;
        } else if (name == "multiplier") {
            if (!parse_int(value, key.multiplier))
                return false;
        } else if (name == "modulus") {
            // The range is tested after the wrap in parse_int, so 4294967295 arrives as -1 and is
            // refused. Zero must not pass, because build_machine divides by the modulus.
            if (!parse_int(value, key.modulus) || key.modulus < 1 || key.modulus > 65535)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

ScramblerKey load_key(const char *path) {
    ScramblerKey key = default_key();
    // A trusted target: a regular file with one link, not writable by group
    // or others; of those owners (root or the caller) only root counts.
    TargetDir dir;
    UniqueFd fd;
    struct stat st;
    // Stays so when dir.open fails with ENOENT: an absent override is the normal case and returns
    // the built-in key without logging.
    TargetStatus got = TargetStatus::kMissing;
    if (dir.open(path))
        got = dir.open_target(TargetAccess::kRead, &fd, &st, true);
    else if (errno != ENOENT)
        got = TargetStatus::kFailed;
    if (got == TargetStatus::kMissing)
        return key;
    if (got != TargetStatus::kOpened) {
        VLIBC_LOG(LOG_ERR, "errno=%d/%m, %s ignored: cannot be opened.", errno, path);
        return key;
    }
    if (st.st_uid != 0 || static_cast<std::size_t>(st.st_size) > kMaxFile) {
        VLIBC_LOG(LOG_ERR, "%s ignored: not a small regular file writable by root only.", path);
        return key;
    }
    std::string text;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is checked again while reading, since the file may have grown after its size
        // was taken. A negative n is tested first because the cast would turn it into a huge size.
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > kMaxFile) {
            VLIBC_LOG(LOG_ERR, "%s ignored: cannot be read.", path);
            return key;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    // Parsed into a copy that starts from the built-in key: a malformed file cannot leave a
    // half-changed key behind, and a file naming only some settings inherits the rest.
    ScramblerKey read = key;
    if (!parse_key_file(text, read)) {
        VLIBC_LOG(LOG_ERR, "%s ignored: malformed.", path);
        return key;
    }
    return read;
}

} // namespace vlibc::bdb
