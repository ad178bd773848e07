// Private helpers of the temporary value files under /tmp.
#pragma once

#include <cstring>

namespace vlibc::conf {

// The value files' paths are formatted into buffers of this size, so a long
// key is cut.
inline constexpr std::size_t kTmpPathSize = 64;

// A key names a file directly in /tmp: it may hold no '/' and may not be one
// of the directory's own entries.
inline bool tmp_key_is_valid(const char *key) {
    return key && !std::strchr(key, '/') && std::strcmp(key, ".") != 0 &&
           std::strcmp(key, "..") != 0;
}

} // namespace vlibc::conf
