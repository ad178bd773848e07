// Private helper of the in-place appends (a section, a key): the file is
// extended, not replaced, and created when it is missing.
#pragma once

#include <cstddef>

namespace vlibc::file {

// What an in-place append writes.
class Appender {
  public:
    // Reads the open file and appends to it: 1 when it appended, 0 when
    // there was nothing to append, -1 with the failure recorded.
    virtual int append(int fd) = 0;
    // The whole text of the file when it is missing, in *bytes and *len
    // (kept by the appender): false with the failure recorded.
    virtual bool new_file(const char **bytes, std::size_t *len) = 0;

  protected:
    ~Appender() = default;
};

// Appends to path in place, or creates it when it is missing (retrying the
// append should another creator win the name).  A directory at the name sets
// directory_error; every other failure of the open or the creation is
// recorded for source.  Returns what append returned, 1 for a creation, or
// -1.
int append_in_place(const char *path, Appender &appender, int directory_error, const char *source);

} // namespace vlibc::file
