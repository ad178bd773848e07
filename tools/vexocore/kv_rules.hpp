// What the key-value commands accept, so that whatever "set FILE KEY VALUE"
// writes, "get FILE KEY" prints back byte for byte, and no value can add a
// line of its own.
#pragma once

#include "command.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexocli {

// Why key cannot be written as a key, or null when it can: empty, starting
// with '#' or ';', enclosed in double quotes, holding '=', NUL, CR or LF, or a
// blank at either end.
const char *key_refusal(std::string_view key);
// Why value cannot be written, or null: it holds CR, LF or NUL.
const char *value_refusal(std::string_view value);
// True when the plain form KEY=VALUE would not read back as value (empty,
// blanks at either end, enclosed in double quotes): it is then written
// KEY="VALUE", which does.
bool needs_quotes(std::string_view value);

// A --format as typed: backslash escapes read as printf(1) reads them, then
// checked (two plain %s, the first followed by '=', "%%" for a percent sign,
// a newline at the end).  Returns the format, or nullopt with *why set.
std::optional<std::string> parse_format(const char *text, std::string *why);

// Calls fn with each line of file (its LF included, when it has one) until
// fn returns false.  Only a regular file is read: false with errno set when
// file cannot be opened (the open's error), is a directory (EISDIR) or
// anything else (0: a FIFO or a device, never waited on), or a read fails.
bool scan_lines(const char *file, const std::function<bool(std::string_view line)> &fn);

// True when the file's lines end in CR LF: the key's line when it has one,
// else the first line.
bool uses_crlf(const char *file, const char *key);

// The path to change for FILE: FILE itself, or with --follow-symlinks the
// end of its chain of links (refused for a link in a directory that anyone
// may write).  A directory is refused.  Returns -1 with *path set, or the
// exit status of the refusal (message printed).
int target_path(const Call &call, const char *file, std::string *path);

// Why the library's writers refused path, when that is the writers' rules
// and not the step the failure happened at: a symbolic link in a directory
// that others can write (errno ELOOP), a link or directory of another user
// on the way (ENOLINK).  Empty otherwise.
std::string refusal_text(std::string_view path, int err);

// The largest value read from standard input, in bytes: a key-value file
// holds settings, and a value past this is a mistake (the wrong file piped
// in), refused before it takes the memory.
constexpr std::size_t kValueCap = std::size_t{1} << 20;

// Reads the value from standard input: one trailing LF dropped; a value of
// more than kValueCap bytes is refused ("value too large").  Returns -1, or
// the exit status of a failure (message printed).
int read_stdin_value(const Call &call, std::string *value);

} // namespace vexocli
