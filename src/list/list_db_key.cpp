#include "internal/vlibc.hpp"
#include "list/list_impl.hpp"

#include <cstdlib>

namespace vlibc::list {

char *db_key(const char *key, bool prefix, std::size_t *length, const char *source) noexcept {
    // Upper-casing may lengthen a key ('ɐ' takes 2 bytes, 'Ɐ' 3): the buffer
    // is sized by the upper-cased length, never by the key's own.
    const int upper = VLIBCUnicodeUTF8StrUpper(key, nullptr, 0);
    if (upper < 0)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(upper);
    auto *buf = static_cast<char *>(std::malloc(n + 2));
    if (!buf) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, source);
        return nullptr;
    }
    char *dst = buf;
    if (prefix)
        *dst++ = '#';
    if (VLIBCUnicodeUTF8StrUpper(key, dst, upper + 1) != upper) {
        std::free(buf);
        return nullptr;
    }
    *length = n + 1 + (prefix ? 1 : 0);
    return buf;
}

} // namespace vlibc::list
