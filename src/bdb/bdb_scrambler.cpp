// The scrambler: a one-rotor machine with a reflector, wired once per process
// from the key.  Its own inverse, so one routine scrambles and unscrambles.
#include "bdb/bdb_impl.hpp"

#include <algorithm>
#include <crypt.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vlibc::bdb {

std::unique_ptr<Machine> build_machine(const ScramblerKey &key) {
    std::unique_ptr<Machine> made(new (std::nothrow) Machine{});
    if (!made)
        return made;
    Machine &m = *made;
    // crypt_r's state is large (and must start zeroed); the heap keeps it off
    // small thread stacks.
    auto data = std::make_unique<crypt_data>();
    const char *text = crypt_r(key.passphrase.c_str(), key.salt.c_str(), data.get());
    if (!text || std::strlen(text) != 13 || text[0] == '*')
        return made; // ok stays false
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
    for (int h = 0; h < 256; ++h)
        for (int i = 0; i < 256; ++i)
            m.T[h][i] = m.Rinv[(m.F[(m.R[i] + h) & 0xFF] - h) & 0xFF];
    m.ok = true;
    return made;
}

const Machine &machine() {
    // Built once, under the compiler's one-time initialisation, and read-only
    // afterwards: threads may share it, and a child after fork keeps it.
    // Kept until the process ends, never freed (threads may still use it).
    static const Machine *const m = build_machine(load_key(VEXO_BDB_KEY_FILE)).release();
    static const Machine none{};
    return m ? *m : none;
}

namespace {

// Scrambles positions begin to n - 1.  Position p contributes low = p mod 256
// and high = (p / 256) mod 256.
void transform_scalar(const Machine &m, const unsigned char *in, unsigned char *out,
                      std::size_t begin, std::size_t n) noexcept {
    // One table for each run of 256 positions (one value of high); low is
    // the position's low byte, and byte arithmetic wraps as the steps do.
    for (std::size_t p = begin; p < n;) {
        const unsigned char *t = m.T[(p >> 8) & 0xFF];
        const std::size_t end = std::min(n, (p | 0xFF) + 1);
        for (; p < end; ++p) {
            const auto low = static_cast<unsigned char>(p);
            out[p] = static_cast<unsigned char>(t[static_cast<unsigned char>(in[p] + low)] - low);
        }
    }
}

#if defined(__x86_64__)

#define VEXO_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A 256-entry byte table in four registers.
struct Table512 {
    __m512i q[4];
};

VEXO_VBMI Table512 load_table(const unsigned char *t) {
    return {{_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
             _mm512_loadu_si512(t + 192)}};
}

// t[idx] for 64 indices: two 128-entry permutes, chosen by bit 7.
VEXO_VBMI __m512i lookup(const Table512 &t, __m512i idx) {
    const __m512i lo = _mm512_permutex2var_epi8(t.q[0], idx, t.q[1]);
    const __m512i hi = _mm512_permutex2var_epi8(t.q[2], idx, t.q[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

// The whole 64-byte chunks of the input; returns how many bytes it did.
VEXO_VBMI std::size_t transform_vbmi(const Machine &m, const unsigned char *in, unsigned char *out,
                                     std::size_t n) noexcept {
    const Table512 R = load_table(m.R), F = load_table(m.F), Rinv = load_table(m.Rinv);
    alignas(64) unsigned char iota[64];
    for (int i = 0; i < 64; ++i)
        iota[i] = static_cast<unsigned char>(i);
    const __m512i steps = _mm512_load_si512(iota);
    std::size_t p = 0;
    for (; p + 64 <= n; p += 64) {
        const __m512i low = _mm512_add_epi8(steps, _mm512_set1_epi8(static_cast<char>(p & 0xFF)));
        const __m512i high = _mm512_set1_epi8(static_cast<char>((p >> 8) & 0xFF));
        const __m512i c = _mm512_loadu_si512(in + p);
        const __m512i a = lookup(R, _mm512_add_epi8(c, low));
        const __m512i b = lookup(F, _mm512_add_epi8(a, high));
        const __m512i z = lookup(Rinv, _mm512_sub_epi8(b, high));
        _mm512_storeu_si512(out + p, _mm512_sub_epi8(z, low));
    }
    return p;
}

#endif

} // namespace

void transform(const Machine &m, const unsigned char *in, unsigned char *out,
               std::size_t n) noexcept {
    std::size_t done = 0;
#if defined(__x86_64__)
    // Processors with byte permutes take 64 bytes at a time.
    if (n >= 64 && __builtin_cpu_supports("avx512vbmi"))
        done = transform_vbmi(m, in, out, n);
#endif
    transform_scalar(m, in, out, done, n);
}

} // namespace vlibc::bdb
