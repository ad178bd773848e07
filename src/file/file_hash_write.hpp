// Writing a hash's pairs as lines, shared by VLIBCFileHash2File and the
// writers that put the lines into a safe-replacement copy.
#pragma once

#include "hash/hash_impl.hpp"

#include <vexocore/hash.h>

namespace vlibc::file {

inline constexpr char kDefaultPairFormat[] = "%s=%s\n";

// Whether the line format may be used: VLIBCIFileCheckFormat, and
// ERR_BAD_PARAMETERS over its ERR_FORMAT_ERROR, recorded as a failure of
// VLIBCFileHash2File, when it may not.
bool pair_format_usable(const char *format);

// Writes "[section]\n" when section is given, then one line per live bucket
// of pairs in bucket order, but for the keys that skip(key) names.  out is
// anything with print(format, ...); the format must have passed
// pair_format_usable().
template <typename Out, typename Skip>
void write_pairs(Out &out, const char *section, const SzHash *pairs, const char *format,
                 Skip skip) {
    if (!format)
        format = kDefaultPairFormat;
    if (section)
        out.print("[%s]\n", section);
    if (!pairs)
        return;
    const SzHashBucket *b = vlibc::hash::buckets(pairs);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    for (int i = 0; i < pairs->nBucket; ++i)
        if (b[i].pszKey && !skip(b[i].pszKey))
            out.print(format, b[i].pszKey, b[i].pszValue);
#pragma GCC diagnostic pop
}

template <typename Out>
void write_pairs(Out &out, const char *section, const SzHash *pairs, const char *format) {
    write_pairs(out, section, pairs, format, [](const char *) { return false; });
}

} // namespace vlibc::file
