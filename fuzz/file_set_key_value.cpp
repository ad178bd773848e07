// VLIBCFileSetKeyValue and VLIBCFileRemoveKey against a plain model built on
// the reader's key test.  Input: the key, an LF, then the file's bytes.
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

const std::string &scratch() {
    static const std::string path = [] {
        const char *dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_set_key_value." +
               std::to_string(getpid());
    }();
    return path;
}

void put(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string get(const std::string &path) {
    std::string out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        std::abort();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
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
