#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstdint>
#include <cstring>

int VLIBCStrInsert(char *base, char *point, const char *text, char *out, int size) {
    if (!base || !point || !text || size < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const size_t base_len = std::strlen(base);
    const size_t text_len = std::strlen(text);
    // Compared as addresses: point may be any pointer the caller has.
    const auto b = reinterpret_cast<std::uintptr_t>(base);
    const auto p = reinterpret_cast<std::uintptr_t>(point);
    if (p < b || p > b + base_len) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (static_cast<size_t>(size) < base_len + text_len + 1) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    const size_t head = p - b;
    const size_t tail = base_len - head;
    // A text that lies where the result is written (in the base, or in the
    // output buffer) would be overwritten before it is copied: it is copied
    // aside first.
    char *dest = out ? out : base;
    const auto t = reinterpret_cast<std::uintptr_t>(text);
    const auto d = reinterpret_cast<std::uintptr_t>(dest);
    vlibc::UniqueMalloc<char> aside;
    if (t <= d + base_len + text_len && d <= t + text_len) {
        aside.reset(static_cast<char *>(std::malloc(text_len + 1)));
        if (!aside) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        std::memcpy(aside.get(), text, text_len + 1);
        text = aside.get();
    }
    if (out && out != base) {
        std::memcpy(out, base, head);
        std::memcpy(out + head, text, text_len);
        std::memcpy(out + head + text_len, point, tail + 1);
    } else {
        // An output buffer equal to the base is the in-place case too:
        // copying the head first would overwrite the tail before it moved.
        std::memmove(point + text_len, point, tail + 1);
        std::memcpy(point, text, text_len);
    }
    return 1;
}
