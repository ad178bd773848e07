// Helpers of the database tests: a database in a scratch directory, closed
// at the end of the test, and record reads as strings.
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

} // namespace vexotest
