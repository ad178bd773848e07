// The section walker of the section writers: one rewrite of the file, by
// safe replacement, that replaces or removes every section of a name.
#pragma once

#include <vexocore/hash.h>
#include <vexocore/list.h>

namespace vlibc::file {

struct SectionEdit {
    const char *section;
    const char *new_name; // null: the section keeps its name
    SzHash *pairs;        // the new pairs (replace); null: none
    bool replace;         // false: the sections go
    const char *format;   // line format, null for the default
    // Set one key: the new pairs are those of the first section of the
    // name, read in the same pass into *read (empty, with *work as the
    // splitter's list), plus key = value.  A first section without pairs
    // leaves the file as it is.
    const char *key = nullptr;
    const char *value = nullptr;
    SzHash **read = nullptr;
    SzList **work = nullptr;
};

enum class SectionWalk {
    kWritten, // found, and the file rewritten
    kMissing, // no section of the name, or (set) the first has no pairs:
              // the file is left as it is and no code is set
    kFailed,  // its code is set
};

SectionWalk modify_section(const char *file, const SectionEdit &edit);

} // namespace vlibc::file
