/*
 * Converts a stream between UTF-8 and another encoding through ICU, chunk by chunk, so memory use
 * does not grow with the input. iconv_stream() makes a converter for the run and hands it, with
 * both streams, to one of two loops. Decoding feeds raw bytes to ICU and writes the UTF-8 itself;
 * encoding checks the UTF-8 itself, keeps each unit's input offset beside it and lets ICU produce
 * the bytes. Both loops carry a character cut by a chunk's end into the next round. The first
 * failure ends the run, and output already written stays.
 */
#include "iconv_stream.hpp"

#include <vexocore/unicode.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vexocli {
namespace {

constexpr std::size_t kChunk = 65536;
constexpr int kUtf16 = 1;
// Room for the bytes or units of the character that stopped a conversion.
constexpr int kBadLength = 32;

// A converter of this run only, closed at the end.
class Converter {
  public:
    explicit Converter(int cp) {
        // The shared converter is cloned, so the callbacks and the shift state set during this run
        // stay out of it; the destructor closes the clone alone. A null result from get() means
        // that opening or cloning failed.
        UConverter *shared = VLIBCUnicodeIOpenConvertor(cp);
        UErrorCode status = U_ZERO_ERROR;
        if (shared)
            cnv_ = ucnv_clone(shared, &status);
        if (cnv_ && U_FAILURE(status)) {
            ucnv_close(cnv_);
            cnv_ = nullptr;
        }
        // A clone takes over the state of its source, so it is put back to the start before any
        // text goes through it.
        if (cnv_)
            ucnv_reset(cnv_);
    }
    ~Converter() {
        if (cnv_)
            ucnv_close(cnv_);
    }
    // A copy would close the same ICU converter twice.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    UConverter *get() const { return cnv_; }

  private:
    UConverter *cnv_ = nullptr;
};

bool put(std::FILE *out, const void *bytes, std::size_t n) {
    return n == 0 || std::fwrite(bytes, 1, n, out) == n;
}

// Builds a result for a run that stopped; a default IconvResult stands for success. A negative
// offset is reported as 0.
IconvResult failure(IconvResult::Kind kind, long long offset = 0, std::uint32_t code_point = 0) {
    IconvResult r;
    r.kind = kind;
    r.offset = offset < 0 ? 0 : static_cast<std::uint64_t>(offset);
    r.code_point = code_point;
    return r;
}

// The sequence of standard UTF-8 at s (n bytes there): its length with *cp
// set, 0 when it goes on past n, -1 when it is no character (overlong forms,
// surrogates and values past U+10FFFF included).
int utf8_char(const unsigned char *s, std::size_t n, std::uint32_t *cp) {
    // Needs n >= 1. *cp is meaningful after a positive return and may hold a partial value
    // otherwise.
    const unsigned char b = s[0];
    int len;
    std::uint32_t least;
    if (b < 0x80) {
        *cp = b;
        // C0 and C1 could start only overlong forms and F5 and up only values past U+10FFFF, so
        // the ranges below leave them out.
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, least = 0x80, *cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, least = 0x800, *cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, least = 0x10000, *cp = b & 0x07u;
    } else {
        return -1;
    }
    for (int i = 1; i < len; ++i) {
        // Tested before s[i] is read. E2 82 with n = 2 gives 0, while E2 41 gives -1 at once,
        // because the wrong byte is already there.
        if (static_cast<std::size_t>(i) >= n)
            return 0;
        if ((s[i] & 0xC0) != 0x80)
            return -1;
        *cp = *cp << 6 | (s[i] & 0x3Fu);
    }
    // Checked once all bytes are in: E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0
    // 80 decodes to the surrogate D800; F4 90 80 80 decodes to 0x110000.
    if (*cp < least || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF))
        return -1;
    return len;
}

