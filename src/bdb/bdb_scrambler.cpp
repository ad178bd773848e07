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

#define VEXO_AVX2 __attribute__((target("avx2")))

// 64 positions from p (a multiple of 64, so that they share one table), in
// two registers: the table's 16 rows of 16 bytes, each looked up by the
// index's low half and kept where its high half picks that row.
VEXO_AVX2 void transform64(const Machine &m, const unsigned char *in, unsigned char *out,
                           std::size_t p) {
    const unsigned char *t = m.T[(p >> 8) & 0xFF];
    const __m256i steps =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i low0 = _mm256_add_epi8(steps, _mm256_set1_epi8(static_cast<char>(p & 0xFF)));
    const __m256i low1 = _mm256_add_epi8(low0, _mm256_set1_epi8(32));
    const __m256i idx0 =
        _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in)), low0);
    const __m256i idx1 =
        _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32)), low1);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i col0 = _mm256_and_si256(idx0, nibble), col1 = _mm256_and_si256(idx1, nibble);
    const __m256i row0 = _mm256_and_si256(_mm256_srli_epi16(idx0, 4), nibble);
    const __m256i row1 = _mm256_and_si256(_mm256_srli_epi16(idx1, 4), nibble);
    __m256i r0 = _mm256_setzero_si256(), r1 = _mm256_setzero_si256();
    for (int k = 0; k < 16; ++k) {
        const __m256i lut = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 16 * k)));
        const __m256i kk = _mm256_set1_epi8(static_cast<char>(k));
        r0 = _mm256_or_si256(
            r0, _mm256_and_si256(_mm256_cmpeq_epi8(row0, kk), _mm256_shuffle_epi8(lut, col0)));
        r1 = _mm256_or_si256(
            r1, _mm256_and_si256(_mm256_cmpeq_epi8(row1, kk), _mm256_shuffle_epi8(lut, col1)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_sub_epi8(r0, low0));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32), _mm256_sub_epi8(r1, low1));
}

// Every position, 64 at a time; a last part shorter than 64 goes through a
// scratch block.
VEXO_AVX2 void transform_avx2(const Machine &m, const unsigned char *in, unsigned char *out,
                              std::size_t n) noexcept {
    std::size_t p = 0;
    for (; p + 64 <= n; p += 64)
        transform64(m, in + p, out + p, p);
    if (p < n) {
        alignas(32) unsigned char block[64] = {};
        std::memcpy(block, in + p, n - p);
        transform64(m, block, block, p);
        std::memcpy(out + p, block, n - p);
    }
}

#endif

} // namespace

void transform(const Machine &m, const unsigned char *in, unsigned char *out,
               std::size_t n) noexcept {
    std::size_t done = 0;
#if defined(__x86_64__)
    // Processors with byte permutes take 64 bytes at a time; with AVX2, the
    // composed table is looked up 32 bytes at a time.
    if (n >= 64 && __builtin_cpu_supports("avx512vbmi")) {
        done = transform_vbmi(m, in, out, n);
    } else if (n >= 16 && __builtin_cpu_supports("avx2")) {
        transform_avx2(m, in, out, n);
        return;
    }
#endif
    transform_scalar(m, in, out, done, n);
}

} // namespace vlibc::bdb
