// The section writers against a model: input bytes give a file and a series
// of writes (set, remove, add, set one value) with names, pairs and formats
// from small pools; after each write the file must hold what the model of
// section_model.hpp predicts, and the result must agree.
//
// Input: the file's bytes up to the first 0xFF byte, then one byte per
// write and one per argument.
#include "fuzz_file.hpp"
#include "fuzz_target.hpp"
#include "section_model.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace section_model;

const std::string &scratch() {
    static const std::string path = fuzzfile::scratch_path("section_write");
    return path;
}

void put(const std::string &bytes) {
    fuzzfile::put(scratch(), bytes);
}

std::string get() {
    return fuzzfile::get(scratch());
}

[[noreturn]] void disagree(const char *what, const std::string &file) {
    std::fprintf(stderr, "section_write: %s\nfile now:\n%s\n", what, file.c_str());
    std::abort();
}

// The entry point draws from these four pools with literal moduli (6, 5, 4 and 4), so a pool that
// changes size needs its modulus changed as well.
const char *const kNames[] = {"a", "b", " a ", "A", "", "a]"};
const char *const kKeys[] = {"k", "x", "#c", "K", "k2"};
const char *const kValues[] = {"1", "", "two words", "\"q\""};
const char *const kFormats[] = {nullptr, "%s = %s\n", "%s=\"%s\"\n", "%s: %s\n"};

std::string line_of(const char *format, const char *key, const char *value) {
    const char *f = format ? format : "%s=%s\n";
    char buf[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buf, sizeof buf, f, key, value);
#pragma GCC diagnostic pop
    return buf;
}

// Pairs come out in bucket order, so a prediction holds only if the writer walks the table the
// same way. A null table gives the header alone.
std::string section_text(const char *name, const SzHash *h, const char *format) {
    std::string out = std::string("[") + name + "]\n";
    for (int i = 0; h && i < h->nBucket; ++i)
        if (h->rgBucket[i].pszKey)
            out += line_of(format, h->rgBucket[i].pszKey, h->rgBucket[i].pszValue);
    return out;
}

bool format_ok(const char *format) {
    // This compares pointers, not text, so the refused format must stay at index 3 and callers
    // must pass the pointer taken from the pool. Null, the default format, passes.
    return format != kFormats[3];
}

// The new section of a body whose comment lines are kept: a pair that a
// kept line carries (the last kept line of its key, as the readers take the
// last) is not written again; when its value differs that line is rewritten.
std::string new_section(const char *name, const SzHash *h, const char *format,
                        const std::vector<std::string> &kept) {
    std::map<std::string, std::size_t> carrier;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (auto p = sep_pair(kept[i]); p && h && VLIBCSzHashGetValue(h, p->first.c_str()))
            carrier[p->first] = i;
    std::string out = std::string("[") + name + "]\n";
    for (int i = 0; h && i < h->nBucket; ++i)
        if (h->rgBucket[i].pszKey && !carrier.count(h->rgBucket[i].pszKey))
            out += line_of(format, h->rgBucket[i].pszKey, h->rgBucket[i].pszValue);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        auto p = sep_pair(kept[i]);
        auto c = p ? carrier.find(p->first) : carrier.end();
        const char *v = c != carrier.end() && c->second == i
                            ? VLIBCSzHashGetValue(h, p->first.c_str())
                            : nullptr;
        out += v && p->second != v ? line_of(format, p->first.c_str(), v) : kept[i];
    }
    return out;
}

// The walker: every section of the name loses its header and non-comment
// body lines; in replace mode (h given) the new section takes each header's
// place, followed by the body's comment lines; in remove mode the comment
// lines that hold a pair go too.
std::string modify(const std::string &file, const std::string &name, const SzHash *h,
                   const char *format, bool replace, bool *found) {
    std::string out;
    bool inside = false;
    std::vector<std::string> kept;
    *found = false;
    auto end_body = [&] {
        if (inside && replace)
            out += new_section(name.c_str(), h, format, kept);
        kept.clear();
    };
    for (const std::string &raw : lines_of(file)) {
        if (raw[0] == '[') {
            end_body();
            inside = is_header(raw) && is_header_of(raw, name);
            if (!inside)
                out += raw;
            *found = *found || inside;
            continue;
        }
        if (!inside)
            out += raw;
        else if (is_comment(raw) && replace)
            kept.push_back(raw);
        else if (is_comment(raw) && !sep_pair(raw))
            out += raw;
    }
    end_body();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t *end = data + size;
    const uint8_t *sep = static_cast<const uint8_t *>(std::memchr(data, 0xFF, size));
    std::string file(reinterpret_cast<const char *>(data), sep ? sep - data : size);
    const uint8_t *op = sep ? sep + 1 : end;
    put(file);
    auto next = [&](int n) { return op < end ? *op++ % n : 0; };
    while (op < end) {
        const int kind = next(4);
        const char *name = kNames[next(6)];
        const char *format = kFormats[next(4)];
        SzHash *h = VLIBCSzHashAlloc(0);
        for (int i = next(4); i > 0; --i)
            VLIBCSzHashSetValue(&h, kKeys[next(5)], kValues[next(4)]);
        std::string want = file;
        int expect = 0, r = 0;
        bool found = false;
        if (kind == 0) { // set
            std::string out = modify(file, name, h, format, true, &found);
            if (!found) {
                expect = 0;
            } else if (!format_ok(format)) {
                expect = -1;
            } else {
                expect = 1;
                want = out;
            }
            r = VLIBCFileSetSection(scratch().c_str(), name, nullptr, h, format);
        } else if (kind == 1) { // remove
            std::string out = modify(file, name, nullptr, nullptr, false, &found);
            expect = found;
            if (found)
                want = out;
            r = VLIBCFileRemoveSection(scratch().c_str(), name);
        } else if (kind == 2) { // add
            bool there = false;
            for (const std::string &raw : lines_of(file))
                there = there || (raw[0] == '[' && is_header(raw) && is_header_of(raw, name));
            if (there) {
                expect = 0;
            } else if (!format_ok(format)) {
                expect = -1;
            } else {
                expect = 1;
                want = file + (file.empty() || file.back() != '\n' ? "\n" : "") +
                       section_text(name, h, format);
            }
            r = VLIBCFileAddSection(scratch().c_str(), name, h, format);
        } else { // set one value
            const char *key = kKeys[next(5)], *value = kValues[next(4)];
            const char *fmt = format ? format : "%s=%s\n";
            auto pairs = section_pairs(lines_of(file), name);
            expect = -1;
            if (pairs && !pairs->empty() && format_ok(format)) {
                SzHash *m = VLIBCSzHashAlloc(1024);
                for (const auto &[k, v] : *pairs)
                    VLIBCSzHashSetValue(&m, k.c_str(), v.c_str());
                VLIBCSzHashSetValue(&m, key, value);
                want = modify(file, name, m, fmt, true, &found);
                expect = 0;
                VLIBCSzHashFree(m);
            }
            r = VLIBCFileSetSectionValue(scratch().c_str(), name, key, value, fmt);
        }
        VLIBCSzHashFree(h);
        file = get();
        if (r != expect)
            disagree("result", file);
        if (file != want)
            disagree("content", file);
    }
    unlink(scratch().c_str());
    return 0;
}
