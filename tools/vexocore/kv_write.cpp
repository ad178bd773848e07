/*
 * Carries out the set and append commands and puts the library's failures into words. write_key
 * first settles the value, the format and the path, then takes the locks, and only then calls the
 * library to write. Without --format it follows the quoting the file already uses, as found by
 * value_style, and in either case it adapts the line ending to the file. Helpers that return a
 * status use a negative number for carry on, except for the locks, where kExitOk does.
 */
#include "kv_write.hpp"

#include "kv_rules.hpp"
#include "locks.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace vexocli {

const Option kOptValueStdin{"value-stdin", 0, nullptr,
                            "read VALUE from standard input (one trailing newline dropped; at "
                            "most 1 MiB, 1048576 bytes)"};

// Depends on the library's error state, so call it before anything else can change that state.
std::string failed_step(const std::string &path, bool rewrites) {
    switch (VLIBCErrGet()) {
    case ERR_OPEN_FAILED: {
        if (::access(path.c_str(), F_OK) != 0)
            return rewrites ? "cannot create" : "cannot open";
        // The open error alone does not tell which file failed. If the existing file can be opened
        // for reading now and the call rewrites, the temporary copy is taken to be the cause.
        // O_NONBLOCK keeps this probe from waiting on a FIFO.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 || !rewrites) {
            if (fd >= 0)
                ::close(fd);
            return "cannot open";
        }
        ::close(fd);
        std::size_t slash = path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : slash ? path.substr(0, slash) : "/";
        return "cannot create temporary file in " + dir;
    }
    case ERR_READ_FAILED:
        return "cannot read";
    case ERR_WRITE_FAILED:
        return "cannot write";
    case ERR_RENAME_FAILED:
        return "cannot replace the file";
    case ERR_STAT_FAILED:
        return "cannot read its owner and mode";
    case ERR_OUT_OF_MEMORY:
        return "out of memory";
    case ERR_BAD_PARAMETERS:
        return "refused";
    default:
        return "failed";
    }
}

namespace {

// CR and LF count as blanks, so value_quoted strips the line ending along with them.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the value after the '=' at eq of line is enclosed in double quotes.
bool value_quoted(std::string_view line, std::size_t eq) {
    // For KEY = "a b" followed by CR LF, the trimmed view is "a b" with its quotes, which counts
    // as quoted.
    std::string_view v = line.substr(eq + 1);
    while (!v.empty() && is_blank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && is_blank(v.back()))
        v.remove_suffix(1);
    return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

// How the file writes its values: in quotes on the first line of key (when
// it has one), and on every line that holds a value.
struct ValueStyle {
    int key_quoted = -1; // -1: no line of key
    bool all_quoted = false;
};

ValueStyle value_style(const char *file, const char *key) {
    ValueStyle style;
    int values = 0, quoted = 0;
    std::string copy;
    scan_lines(file, [&](std::string_view line) {
        // Comments and lines without '=' hold no value and must not affect the count. line[0] is
        // valid because scan_lines passes no empty line.
        const std::size_t eq = line.find('=');
        if (line[0] == '#' || line[0] == ';' || eq == std::string_view::npos)
            return true;
        const bool q = value_quoted(line, eq);
        ++values;
        quoted += q;
        copy.assign(line);
        // Only the first line of key sets the style; later duplicates still count towards
        // all_quoted.
        if (style.key_quoted < 0 && VLIBCILineKeyMatch(copy.data(), key) == 1)
            style.key_quoted = q;
        return true;
    });
    // Without the test for values, a file holding none would count as all quoted. Three values
    // with two quoted give false.
    style.all_quoted = values > 0 && quoted == values;
    return style;
}

} // namespace

int write_key(Call &call, bool append) {
    const bool from_stdin = call.has("value-stdin");
    // Guards the indexing of args below.
    if (call.args.size() != (from_stdin ? 2u : 3u))
        return call.usage_error(from_stdin ? "with --value-stdin give FILE and KEY only"
                                           : "FILE, KEY and VALUE are needed");
    const char *file = call.args[0], *key = call.args[1];
    std::string value;
    // Standard input is read before the locks are taken, so a slow pipe does not keep other
    // writers waiting.
    if (from_stdin) {
        int status = read_stdin_value(call, &value);
        if (status >= 0)
            return status;
    } else {
        value = call.args[2];
    }
    const std::string name = call.entry().name;
    if (const char *why = key_refusal(key))
        return call.error(name + ": " + why);
    // Also rules out a NUL, at which c_str() would cut the value short in the write below.
    if (const char *why = value_refusal(value))
        return call.error(name + ": " + why);

    std::string format;
    if (const char *typed = call.value("format")) {
        std::string why;
        std::optional<std::string> f = parse_format(typed, &why);
        if (!f)
            return call.usage_error(why);
        format = *f;
    }
    std::string path;
    if (int status = target_path(call, file, &path); status >= 0)
        return status;
    // parse_format never returns an empty format, so empty means that --format was not given.
    if (format.empty()) {
        // The file's own style: the quotes of the key's line, or for a new
        // key those of a file whose values are all quoted.
        const ValueStyle style = value_style(path.c_str(), key);
        // A key already written plain stays plain even where the other values are quoted, unless
        // --quoted or the value itself calls for quotes.
        const bool quoted = call.has("quoted") || needs_quotes(value) || style.key_quoted == 1 ||
                            (style.key_quoted < 0 && style.all_quoted);
        format = quoted ? "%s=\"%s\"\n" : "%s=%s\n";
    }
    // The CR goes just before the final LF, so "%s=%s\n" becomes "%s=%s\r\n". A format that
    // already ends in CR LF is left alone.
    if (uses_crlf(path.c_str(), key) && format.size() >= 2 && format[format.size() - 2] != '\r')
        format.insert(format.size() - 1, "\r");

    LockRequest locks;

    if (int status = locks.take_asked(call); status != kExitOk)

        return status;
    int r = append ? VLIBCFileAppendKey(path.c_str(), key, value.c_str(), format.c_str())
                   : VLIBCFileSetKeyValue(path.c_str(), key, value.c_str(), format.c_str());
    int status = kExitOk;
    // Only append treats an existing key as the answer no; for set, a result of 0 is a failure.
    if (r == 0 && append && VLIBCErrGet() == ERR_KEY_EXISTS) {
        if (call.verbose())
            message(std::string(file) + ": key '" + key + "' is there already");
        status = kExitNo;
    } else if (r != 1) {
        status = report_failure(file, failed_step(path, !append));
    }
    locks.release();
    return status;
}

} // namespace vexocli