// Writes units as UTF-8; a lead surrogate at the end waits in *lead for the
// unit that follows it.
bool put_utf8(std::FILE *out, const UChar *u, std::size_t n, UChar *lead, std::string &work) {
    work.clear();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = u[i];
        // *lead outlives the call, so a pair split between two calls still joins: D83D, then DE00,
        // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. After an unpaired lead the current unit
        // is still handled below, and may itself be a new lead.
        if (*lead) {
            if (c >= 0xDC00 && c <= 0xDFFF) {
                c = 0x10000 + ((static_cast<std::uint32_t>(*lead) - 0xD800) << 10) + (c - 0xDC00);
                *lead = 0;
            } else {
                work += "\xEF\xBF\xBD"; // an unpaired lead: U+FFFD, as the library writes it
                *lead = 0;
            }
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            *lead = static_cast<UChar>(c);
            continue;
        }
        // A trail surrogate that reaches this point had no lead before it.
        if (c >= 0xDC00 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            work += static_cast<char>(c);
        } else if (c < 0x800) {
            work += static_cast<char>(0xC0 | c >> 6);
            work += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            work += static_cast<char>(0xE0 | c >> 12);
            work += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            work += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            work += static_cast<char>(0xF0 | c >> 18);
            work += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            work += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            work += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return put(out, work.data(), work.size());
}

IconvResult decode_to_utf8(UConverter *cnv, int cp, Unmappable mode, std::FILE *in,
                           std::FILE *out) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv,
                        mode == Unmappable::kSkip         ? UCNV_TO_U_CALLBACK_SKIP
                        : mode == Unmappable::kSubstitute ? UCNV_TO_U_CALLBACK_SUBSTITUTE
                                                          : UCNV_TO_U_CALLBACK_STOP,
                        nullptr, nullptr, nullptr, &status);
    std::vector<char> bytes(kChunk);
    std::vector<UChar> units(kChunk);
    std::string work;
    UChar lead = 0;
    long long base = 0; // offset of bytes[0] in the input
    for (bool end = false; !end;) {
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        // Checked before the short count is taken as the end of input, since a read error also
        // gives a short count.
        if (std::ferror(in))
            return failure(IconvResult::kReadError);
        // Input of exactly 65536 bytes needs a second, empty read; that round passes the flush to
        // ICU, which then reports a character left unfinished.
        end = n < bytes.size();
        // UTF-16 is read by its byte-order mark, as the library reads it.
        if (cp == kUtf16 && base == 0 && n > 0) {
            const auto b0 = static_cast<unsigned char>(bytes[0]);
            const auto b1 = n > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
            // A single byte in the whole input is an incomplete mark; two bytes that form no mark
            // are invalid. Empty input skips this test and succeeds.
            if (!((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)))
                return failure(n > 1 || !end ? IconvResult::kInvalid : IconvResult::kIncomplete);
        }
        const char *src = bytes.data(), *limit = bytes.data() + n;
        for (;;) {
            UChar *target = units.data();
            status = U_ZERO_ERROR;
            ucnv_toUnicode(cnv, &target, units.data() + units.size(), &src, limit, nullptr, end,
                           &status);
            // Written before status is looked at, so the text ahead of a bad sequence still
            // reaches the output.
            if (!put_utf8(out, units.data(), static_cast<std::size_t>(target - units.data()), &lead,
                          work))
                return failure(IconvResult::kWriteError);
            // The unit buffer was full. src has advanced and ICU holds any surplus, so the next
            // round refills the buffer from its start.
            if (status == U_BUFFER_OVERFLOW_ERROR)
                continue;
            if (U_FAILURE(status)) {
                char bad[kBadLength];
                int8_t bad_len = sizeof bad;
                UErrorCode e = U_ZERO_ERROR;
                ucnv_getInvalidChars(cnv, bad, &bad_len, &e);
                // src stands just past the bad bytes, so their length is taken off. The result may
                // fall before base when the character began in the previous chunk: base 65536, src
                // at 1 and bad_len 2 give 65535.
                const long long at = base + (src - bytes.data()) - (U_SUCCESS(e) ? bad_len : 0);
                return failure(status == U_TRUNCATED_CHAR_FOUND ? IconvResult::kIncomplete
                                                                : IconvResult::kInvalid,
                               at);
            }
            break;
        }
        base += static_cast<long long>(n);
    }
    // A lead surrogate that ended the input has no later unit to resolve it.
    if (lead && !put(out, "\xEF\xBF\xBD", 3))
        return failure(IconvResult::kWriteError);
    return {};
}

// Converts the units (each with the input offset of its character) to cp.
IconvResult put_units(UConverter *cnv, const std::vector<UChar> &units,
                      const std::vector<long long> &offsets, bool flush, std::vector<char> &work,
                      std::FILE *out) {
    // Called even with no units, because the last call's flush lets a stateful encoding write its
    // closing sequence.
    const UChar *src = units.data(), *limit = units.data() + units.size();
    for (;;) {
        char *target = work.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(cnv, &target, work.data() + work.size(), &src, limit, nullptr, flush,
                         &status);
        if (!put(out, work.data(), static_cast<std::size_t>(target - work.data())))
            return failure(IconvResult::kWriteError);
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status)) {
            UChar bad[kBadLength];
            int8_t bad_len = kBadLength;
            UErrorCode e = U_ZERO_ERROR;
            ucnv_getInvalidUChars(cnv, bad, &bad_len, &e);
            // Without a usable answer from ICU, the last unit consumed is taken as the culprit.
            if (U_FAILURE(e) || bad_len < 1)
                bad_len = 1, bad[0] = *(src - 1);
            std::uint32_t c = bad[0];
            if (bad_len == 2 && c >= 0xD800 && c <= 0xDBFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (bad[1] - 0xDC00u);
            const std::size_t at =
                static_cast<std::size_t>(src - units.data()) - static_cast<std::size_t>(bad_len);
            // Maps a unit index back to a byte offset. For é☃ with ☃ unmappable, src is 2 units in
            // and bad_len is 1, so at is 1 and offsets[1] is 2, as é takes two bytes.
            return failure(IconvResult::kUnmappable, offsets[at], c);
        }
        return {};
    }
}

