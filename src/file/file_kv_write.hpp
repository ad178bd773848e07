// Private helpers of the key-value writers.
#pragma once

#include "internal/vlibc.hpp"

#include <cstddef>

namespace vlibc::kvwrite {

// The line format used when the caller passes none.
inline constexpr char kDefaultFormat[] = "%s=%s\n";

// One formatted key line, with an LF before it when lead_lf is set, in a
// heap block of its own (so that it goes out in one write).
struct Line {
    UniqueMalloc<char> bytes;
    std::size_t len = 0;
};

// Formats the line.  Returns false with ERR_WRITE_FAILED (the format cannot
// be printed) or ERR_OUT_OF_MEMORY, reported for the exported function named
// by source.
bool format_line(const char *format, const char *key, const char *value, bool lead_lf,
                 const char *source, Line *line);

} // namespace vlibc::kvwrite
