// VLIBCFileSetKeyValue and VLIBCFileRemoveKey against a plain model built on
// the reader's key test.  Input: the key, an LF, then the file's bytes.
#include "fuzz_file.hpp"
#include "fuzz_target.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using fuzzfile::get;
using fuzzfile::lines_of;
using fuzzfile::put;

const std::string &scratch() {
    static const std::string path = fuzzfile::scratch_path("set_key_value");
    return path;
}

bool is_key_line(const std::string &raw, const std::string &key) {
    std::string copy(raw.c_str()); // a C string: cut at the first NUL
    return VLIBCILineKeyMatch(copy.data(), key.c_str()) == 1;
}

// The text kept of a replaced key line: up to the '=' that ends its key, or
// the line less its line ending when it has none.
std::string key_text(const std::string &raw) {
    std::string line(raw.c_str());
    size_t first = line.find_first_not_of('=');
    size_t eq = first == std::string::npos ? std::string::npos : line.find('=', first);
    if (eq != std::string::npos)
        return raw.substr(0, eq);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

bool plain(const std::string &key) {
    if (key.empty())
        return false;
    for (unsigned char c : key)
        if (!std::isalnum(c) && c != '_')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t nl = input.find('\n');
    if (nl == std::string::npos || nl > 64)
        return 0;
    std::string key = input.substr(0, nl), text = input.substr(nl + 1);
    if (key.find('\0') != std::string::npos)
        return 0;
    const std::string &path = scratch();

    std::string want;
    bool found = false;
    int key_lines = 0;
    std::string without;
    for (const std::string &raw : lines_of(text)) {
        if (!is_key_line(raw, key)) {
            want += raw;
            without += raw;
            continue;
        }
        ++key_lines;
        if (!found)
            want += key_text(raw) + "=V\n";
        found = true;
    }
    if (!found) {
        if (!text.empty() && text.back() != '\n')
            want += '\n';
        want += key + "=V\n";
    }

    put(path, text);
    if (VLIBCFileSetKeyValue(path.c_str(), key.c_str(), "V", nullptr) != 1 || get(path) != want)
        std::abort();
    char value[8] = "";
    if (plain(key) &&
        (VLIBCFileGetKeyValue(path.c_str(), key.c_str(), value, sizeof value, 0) != 2 ||
         std::strcmp(value, "V") != 0))
        std::abort();

    put(path, text);
    int removed = VLIBCFileRemoveKey(path.c_str(), key.c_str());
    if (removed != key_lines || get(path) != (key_lines ? without : text))
        std::abort();
    if (removed == 0 && VLIBCErrGet() != ERR_KEY_NOT_FOUND)
        std::abort();
    unlink(path.c_str());
    return 0;
}
