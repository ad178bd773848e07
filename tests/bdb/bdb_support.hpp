// Helpers of the database tests: a database in a scratch directory, closed
// at the end of the test, record reads as strings, and the records that
// db_dump185 (libdb1's dump tool) prints.
#pragma once

#include <vexocore/bdb.h>
#include <vexocore/error.h>

#include "support/test_support.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>

namespace vexotest {

struct Db {
    BdbHandle *h = nullptr;
    Db() = default;
    Db(const std::string &path, int flags = O_RDWR | O_CREAT, int dup = 0)
        : h(VLIBCBdbOpen(path.c_str(), flags, dup)) {}
    ~Db() { close(); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;
    void close() {
        if (h)
            VLIBCBdbClose(h);
        h = nullptr;
    }
    int set(const std::string &k, const std::string &v) {
        return VLIBCBdbSet(h, k.data(), k.size(), v.data(), v.size());
    }
    // The value of k, or "<error 0xCODE>".
    std::string get(const std::string &k) {
        void *buf = nullptr;
        size_t size = 0;
        if (VLIBCBdbGet(h, k.data(), k.size(), &buf, &size) != 0)
            return "<error " + std::to_string(VLIBCErrGet()) + ">";
        std::string v(static_cast<char *>(buf), size);
        VLIBCBdbFree(buf);
        return v;
    }
    // The records a walk from the current cursor type returns until it ends;
    // *end receives the code it ended with.
    std::vector<std::pair<std::string, std::string>> walk(int skip, int *end = nullptr) {
        std::vector<std::pair<std::string, std::string>> out;
        void *k = nullptr, *v = nullptr;
        size_t ks = 0, vs = 0;
        while (VLIBCBdbCursorGet(h, skip, &k, &ks, &v, &vs) == 0)
            out.emplace_back(std::string(static_cast<char *>(k), ks),
                             std::string(static_cast<char *>(v), vs));
        if (end)
            *end = VLIBCErrGet();
        std::free(k);
        std::free(v);
        return out;
    }
};

// The records of "db_dump185 -p FILE": printable bytes as they are, others
// as \xx, the backslash doubled; key and value lines alternate after the
// header.
inline std::vector<std::pair<std::string, std::string>> dump185(const std::string &path,
                                                                int *status) {
    std::string out;
    *status = vexotest::run_shell("db_dump185 -p " + vexotest::shell_quote(path), &out);
    std::vector<std::string> lines;
    bool data = false;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t nl = out.find('\n', pos);
        std::string line = out.substr(pos, nl - pos);
        pos = nl == std::string::npos ? out.size() : nl + 1;
        if (!data) {
            data = line == "HEADER=END";
            continue;
        }
        if (line == "DATA=END")
            break;
        std::string bytes;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '\\') {
                bytes += line[i];
            } else if (line[i + 1] == '\\') {
                bytes += '\\';
                ++i;
            } else {
                bytes += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
        }
        lines.push_back(bytes);
    }
    std::vector<std::pair<std::string, std::string>> records;
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        records.emplace_back(lines[i], lines[i + 1]);
    return records;
}

} // namespace vexotest
