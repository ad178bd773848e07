// Reads a key's value of any length for the command-line tools: into a
// first buffer, or when it is longer, the size first and then the value into
// a buffer of that size.
#pragma once

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <string>

namespace vexotools {

// Stores the value of key in *value and returns VLIBCFileGetKeyValue's
// result: the value's size with its NUL when found, 0 when the file has no
// value for the key, -1 on failure (the error state says why).
inline int read_value(const char *file, const char *key, int flags, std::string *value) {
    // Most values fit a first buffer, and then the file is read once: a pipe
    // ("<(command)", /dev/stdin) can be read only once.
    value->assign(4096, '\0');
    const int first = VLIBCFileGetKeyValue(file, key, value->data(), 4096, flags);
    if (first > 0)
        value->resize(static_cast<std::size_t>(first) - 1);
    if (first >= 0 || VLIBCErrGet() != ERR_NOT_ENOUGH_MEMORY)
        return first;
    // A writer may replace the file between the two reads with one whose
    // value is longer; ask again for the new size then.
    for (;;) {
        int size = VLIBCFileGetKeyValue(file, key, nullptr, 0, flags);
        if (size <= 0)
            return size;
        value->assign(static_cast<std::size_t>(size), '\0');
        int got = VLIBCFileGetKeyValue(file, key, value->data(), size, flags);
        if (got > 0) {
            value->resize(static_cast<std::size_t>(got) - 1);
            return got;
        }
        if (got == 0 || VLIBCErrGet() != ERR_NOT_ENOUGH_MEMORY)
            return got;
    }
}

} // namespace vexotools
