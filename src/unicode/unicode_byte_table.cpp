#include "unicode/unicode_byte_table.hpp"

#include "internal/vlibc.hpp"
#include "platform/icu_shim.hpp"
#include "unicode/unicode_convert_impl.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace vlibc::unicode {
namespace {

constexpr int kCodePages = 36;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Published once per page: null until built, then the tables or &kNone (no
// single-byte page).  A thread that loses the race to publish frees its own
// copy; readers only ever see complete tables.  Never freed.
std::atomic<const ByteTable *> g_tables[kCodePages];
const ByteTable kNone{};

struct ConverterCloser {
    void operator()(UConverter *c) const noexcept { ucnv_close(c); }
};
struct SetCloser {
    void operator()(USet *s) const noexcept { uset_close(s); }
};

// ICU's UTF-8 for the n bytes of b as the library's ICU path makes it (to
// UTF-16 with the converter's substitution, then to UTF-8), into out of cap
// bytes.  The length, or -1 when ICU fails or out is too small.
int icu_utf8(UConverter *cnv, const char *b, int n, char *out, int cap) {
    UChar u[255 * 4];
    UErrorCode st = U_ZERO_ERROR;
    const int32_t units = ucnv_toUChars(cnv, u, 255 * 4, b, n, &st);
    int32_t len = 0;
    if (U_SUCCESS(st))
        u_strToUTF8(out, cap, &len, u, units, &st);
    return U_SUCCESS(st) && st != U_STRING_NOT_TERMINATED_WARNING && len > 0 ? len : -1;
}

bool fill_to_utf8(UConverter *cnv, ByteTable &t) {
    char all[255];
    for (int b = 1; b < 256; ++b) {
        all[b - 1] = static_cast<char>(b);
        ByteTable::Utf8 &e = t.to_utf8[b];
        const int len = icu_utf8(cnv, all + b - 1, 1, e.bytes, sizeof e.bytes);
        if (len < 0)
            return false;
        e.len = static_cast<unsigned char>(len);
        if (e.len > t.longest)
            t.longest = e.len;
    }
    // A table that maps some run of bytes as a whole would differ from its
    // bytes one by one: all of them in a row must give their concatenation.
    char whole[255 * 7 + 1];
    const int len = icu_utf8(cnv, all, 255, whole, sizeof whole);
    int at = 0;
    for (int b = 1; b < 256 && at >= 0; ++b) {
        const ByteTable::Utf8 &e = t.to_utf8[b];
        at = at + e.len <= len && std::memcmp(whole + at, e.bytes, e.len) == 0 ? at + e.len : -1;
    }
    if (at != len)
        return false;
    t.ascii_to = true;
    for (int b = 1; b < 0x80; ++b)
        t.ascii_to = t.ascii_to && t.to_utf8[b].len == 1 && t.to_utf8[b].bytes[0] == b;
    return true;
}

// Block hi of the Basic Multilingual Plane as ICU's path writes it, one
// code point at a time: its byte, or kNothing for a code point that the
// substitution leaves out (ICU drops default-ignorable ones such as U+00AD
// where it would substitute).  All of the block goes through ICU at once,
// and the offsets of the result tell which code point wrote which byte.
// U+0000 and the surrogates, which no input holds, read as the substitute.
bool fill_block(UConverter *cnv, int hi, char substitute, std::uint16_t (&entries)[256]) {
    UChar u[256];
    int lo_of[256];
    int k = 0;
    for (int lo = 0; lo < 256; ++lo) {
        const UChar32 c = hi << 8 | lo;
        entries[lo] = static_cast<unsigned char>(substitute);
        if (c != 0 && !U_IS_SURROGATE(c)) {
            u[k] = static_cast<UChar>(c);
            lo_of[k++] = lo;
        }
    }
    char out[512];
    int32_t offsets[512];
    char *dst = out;
    const UChar *src = u;
    UErrorCode st = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cnv);
    ucnv_fromUnicode(cnv, &dst, out + sizeof out, &src, u + k, offsets, true, &st);
    if (U_FAILURE(st) || src != u + k)
        return false;
    int written[256] = {};
    for (int j = 0; j < dst - out; ++j) {
        if (offsets[j] < 0 || offsets[j] >= k || written[offsets[j]]++)
            return false;
        entries[lo_of[offsets[j]]] = static_cast<unsigned char>(out[j]);
    }
    for (int i = 0; i < k; ++i)
        if (!written[i])
            entries[lo_of[i]] = ByteTable::kNothing;
    return true;
}

// Every block of the plane into all.  Returns the number of blocks a table
// keeps (those that differ from one of substitute alone, and that one), or
// -1 when ICU's results are not one byte or nothing per code point.
int fill_from_utf8(UConverter *cnv, char substitute, std::uint16_t (*all)[256]) {
    int blocks = 1;
    for (int hi = 0; hi < 256; ++hi) {
        if (!fill_block(cnv, hi, substitute, all[hi]))
            return -1;
        bool plain = true;
        for (int lo = 0; lo < 256 && plain; ++lo)
            plain = all[hi][lo] == static_cast<unsigned char>(substitute);
        blocks += !plain;
    }
    return blocks;
}

// The tables of code page n; &kNone when its converter does something a
// table cannot reproduce; null when the converter or memory cannot be had
// now.
const ByteTable *build(int n) {
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> cnv(
        vlibc::platform::icu_open_converter(converter_name(n), &st));
    if (!cnv)
        return nullptr;
    // A sequence of code points that maps as a whole, or a mapped code
    // point beyond the plane, leaves the direction from UTF-8 to ICU.
    std::unique_ptr<USet, SetCloser> set(uset_openEmpty());
    if (!set)
        return nullptr;
    ucnv_getUnicodeSet(cnv.get(), set.get(), UCNV_ROUNDTRIP_AND_FALLBACK_SET, &st);
    bool per_code_point = U_SUCCESS(st) && uset_getItemCount(set.get()) > 0;
    for (int32_t i = 0; per_code_point && i < uset_getItemCount(set.get()); ++i) {
        UChar32 start, end;
        UChar str[8];
        UErrorCode item = U_ZERO_ERROR;
        per_code_point = uset_getItem(set.get(), i, &start, &end, str, 8, &item) == 0 &&
                         U_SUCCESS(item) && end <= 0xFFFF;
    }
    // What a code point beyond the plane becomes, which must be one byte.
    char sub[8];
    UChar beyond[2] = {0xDBFF, 0xDFFF};
    const int32_t sub_len = ucnv_fromUChars(cnv.get(), sub, sizeof sub, beyond, 2, &st);
    per_code_point = per_code_point && U_SUCCESS(st) && sub_len == 1;

    std::unique_ptr<std::uint16_t[][256], FreeDeleter> all;
    int blocks = 1;
    if (per_code_point) {
        all.reset(static_cast<std::uint16_t(*)[256]>(std::malloc(sizeof(std::uint16_t[256][256]))));
        if (!all)
            return nullptr;
        blocks = fill_from_utf8(cnv.get(), sub[0], all.get());
        // The stage numbers the blocks in a byte.
        per_code_point = blocks > 0 && blocks <= 256;
        blocks = per_code_point ? blocks : 1;
    }
    const std::size_t block_bytes = sizeof(std::uint16_t[256]);
    void *mem = std::malloc(sizeof(ByteTable) + block_bytes * static_cast<std::size_t>(blocks));
    if (!mem)
        return nullptr;
    auto *t = new (mem) ByteTable{};
    auto *out = reinterpret_cast<std::uint16_t(*)[256]>(static_cast<char *>(mem) + sizeof *t);
    t->blocks = out;
    t->to_utf8_ok = fill_to_utf8(cnv.get(), *t);
    t->from_utf8_ok = per_code_point;
    if (per_code_point) {
        t->substitute = sub[0];
        for (int lo = 0; lo < 256; ++lo)
            out[0][lo] = static_cast<unsigned char>(sub[0]);
        std::uint8_t next = 1;
        for (int hi = 0; hi < 256; ++hi) {
            if (std::memcmp(all[hi], out[0], block_bytes) == 0)
                continue;
            t->stage[hi] = next;
            std::memcpy(out[next++], all[hi], block_bytes);
        }
        t->ascii_from = true;
        for (int c = 1; c < 0x80; ++c)
            t->ascii_from = t->ascii_from && t->from(static_cast<std::uint32_t>(c)) == c;
    }
    if (!t->to_utf8_ok && !t->from_utf8_ok) {
        std::free(mem);
        return &kNone;
    }
    return t;
}

} // namespace

