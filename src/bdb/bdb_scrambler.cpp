// The scrambler: a one-rotor machine with a reflector, wired once per process
// from the key.  Its own inverse, so one routine scrambles and unscrambles.
#include "bdb/bdb_impl.hpp"

#include <crypt.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace vlibc::bdb {

Machine build_machine(const ScramblerKey &key) {
    Machine m{};
    // crypt_r's state is large (and must start zeroed); the heap keeps it off
    // small thread stacks.
    auto data = std::make_unique<crypt_data>();
    const char *text = crypt_r(key.passphrase.c_str(), key.salt.c_str(), data.get());
    if (!text || std::strlen(text) != 13 || text[0] == '*')
        return m; // ok stays false
    unsigned char K[13] = {};
    std::memcpy(K, text, 12);

    // The generator works on 32-bit patterns with wrap-around; the remainder
    // is that of the signed value, negative ones included.
    std::uint32_t seed = static_cast<std::uint32_t>(key.seed);
    for (std::uint32_t i = 0; i < 13; ++i)
        seed = seed * K[i] + i;
    for (int i = 0; i < 256; ++i)
        m.R[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 256; ++i) {
        const int k = 255 - i;
        seed = seed * static_cast<std::uint32_t>(key.multiplier) + K[i % 13];
        const std::int32_t r = static_cast<std::int32_t>(seed) % key.modulus;
        const auto bits = static_cast<std::uint32_t>(r);
        std::swap(m.R[k], m.R[(bits & 0xFF) % static_cast<std::uint32_t>(k + 1)]);
        if (m.F[k] == 0 && k > 0) {
            std::uint32_t j = ((bits >> 8) & 0xFF) % static_cast<std::uint32_t>(k);
            while (m.F[j] != 0)
                j = (j + 1) % static_cast<std::uint32_t>(k);
            m.F[k] = static_cast<unsigned char>(j);
            m.F[j] = static_cast<unsigned char>(k);
        }
    }
    for (int i = 0; i < 256; ++i)
        m.Rinv[m.R[i]] = static_cast<unsigned char>(i);
    for (int i = 0; i < 256; ++i)
        m.T0[i] = m.Rinv[m.F[m.R[i]]];
    m.ok = true;
    return m;
}

const Machine &machine() {
    // Built once, under the compiler's one-time initialisation, and read-only
    // afterwards: threads may share it, and a child after fork keeps it.
    static const Machine m = build_machine(load_key(VEXO_BDB_KEY_FILE));
    return m;
}

void transform(const Machine &m, const unsigned char *in, unsigned char *out,
               std::size_t n) noexcept {
    // Position p contributes low = p mod 256 and high = (p / 256) mod 256;
    // walking 256-byte blocks keeps high fixed in the inner loop.
    // Most values are short: their bytes take one lookup in the composed
    // table of the first block.
    const std::size_t first = n < 256 ? n : 256;
    for (std::size_t low = 0; low < first; ++low)
        out[low] = static_cast<unsigned char>(m.T0[(in[low] + low) & 0xFF] - low);
    for (std::size_t base = 256; base < n; base += 256) {
        const unsigned high = static_cast<unsigned>(base >> 8) & 0xFF;
        const std::size_t end = n - base < 256 ? n - base : 256;
        const unsigned char *src = in + base;
        unsigned char *dst = out + base;
        for (std::size_t low = 0; low < end; ++low) {
            const unsigned a = m.R[(src[low] + low) & 0xFF];
            const unsigned b = m.F[(a + high) & 0xFF];
            dst[low] = static_cast<unsigned char>(m.Rinv[(b - high) & 0xFF] - low);
        }
    }
}

} // namespace vlibc::bdb
