// Writing a whole span to a descriptor.
#pragma once

#include <cstddef>

namespace vlibc {

// Writes all len bytes of p to fd, going on after short writes and
// interrupted calls.  Returns false when a write fails or writes nothing.
bool write_all(int fd, const char *p, std::size_t len);

} // namespace vlibc
