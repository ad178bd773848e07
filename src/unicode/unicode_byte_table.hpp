// The single-byte code pages as tables: each page's 256 bytes in UTF-8 and
// its Basic Multilingual Plane back to bytes, built once from the page's own
// converter, so that a conversion is a table walk with an ASCII run at a
// time instead of ICU's two steps through UTF-16 (the result is ICU's, byte
// for byte).  Multibyte pages, and any page whose converter the tables could
// not reproduce, stay on ICU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unicode/ucnv.h>

namespace vlibc::unicode {

struct ByteTable {
    // A byte's UTF-8, copied whole (8 bytes at once) and advanced by len.
    struct Utf8 {
        char bytes[7];
        unsigned char len;
    };
    bool to_utf8_ok;       // every byte 1 to 255 converts on its own
    bool from_utf8_ok;     // every code point converts on its own to one byte
    bool ascii_to;         // bytes 0x01 to 0x7F are their own UTF-8
    bool ascii_from;       // U+0001 to U+007F are their own bytes
    unsigned char longest; // the longest UTF-8 of a byte
    char substitute;       // what a code point that the page lacks becomes
    Utf8 to_utf8[256];
    // The byte of BMP code point c, or kNothing when ICU writes nothing for
    // it: blocks[stage[c >> 8]][c & 0xFF]; block 0 holds only the substitute.
    static constexpr std::uint16_t kNothing = 0x100;
    std::uint8_t stage[256];
    const std::uint16_t (*blocks)[256]; // in the same allocation, after the struct

    std::uint16_t from(std::uint32_t c) const { return blocks[stage[c >> 8]][c & 0xFF]; }
};

// The tables of code page n, whose converter (the cache's) is cnv, built on
// first use and shared by every thread (published once, read-only
// afterwards); null when n is no single-byte page, or when they cannot be
// built now (no memory: the next call tries again).
const ByteTable *byte_table(int n, const UConverter *cnv);

// Whether a string of len bytes is converted through the tables: a length
// that no work buffer of the ICU path could fail for, so that both paths
// fail alike.
constexpr bool table_length(std::size_t len) {
    return len <= 0x7FFFFFFF / 16;
}

// Converts the len bytes of source (no NUL among them) from the page of t to
// UTF-8 under the destination rule; returns the UTF-8 length.
int bytes_to_utf8(const ByteTable &t, const char *source, std::size_t len, char *destination,
                  int size);

// Converts the len bytes of UTF-8 source to the page of t under the
// destination rule; returns the length, -1 when source is not the UTF-8
// that ICU accepts, or kNotMine when it holds a code point beyond the Basic
// Multilingual Plane, which the caller converts through ICU (in both cases
// the destination is left as it was).
constexpr int kNotMine = -2;
int utf8_to_bytes(const ByteTable &t, const char *source, std::size_t len, char *destination,
                  int size);

} // namespace vlibc::unicode
