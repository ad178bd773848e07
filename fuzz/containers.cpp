// Drives a string list and a string hash through the operation sequence that
// the input spells out, and checks both after every step against the models
// the seeded tests use (tests/support/container_model.hpp).  Any difference
// traps.
#include "fuzz_target.hpp"
#include "support/container_model.hpp"

#include <vexocore/hash.h>
#include <vexocore/list.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            __builtin_trap();                                                                      \
    } while (0)

class Input {
  public:
    Input(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    unsigned byte() { return p_ == end_ ? 0 : *p_++; }
    // A length byte, then that many bytes (NULs dropped).
    std::string string() {
        const size_t want = byte() % 48;
        const size_t n = std::min(want, static_cast<size_t>(end_ - p_));
        std::string s(reinterpret_cast<const char *>(p_), n);
        p_ += n;
        s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
        return s;
    }

  private:
    const uint8_t *p_, *end_;
};

using vexotest::model::HashModel;
using vexotest::model::ListModel;

void step_list(Input &in, SzList **l, ListModel &m) {
    const unsigned n = static_cast<unsigned>(m.size());
    std::string fault;
    switch (in.byte() % 9) {
    case 0: { // insert at an index, perhaps past the end
        const int index = static_cast<int>(in.byte() % (n + 8));
        fault = m.insert(l, index, in.string());
        break;
    }
    case 1:
    case 2:
        fault = m.push(l, in.string(), in.byte() % 2);
        break;
    case 3: // remove; out of range fails
        fault = m.remove(*l, static_cast<int>(in.byte()) - 2);
        break;
    case 4:
        m.clean(*l);
        break;
    case 5: // sort or change mode
        fault = m.sort(*l, std::array{0, 1, 16}[in.byte() % 3]);
        break;
    case 6:
        fault = m.find(*l, in.string());
        break;
    case 7: // add an item of the list itself (it may move while copying)
        if (n > 0)
            fault = m.push(l, {}, false, static_cast<int>(in.byte() % n));
        break;
    case 8:
        if (in.byte() % 4 == 0)
            m.remove_all(*l);
        break;
    }
    CHECK(fault.empty());
    CHECK(m.check(*l).empty());
}

void step_hash(Input &in, SzHash **h, HashModel &m) {
    const unsigned op = in.byte() % 6;
    const std::string k = in.string();
    std::string fault;
    switch (op) {
    case 0:
    case 1:
        fault = m.set(h, k, in.string());
        break;
    case 2: // a value read from the hash stored under another key
        for (const HashModel::Bucket &b : m.buckets())
            if (b.key) {
                const std::string from = *b.key, value = *b.value;
                fault = m.set(h, k, value, &from);
                break;
            }
        break;
    case 3:
        fault = m.remove(*h, k);
        break;
    case 4:
        fault = m.enum_keys(*h);
        break;
    case 5:
        if (k.size() % 4 == 0)
            m.remove_all(*h);
        break;
    }
    CHECK(fault.empty());
    CHECK(m.check(*h).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in(data, size);
    SzList *l = VLIBCSzListAlloc(static_cast<int>(in.byte()) * 4);
    SzHash *h = VLIBCSzHashAlloc(static_cast<int>(in.byte()) * 4);
    ListModel lm(l);
    HashModel hm(h);
    for (int steps = 0; !in.empty() && steps < 2000; ++steps) {
        if (in.byte() % 2)
            step_list(in, &l, lm);
        else
            step_hash(in, &h, hm);
    }
    VLIBCSzListFree(l);
    VLIBCSzHashFree(h);
    return 0;
}
