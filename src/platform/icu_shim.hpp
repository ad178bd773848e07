// What the library takes from the appliance's ICU build beyond ICU's
// public interface: its converters of the appliance's code pages
// ("vexo_win_*", "vexo_mac_*") and its Punycode routines.  Here each name
// resolves to a converter of this host's ICU, or to a table generated from
// Perl Encode at build time (cnv/), and the Punycode routines are an RFC
// 3492 coder of our own with ICU's interface and status values.
#pragma once

#include <climits>
#include <cstddef>
#include <unicode/ucnv.h>
#include <unicode/utypes.h>

namespace vlibc::platform {

// Opens the converter that the appliance knows as name; names that do not
// begin with "vexo_" are ICU's own.  The appliance's converters substitute
// '?' for a character that their code page lacks.  Null with *status set
// when it cannot be opened; a generated table that cannot be opened is also
// logged with the directories it was looked for in.
UConverter *icu_open_converter(const char *name, UErrorCode *status);

// The directories that may hold the generated converter files, in the order
// they are tried: $VEXOCORE_CNV_DIR alone when set and the process is not
// set-user-ID or set-group-ID (for the build tree and tests); else the
// directory they are installed in, then vexocore/cnv in the directory of the
// library's own file (an install into another prefix).  Returns the count.
struct ConverterDirs {
    int count;
    char dir[2][PATH_MAX];
};
int icu_converter_dirs(ConverterDirs *out);

// "NAME.cnv (looked for in DIR and DIR)" for a generated table, "" for
// ICU's own converters, under snprintf's rule (buf of size bytes, always
// terminated when size > 0; the full length returned).
int icu_describe_table(const char *name, char *buf, std::size_t size);

// RFC 3492 Punycode, as ICU's u_strToPunycode and u_strFromPunycode: src of
// srcLength units (-1: up to its NUL), dest of destCapacity units; the
// result length is returned even when it does not fit.  Case flags are not
// supported (the library never passes them).  Status values:
// U_ILLEGAL_ARGUMENT_ERROR (null src, srcLength < -1, negative capacity,
// null dest with a capacity), U_INVALID_CHAR_FOUND (an unpaired surrogate
// to encode, a character outside the Punycode alphabet to decode),
// U_ILLEGAL_CHAR_FOUND (a Punycode string cut short or out of range),
// U_INDEX_OUTOFBOUNDS_ERROR (a source too long to encode),
// U_MEMORY_ALLOCATION_ERROR, and u_terminateUChars' U_BUFFER_OVERFLOW_ERROR
// and U_STRING_NOT_TERMINATED_WARNING.
int32_t icu_str_to_punycode(const UChar *src, int32_t srcLength, UChar *dest, int32_t destCapacity,
                            UErrorCode *status);
int32_t icu_str_from_punycode(const UChar *src, int32_t srcLength, UChar *dest,
                              int32_t destCapacity, UErrorCode *status);

} // namespace vlibc::platform
