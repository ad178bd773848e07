// Private helpers of the key-value writers.
#pragma once

namespace vlibc::kvwrite {

// The line format used when the caller passes none.
inline constexpr char kDefaultFormat[] = "%s=%s\n";

// Creates the missing file (fopen mode "w": 0666 less the umask, owned by the
// caller) holding the one formatted line, flushed and synced.  Returns 1, or
// -1 with ERR_OPEN_FAILED (cannot create) or ERR_WRITE_FAILED (write, flush,
// fsync, close), reported for the exported function named by source; a file
// that could not be written whole is removed again, since it did not exist
// before.
int create_with_line(const char *file, const char *key, const char *value, const char *format,
                     const char *source);

} // namespace vlibc::kvwrite