const ByteTable *byte_table(int n, const UConverter *cnv) {
    // Only the converter's fixed description is read: it may be in use.
    if (ucnv_getMaxCharSize(cnv) != 1 || ucnv_getMinCharSize(cnv) != 1)
        return nullptr;
    std::atomic<const ByteTable *> &slot = g_tables[n];
    const ByteTable *t = slot.load(std::memory_order_acquire);
    if (!t) {
        const ByteTable *built = build(n);
        if (!built)
            return nullptr;
        if (slot.compare_exchange_strong(t, built, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            t = built;
        else if (built != &kNone)
            std::free(const_cast<ByteTable *>(built));
    }
    return t == &kNone ? nullptr : t;
}

int bytes_to_utf8(const ByteTable &t, const char *source, std::size_t len, char *destination,
                  int size) {
    const auto *p = reinterpret_cast<const unsigned char *>(source);
    const auto *end = p + len;
    // Entries are copied whole: a destination that holds the longest
    // result and the last entry's spare bytes is written directly.
    if (size > 0 && len * t.longest + sizeof(ByteTable::Utf8) <= static_cast<std::size_t>(size)) {
        char *w = destination;
        while (p < end) {
            if (t.ascii_to) {
                std::uint64_t word;
                while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & kHighBits) == 0)) {
                    std::memcpy(w, p, 8);
                    p += 8;
                    w += 8;
                }
                if (p == end)
                    break;
            }
            const ByteTable::Utf8 &e = t.to_utf8[*p++];
            std::memcpy(w, &e, sizeof e);
            w += e.len;
        }
        *w = '\0';
        return static_cast<int>(w - destination);
    }
    std::size_t n = 0;
    for (const auto *q = p; q < end; ++q)
        n += t.to_utf8[*q].len;
    if (size > 0) {
        if (n < static_cast<std::size_t>(size)) {
            char *w = destination;
            for (const auto *q = p; q < end; ++q) {
                const ByteTable::Utf8 &e = t.to_utf8[*q];
                std::memcpy(w, e.bytes, e.len);
                w += e.len;
            }
            *w = '\0';
        } else {
            destination[0] = '\0';
        }
    }
    return static_cast<int>(n);
}