IconvResult encode_from_utf8(UConverter *cnv, Unmappable mode, std::FILE *in, std::FILE *out) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(cnv,
                          mode == Unmappable::kSkip         ? UCNV_FROM_U_CALLBACK_SKIP
                          : mode == Unmappable::kSubstitute ? UCNV_FROM_U_CALLBACK_SUBSTITUTE
                                                            : UCNV_FROM_U_CALLBACK_STOP,
                          nullptr, nullptr, nullptr, &status);
    // A character cut by the end of a chunk waits (at most 3 bytes) for the
    // rest of it at the start of the next.
    std::vector<unsigned char> bytes(kChunk + 4);
    std::vector<UChar> units;
    std::vector<long long> offsets;
    std::vector<char> work(4 * kChunk);
    units.reserve(kChunk);
    offsets.reserve(kChunk);
    std::size_t carry = 0;
    long long base = 0; // offset of bytes[0] in the input
    for (bool end = false; !end;) {
        const std::size_t n = std::fread(bytes.data() + carry, 1, kChunk, in);
        if (std::ferror(in))
            return failure(IconvResult::kReadError);
        end = n < kChunk;
        const std::size_t have = carry + n;
        units.clear();
        offsets.clear();
        std::size_t i = 0;
        IconvResult stop;
        while (i < have) {
            std::uint32_t c;
            const int len = utf8_char(bytes.data() + i, have - i, &c);
            if (len <= 0) {
                // At the end of input no more bytes can come, so the same cut character becomes
                // kIncomplete.
                if (len == 0 && !end)
                    break; // the rest comes with the next chunk
                stop = failure(len < 0 ? IconvResult::kInvalid : IconvResult::kIncomplete,
                               base + static_cast<long long>(i));
                break;
            }
            const long long at = base + static_cast<long long>(i);
            if (c < 0x10000) {
                units.push_back(static_cast<UChar>(c));
                offsets.push_back(at);
            } else {
                // 0xD7C0 is 0xD800 - (0x10000 >> 10), which saves a subtraction: U+1F600 gives
                // D7C0 + 7D = D83D, then DE00. Both halves get the same offset, so either one
                // leads back to the character's first byte.
                units.push_back(static_cast<UChar>(0xD7C0 + (c >> 10)));
                units.push_back(static_cast<UChar>(0xDC00 | (c & 0x3FF)));
                offsets.insert(offsets.end(), 2, at);
            }
            i += static_cast<std::size_t>(len);
        }
        // The text before a failure is written, as iconv(1) writes it.
        const IconvResult r = put_units(cnv, units, offsets, end, work, out);
        // An unmappable character in units lies before the bytes that set stop, so it is reported
        // first.
        if (r.kind != IconvResult::kDone)
            return r;
        if (stop.kind != IconvResult::kDone)
            return stop;
        // Zero unless the loop broke on a cut character. base moves by i, not by have, so it still
        // matches bytes[0] after the move.
        carry = have - i;
        std::memmove(bytes.data(), bytes.data() + i, carry);
        base += static_cast<long long>(i);
    }
    return {};
}

} // namespace

IconvResult iconv_stream(int cp, bool to_utf8, Unmappable mode, std::FILE *in, std::FILE *out) {
    Converter cnv(cp);
    if (!cnv.get())
        return failure(IconvResult::kNoConverter);
    const IconvResult r = to_utf8 ? decode_to_utf8(cnv.get(), cp, mode, in, out)
                                  : encode_from_utf8(cnv.get(), mode, in, out);
    // Buffered output may fail only when it is flushed, so success is not reported before that.
    // After a failure the first cause is returned and no flush is done; neither stream is closed
    // here.
    if (r.kind == IconvResult::kDone && std::fflush(out) != 0)
        return failure(IconvResult::kWriteError);
    return r;
}

} // namespace vexocli
