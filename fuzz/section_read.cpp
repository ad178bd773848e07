// Arbitrary bytes as a section file and as a key-value file: the section
// readers, VLIBCFileGetKeys and VLIBCFileGetPair must give what the plain
// model of section_model.hpp gives, and must not overread.
#include "fuzz_target.hpp"
#include "section_model.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace section_model;
using Map = std::map<std::string, std::string>;

[[noreturn]] void disagree(const char *what, const std::string &name) {
    std::fprintf(stderr, "section_read: %s differs ('%s')\n", what, name.c_str());
    std::abort();
}

// The file lives in a memory file, reopened by path for every read.
const std::string &file_path() {
    // The lambda runs once per process, and the descriptor stays open, since the returned path
    // names the memory file only while that descriptor exists.
    static const std::string path = [] {
        int fd = memfd_create("section_read", MFD_CLOEXEC);
        if (fd < 0)
            std::abort();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void store(const uint8_t *data, size_t size) {
    // The descriptor number is read back from the path's tail: "/proc/self/fd/5" gives 5.
    int fd = std::atoi(file_path().c_str() + std::strlen("/proc/self/fd/"));
    // Truncating first keeps a shorter input from leaving the previous run's tail behind. The
    // write goes to offset 0 whatever the file position, and an empty input needs no write at all.
    if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();
}

// Copying into an ordered map makes the comparison independent of bucket order. A null key marks
// an empty bucket and is skipped.
Map map_of(const SzHash *h) {
    Map m;
    for (int i = 0; i < h->nBucket; ++i)
        if (h->rgBucket[i].pszKey)
            m[h->rgBucket[i].pszKey] = h->rgBucket[i].pszValue;
    return m;
}

// Assignment lets a later duplicate replace an earlier one: k=1 followed by k=2 leaves one entry,
// k=2, so the size is the number of distinct keys.
Map last_wins(const std::vector<std::pair<std::string, std::string>> &pairs) {
    Map m;
    for (const auto &[k, v] : pairs)
        m[k] = v;
    return m;
}

void check_section(const std::vector<std::string> &lines, const std::string &name) {
    // The name is passed on as a C string, so one with an embedded NUL would be cut there and the
    // two sides would look up different names.
    if (name.find('\0') != std::string::npos)
        return;
    SzHash *h = VLIBCSzHashAlloc(0);
    // The table goes in by address, so the checks and the free below use whatever h holds after
    // the call.
    int r = VLIBCFileGetSection(file_path().c_str(), name.c_str(), &h);
    auto want = section_pairs(lines, name);
    // A missing section and one without pairs both become an empty map, so both expect a result of
    // 0.
    Map expect = want ? last_wins(*want) : Map{};
    if (r != static_cast<int>(expect.size()) || map_of(h) != expect)
        disagree("section", name);
    VLIBCSzHashFree(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    store(data, size);
    const std::string file(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> lines = lines_of(file);

    // The section names, as listed and as the model lists them.
    std::vector<std::string> names;
    int expect_result = 0;
    for (const std::string &raw : lines) {
        if (!is_header(raw))
            continue;
        // A header line of 1024 bytes or more ends the listing with -1. Names gathered before it
        // stay in the model, and the returned list must still hold exactly those.
        if (raw.size() >= 1024) {
            expect_result = -1;
            break;
        }
        std::string t = trim_unquote(cstr(raw));
        std::size_t close = t.rfind(']');
        // The name ends at the last bracket, not the first: "[a]b]" has it at index 4, so
        // substr(1, 3) gives "a]b". With no closing bracket the name is everything after the first
        // byte.
        names.push_back(close == std::string::npos ? t.substr(1) : t.substr(1, close - 1));
    }
    if (expect_result == 0)
        expect_result = static_cast<int>(names.size());
    SzList *list = VLIBCSzListAlloc(0);
    int r = VLIBCFileEnumSection(file_path().c_str(), &list);
    // The counts are compared before the loop below, which indexes names by the list's length.
    if (r != expect_result || list->nItem != static_cast<int>(names.size()))
        disagree("section list", "");
    for (int i = 0; i < list->nItem; ++i)
        if (names[i] != list->pszItem[i])
            disagree("section name", names[i]);
    VLIBCSzListFree(list);

    // Each check reads the file again, so at most eight listed names are tried. The fixed names
    // after them are tried whether or not the file has such sections.
    for (size_t i = 0; i < names.size() && i < 8; ++i)
        check_section(lines, names[i]);
    for (const char *name : {"a", "", " a "})
        check_section(lines, name);

    // The whole file as pairs: split at the first '=' ...
    Map pairs;
    for (const std::string &raw : lines)
        if (!is_comment(raw))
            if (auto p = sep_pair(raw))
                pairs[p->first] = p->second;
    SzHash *h = VLIBCSzHashAlloc(0);
    // The call stands left of the ||, so the table is filled before map_of() reads it.
    if (VLIBCFileGetPair(file_path().c_str(), &h) != static_cast<int>(pairs.size()) ||
        map_of(h) != pairs)
        disagree("pairs", "");
    VLIBCSzHashFree(h);

    // ... and at the first '=' after the key's first byte, everything after
    // it the value.
    Map keys;
    for (const std::string &raw : lines) {
        std::string c = cstr(raw);
        if (is_comment(raw))
            continue;
        // Leading '=' bytes are skipped before the separator is sought: "==a=b=c" gives b = 2 and
        // e = 3, so the key is "a" and the value "b=c". A line with nothing but '=', or with no
        // '=' after the key, yields no pair.
        std::size_t b = c.find_first_not_of('=');
        if (b == std::string::npos)
            continue;
        std::size_t e = c.find('=', b);
        if (e == std::string::npos)
            continue;
        keys[trim_unquote(c.substr(b, e - b))] = trim_unquote(c.substr(e + 1));
    }
    h = VLIBCSzHashAlloc(0);
    if (VLIBCFileGetKeys(file_path().c_str(), nullptr, &h, "=") != static_cast<int>(keys.size()) ||
        map_of(h) != keys)
        disagree("keys", "");
    VLIBCSzHashFree(h);
    return 0;
}