namespace {

// One walk over UTF-8 s of len bytes: the length of the result, written
// to out when it is not null; kRefused at the first sequence that ICU
// refuses (U8_NEXT is ICU's own reading), kBeyond at the first code point
// beyond the plane (which ICU's path then converts).
constexpr int kRefused = -1, kBeyond = -2;
int walk_utf8(const ByteTable &t, const unsigned char *s, int32_t len, char *out) {
    int32_t i = 0;
    int n = 0;
    while (i < len) {
        if (t.ascii_from) {
            std::uint64_t word;
            while (len - i >= 8 && (std::memcpy(&word, s + i, 8), (word & kHighBits) == 0)) {
                if (out)
                    std::memcpy(out + n, s + i, 8);
                i += 8;
                n += 8;
            }
            if (i == len)
                break;
        }
        UChar32 c = s[i];
        if (c < 0x80) {
            ++i;
        } else {
            U8_NEXT(s, i, len, c);
            if (c < 0)
                return kRefused;
            if (c > 0xFFFF)
                return kBeyond;
        }
        const std::uint16_t b = t.from(static_cast<std::uint32_t>(c));
        if (b != ByteTable::kNothing) {
            if (out)
                out[n] = static_cast<char>(b);
            ++n;
        }
    }
    return n;
}

} // namespace

int utf8_to_bytes(const ByteTable &t, const char *source, std::size_t len, char *destination,
                  int size) {
    const auto *s = reinterpret_cast<const unsigned char *>(source);
    const auto n32 = static_cast<int32_t>(len);
    // The destination is written only once the whole source is known to
    // convert (ICU's path fails before it writes anything): through a
    // buffer on the stack when the source fits it (the result is never
    // longer), else by a first walk that checks and measures.
    char local[4096];
    const bool buffered = size > 0 && len < sizeof local;
    const int n = walk_utf8(t, s, n32, buffered ? local : nullptr);
    if (n < 0 || size == 0)
        return n == kBeyond ? kNotMine : n;
    if (buffered)
        return deliver(local, n, destination, size);
    if (n < size) {
        walk_utf8(t, s, n32, destination);
        destination[n] = '\0';
    } else {
        destination[0] = '\0';
    }
    return n;
}

} // namespace vlibc::unicode
