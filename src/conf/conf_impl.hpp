// Private helpers of the settings accessors.
#pragma once

#include "internal/vlibc.hpp"

#include <vexocore/file.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vlibc::conf {

inline constexpr const char *kInfoFile = "/etc/vexoinfo.conf";
inline constexpr const char *kDefaultsFile = "/etc.defaults/vexoinfo.conf";

// lock_vexoinfo, exclusive and not blocking, retried for kInfoLockSeconds;
// released with the bare lock bit.
inline constexpr int kInfoLock = 0x806;
inline constexpr int kInfoUnlock = 0x800;
inline constexpr int kInfoLockSeconds = 5;

// Every value in the settings file stands in double quotes, which is what the
// system's shell scripts expect when they source the file.
inline constexpr const char *kInfoFormat = "%s=\"%s\"\n";

// The system's scripts source the settings file with the shell, so a line
// written there must be one plain assignment: the key a shell variable name,
// the value free of what ends or expands a double-quoted string ('"', '\',
// '$', '`') and of line breaks, which would start a line of its own.
inline bool is_shell_safe_setting(const char *key, const char *value) {
    auto isNameStart = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!isNameStart(*key))
        return false;
    for (const char *p = key + 1; *p; ++p)
        if (!isNameStart(*p) && !(*p >= '0' && *p <= '9'))
            return false;
    return std::strpbrk(value, "\"\\$`\n") == nullptr;
}

// The answer of the capabilities that the system's helper program used to
// report: 1 when key's value in the defaults file begins with "yes" in any
// case.  The program's output was read 7 bytes at a time, so only the first
// 3 bytes ever mattered and a value of any length must be read.
inline int defaults_value_begins_with_yes(const char *key) {
    int need = VLIBCFileGetKeyValue(kDefaultsFile, key, nullptr, 0, 0);
    if (need <= 0)
        return 0;
    vlibc::UniqueMalloc<char> value(
        static_cast<char *>(std::malloc(static_cast<std::size_t>(need))));
    if (!value)
        return 0;
    // The file may have changed since the size query; a value that grew
    // fails to fit and answers "no", as an unreadable file does.
    int got = VLIBCFileGetKeyValue(kDefaultsFile, key, value.get(), need, 0);
    return got > 0 && strncasecmp(value.get(), "yes", 3) == 0;
}

// A capability answer kept for the life of the process, since the model does
// not change while it runs.  A failing look-up counts as the answer "no" and
// is not repeated either.  Threads that ask at once may each look it up;
// the first answer stored is the one they all return.
class CachedAnswer {
  public:
    template <typename Ask> int get(Ask ask) {
        int answer = answer_.load(std::memory_order_acquire);
        if (answer != kUnknown)
            return answer;
        int mine = ask();
        return answer_.compare_exchange_strong(answer, mine, std::memory_order_acq_rel) ? mine
                                                                                        : answer;
    }

  private:
    static constexpr int kUnknown = -1;
    std::atomic<int> answer_{kUnknown};
};

} // namespace vlibc::conf
