#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Appends to the caller's buffer, keeping its last byte for the NUL.
class Out {
  public:
    Out(char *buf, std::size_t size) : buf_(buf), last_(size - 1) {}
    bool put(char c) {
        if (pos_ >= last_)
            return false;
        buf_[pos_++] = c;
        return true;
    }
    bool put(const char *s) {
        for (; *s; ++s)
            if (!put(*s))
                return false;
        return true;
    }
    // A string as one shell word: between single quotes, in which nothing is
    // special but the single quote itself, written as '\''.
    bool quoted(const char *s) {
        if (!put('\''))
            return false;
        for (; s && *s; ++s)
            if (!(*s == '\'' ? put("'\\''") : put(*s)))
                return false;
        return put('\'');
    }
    std::size_t length() const { return pos_; }

  private:
    char *buf_;
    std::size_t last_;
    std::size_t pos_ = 0;
};

bool escape(Out &out, const char *format, va_list args) {
    char number[16];
    for (const char *p = format; *p; ++p) {
        if (*p != '%') {
            if (!out.put(*p))
                return false;
            continue;
        }
        switch (*++p) {
        case '\0':
            return out.put('%');
        case '%':
            if (!out.put('%'))
                return false;
            break;
        case 's':
            if (!out.quoted(va_arg(args, const char *)))
                return false;
            break;
        case 'd':
            std::snprintf(number, sizeof number, "%d", va_arg(args, int));
            if (!out.put(number))
                return false;
            break;
        case 'u':
            std::snprintf(number, sizeof number, "%u", va_arg(args, unsigned));
            if (!out.put(number))
                return false;
            break;
        default:
            // An unknown conversion takes no argument and stands for an
            // empty word.
            if (!out.put("''"))
                return false;
            break;
        }
    }
    return true;
}

} // namespace

int VLIBCStrShEscape(char *szOut, size_t size, const char *szFormat, ...) {
    if (VLIBC_ARG_FAILS(nullptr != szOut, "((void *)0) != szOut") ||
        VLIBC_ARG_FAILS(nullptr != szFormat, "NULL != szFormat"))
        return -1;
    // Not even the NUL fits.
    if (size == 0) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    std::memset(szOut, 0, size);
    Out out(szOut, size);
    va_list args;
    va_start(args, szFormat);
    const bool whole = escape(out, szFormat, args);
    va_end(args);
    szOut[out.length()] = '\0';
    // The length is returned as an int: a longer result does not fit.
    if (!whole || out.length() > INT_MAX) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    return static_cast<int>(out.length());
}
