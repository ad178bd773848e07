// The conversion of "vexocore iconv": a stream in, a stream out, in chunks
// of constant size, as iconv(1) converts.  Each run uses its own copy of the
// library's converter, so that its error handling and state are its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vexocli {

// What to do with a character that the target code page cannot hold (and,
// converting to UTF-8, with bytes that are no character of the source code
// page).
enum class Unmappable {
    kFail,       // stop: the conversion fails
    kSkip,       // leave it out (-c)
    kSubstitute, // write the code page's substitution character
};

struct IconvResult {
    enum Kind {
        kDone,
        kUnmappable, // a character the target cannot hold: code_point, offset
        kInvalid,    // input that is not text of its code page at offset
        kIncomplete, // the input ends inside a character that begins at offset
        kReadError,  // errno kept
        kWriteError, // errno kept
        kNoConverter // the library's error state tells why
    } kind = kDone;
    std::uint64_t offset = 0; // in bytes from the start of the input
    std::uint32_t code_point = 0;
};

// Converts in to out: from code page cp to UTF-8 (to_utf8), or from UTF-8 to
// cp.  Reads and writes in chunks; what was written stays written.
IconvResult iconv_stream(int cp, bool to_utf8, Unmappable mode, std::FILE *in, std::FILE *out);

} // namespace vexocli
