#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"

#include <algorithm>
#include <cstring>

int VLIBCUnicodeUTF8ShortenStr(const char *source, int most, const char *suffix, char *destination,
                               size_t size) {
    if (!source || !suffix || !destination)
        return -1;
    // Room for `most` characters of up to six bytes each, the suffix and the
    // NUL; reckoned signed so that a count of 0 or less reaches the check
    // of the cut below rather than wrapping around here.  A buffer without
    // room for the NUL is always too small.
    const size_t suffix_len = std::strlen(suffix);
    const long long need = 6LL * most + static_cast<long long>(suffix_len) + 1;
    if (size == 0 || (need > 0 && size < static_cast<unsigned long long>(need))) {
        VLIBC_LOG_CALL(LOG_ERR, VLIBC_SOURCE, "buffer size %d is smaller than max_utf8_size %d",
                       static_cast<int>(size), most);
        return -1;
    }
    // A string that cannot be counted is left as it is, even when `most`
    // is below the -1 that the failed count gives.
    const int count = VLIBCUnicodeUTF8StrCountChar(source);
    if (count < 0 || count <= most)
        return 0;

    // size covers the cut and the suffix (see need), so only a source
    // longer than the buffer loses bytes here, and only beyond the cut.
    const size_t copy = std::min(std::strlen(source), size - 1);
    std::memcpy(destination, source, copy);
    destination[copy] = '\0';
    char *cut = VLIBCUnicodeUTF8ForwardNChar(destination, most);
    if (!cut) {
        VLIBC_LOG_CALL(LOG_ERR, VLIBC_SOURCE, "failed to shorten name = %s, errno=[%X]",
                       destination, VLIBCErrGet());
        return -1;
    }
    std::memcpy(cut, suffix, suffix_len + 1);
    return 1;
}
