#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kFirstSize = 256;

// One formatting pass into the growable buffer *pszNew of *pcbAlloc bytes.
// Returns 0 when the text fitted, 1 when the buffer was grown to fit it and
// must be formatted again, -1 on failure; a failure past the argument
// checks has freed the buffer and left *pszNew null.
__attribute__((format(printf, 4, 0))) int format_step(char **pszNew, size_t *pcbAlloc, int *pcchOut,
                                                      const char *format, va_list args) {
    if (VLIBC_ARG_FAILS(nullptr != pszNew, "((void *)0) != pszNew") ||
        VLIBC_ARG_FAILS(nullptr != *pszNew, "((void *)0) != *pszNew") ||
        VLIBC_ARG_FAILS(nullptr != pcbAlloc, "((void *)0) != pcbAlloc") ||
        VLIBC_ARG_FAILS(0 != *pcbAlloc, "0 != *pcbAlloc") ||
        VLIBC_ARG_FAILS(nullptr != format, "NULL != format"))
        return -1;
    char *buf = *pszNew;
    size_t size = *pcbAlloc;
    int n = std::vsnprintf(buf, size, format, args);
    int result = 0;
    if (n < 0) {
        VLIBC_ERR(ERR_USAGE);
        std::free(buf);
        buf = nullptr;
        result = -1;
    } else if (static_cast<size_t>(n) >= size) {
        size = static_cast<size_t>(n) + 1;
        buf = static_cast<char *>(reallocf(buf, size));
        if (buf) {
            result = 1;
        } else {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            result = -1;
        }
    }
    *pcbAlloc = size;
    if (pcchOut)
        *pcchOut = n;
    *pszNew = buf;
    return result;
}

__attribute__((format(printf, 4, 0))) char *format_into(char *buf, size_t *size, int *length,
                                                        const char *format, va_list args) {
    if (VLIBC_ARG_FAILS(nullptr != format, "((void *)0) != format")) {
        // Every failure releases the caller's buffer, so that a null result
        // always means the same thing to the caller.
        std::free(buf);
        return nullptr;
    }
    size_t first = kFirstSize;
    size_t *pcb = size;
    if (!buf) {
        buf = static_cast<char *>(std::malloc(kFirstSize));
        if (!buf) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        pcb = &first;
    }
    int result;
    do {
        va_list pass;
        va_copy(pass, args);
        result = format_step(&buf, pcb, length, format, pass);
        va_end(pass);
    } while (result == 1);
    if (pcb == &first && size)
        *size = first;
    if (result < 0) {
        // Only a refused argument leaves the buffer for us to release.
        std::free(buf);
        return nullptr;
    }
    return buf;
}

} // namespace

char *VLIBCStrGetEx(char *buf, size_t *size, int *length, const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *result = format_into(buf, size, length, format, args);
    va_end(args);
    return result;
}

char *VLIBCStrGet(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *result = format_into(nullptr, nullptr, nullptr, format, args);
    va_end(args);
    return result;
}

void VLIBCStrPut(char *s) {
    std::free(s);
}
