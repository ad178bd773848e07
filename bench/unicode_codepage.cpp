// Code-page conversion of a 1 KiB Western European (cp1252) text to UTF-8
// against three references: the floor of a table walk (a run of 8 ASCII
// bytes at a time, else one byte through a 256-entry table of UTF-8), ICU's
// two-step conversion (ucnv_toUChars, then u_strToUTF8) with a converter
// opened once, and glibc's iconv with a descriptor opened once; and back
// from UTF-8 against the floor of the same walk through a reverse table.
// Punycode encoding and decoding of a 20-character label, in ns per label.
// Prints the ratios of the medians; run with
// --benchmark_enable_random_interleaving=true for one interleaved run.
#include "ratio_report.hpp"

#include <vexocore/unicode.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace {

constexpr int kCp1252 = 15;

// About 1 KiB of French text in cp1252: mostly ASCII, with accents and the
// euro sign.
const std::string &text() {
    static const std::string t = [] {
        const std::string line = "Le r\xE9sum\xE9 du caf\xE9 co\xFBte 3\x80 \xE0 l'\xE9t\xE9, "
                                 "na\xEFvement pr\xE9par\xE9 par Fran\xE7oise. ";
        std::string s;
        while (s.size() + line.size() <= 1024)
            s += line;
        s.resize(1024, 'x');
        return s;
    }();
    return t;
}

char g_out[4096];

void BM_StrCPToUTF8(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VLIBCUnicodeStrCPToUTF8(kCp1252, text().c_str(), g_out, sizeof g_out));
}

UConverter *icu_cp1252() {
    static UConverter *cnv = [] {
        UErrorCode st = U_ZERO_ERROR;
        return ucnv_open("ibm-5348_P100-1997", &st);
    }();
    return cnv;
}

void BM_FloorIcuTwoStep(benchmark::State &state) {
    static UChar utf16[2048];
    for (auto _ : state) {
        UErrorCode st = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(icu_cp1252(), utf16, 2048, text().c_str(), -1, &st);
        int32_t len = 0;
        u_strToUTF8(g_out, sizeof g_out, &len, utf16, n, &st);
        benchmark::DoNotOptimize(len);
    }
}

// The floor's tables, from the same ICU converter: each byte's UTF-8 (up
// to 3 bytes, copied as 4, and its length) and the reverse of the plane.
struct Floor {
    struct Entry {
        char bytes[3];
        unsigned char len;
    } to[256];
    unsigned char from[0x10000];
};
const Floor &floor_tables() {
    static const Floor *f = [] {
        auto *t = new Floor{};
        std::memset(t->from, '?', sizeof t->from);
        for (int b = 1; b < 256; ++b) {
            const char in = static_cast<char>(b);
            UChar u[4];
            UErrorCode st = U_ZERO_ERROR;
            const int32_t n = ucnv_toUChars(icu_cp1252(), u, 4, &in, 1, &st);
            int32_t len = 0;
            u_strToUTF8(t->to[b].bytes, 3, &len, u, n, &st);
            t->to[b].len = static_cast<unsigned char>(len);
            t->from[u[0]] = static_cast<unsigned char>(b);
        }
        return t;
    }();
    return *f;
}

constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The text to UTF-8 in w; returns the end of the result.
char *table_walk(const Floor &f, char *w) {
    const auto *p = reinterpret_cast<const unsigned char *>(text().data());
    const auto *end = p + text().size();
    while (p < end) {
        std::uint64_t word;
        while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & kHigh) == 0)) {
            std::memcpy(w, p, 8);
            p += 8;
            w += 8;
        }
        if (p == end)
            break;
        const Floor::Entry &e = f.to[*p++];
        std::memcpy(w, &e, 4);
        w += e.len;
    }
    *w = '\0';
    return w;
}

void BM_FloorTableWalk(benchmark::State &state) {
    const Floor &f = floor_tables();
    for (auto _ : state)
        benchmark::DoNotOptimize(table_walk(f, g_out));
}

const std::string &text_utf8() {
    static const std::string t = [] {
        std::string s(4096, '\0');
        s.resize(
            static_cast<size_t>(VLIBCUnicodeStrCPToUTF8(kCp1252, text().c_str(), s.data(), 4096)));
        return s;
    }();
    return t;
}

void BM_StrUTF8ToCP(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VLIBCUnicodeStrUTF8ToCP(kCp1252, text_utf8().c_str(), g_out, sizeof g_out));
}

// The UTF-8 text back to cp1252 in w; returns the end of the result.
char *reverse_walk(const Floor &f, char *w) {
    const auto *s = reinterpret_cast<const unsigned char *>(text_utf8().data());
    const auto len = static_cast<int32_t>(text_utf8().size());
    int32_t i = 0;
    while (i < len) {
        std::uint64_t word;
        while (len - i >= 8 && (std::memcpy(&word, s + i, 8), (word & kHigh) == 0)) {
            std::memcpy(w, s + i, 8);
            i += 8;
            w += 8;
        }
        if (i == len)
            break;
        UChar32 c;
        U8_NEXT(s, i, len, c);
        *w++ = c >= 0 && c <= 0xFFFF ? static_cast<char>(f.from[c]) : '?';
    }
    *w = '\0';
    return w;
}

void BM_FloorReverseWalk(benchmark::State &state) {
    const Floor &f = floor_tables();
    for (auto _ : state)
        benchmark::DoNotOptimize(reverse_walk(f, g_out));
}

void BM_Iconv(benchmark::State &state) {
    static iconv_t cd = iconv_open("UTF-8", "CP1252");
    for (auto _ : state) {
        char *in = const_cast<char *>(text().c_str());
        size_t in_left = text().size();
        char *out = g_out;
        size_t out_left = sizeof g_out - 1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &in, &in_left, &out, &out_left);
        *out = '\0';
        benchmark::DoNotOptimize(out);
    }
}

const UChar kLabel[] = u"Fran\u00E7oises-\u65E5\u672C\u8A9E-cr\u00E8me"; // 20 units
UChar g_coded[128];

void BM_PunycodeEncode(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(VLIBCUnicodeStrUTF16ToPunycode(kLabel, g_coded, 128));
}

void BM_PunycodeDecode(benchmark::State &state) {
    static UChar coded[128];
    VLIBCUnicodeStrUTF16ToPunycode(kLabel, coded, 128);
    for (auto _ : state)
        benchmark::DoNotOptimize(VLIBCUnicodeStrPunycodeToUtf16(coded, g_coded, 128));
}

BENCHMARK(BM_StrCPToUTF8)->Repetitions(5);
BENCHMARK(BM_FloorTableWalk)->Repetitions(5);
BENCHMARK(BM_FloorIcuTwoStep)->Repetitions(5);
BENCHMARK(BM_StrUTF8ToCP)->Repetitions(5);
BENCHMARK(BM_FloorReverseWalk)->Repetitions(5);
BENCHMARK(BM_Iconv)->Repetitions(5);
BENCHMARK(BM_PunycodeEncode)->Repetitions(5);
BENCHMARK(BM_PunycodeDecode)->Repetitions(5);

// The three conversions must agree, and the label must come back, before
// their speed means anything.
bool verify() {
    char ours[4096], icu[4096], glibc[4096];
    const int n = VLIBCUnicodeStrCPToUTF8(kCp1252, text().c_str(), ours, sizeof ours);
    UErrorCode st = U_ZERO_ERROR;
    UChar utf16[2048];
    const int32_t m = ucnv_toUChars(icu_cp1252(), utf16, 2048, text().c_str(), -1, &st);
    u_strToUTF8(icu, sizeof icu, nullptr, utf16, m, &st);
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    char *in = const_cast<char *>(text().c_str()), *out = glibc;
    size_t in_left = text().size(), out_left = sizeof glibc - 1;
    iconv(cd, &in, &in_left, &out, &out_left);
    *out = '\0';
    iconv_close(cd);
    UChar coded[128], back[128];
    const int k = VLIBCUnicodeStrUTF16ToPunycode(kLabel, coded, 128);
    const int j = VLIBCUnicodeStrPunycodeToUtf16(coded, back, 128);
    char walked[4096], back_walked[4096], back_ours[4096];
    table_walk(floor_tables(), walked);
    reverse_walk(floor_tables(), back_walked);
    VLIBCUnicodeStrUTF8ToCP(kCp1252, text_utf8().c_str(), back_ours, sizeof back_ours);
    const bool ok = n > 1024 && U_SUCCESS(st) && !std::strcmp(ours, icu) &&
                    !std::strcmp(ours, glibc) && !std::strcmp(ours, walked) &&
                    text() == back_walked && text() == back_ours && k > 0 && j == 20 &&
                    !u_strcmp(back, kLabel);
    if (!ok)
        std::fprintf(stderr, "verification failed: %d bytes, %s, punycode %d %d\n", n,
                     u_errorName(st), k, j);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (!verify())
        return 1;
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"BM_StrCPToUTF8", "BM_FloorTableWalk"},
                           {"BM_StrUTF8ToCP", "BM_FloorReverseWalk"},
                           {"BM_StrCPToUTF8", "BM_FloorIcuTwoStep"},
                           {"BM_StrCPToUTF8", "BM_Iconv"},
                           {"BM_Iconv", "BM_FloorIcuTwoStep"}});
    benchmark::Shutdown();
    return 0;
}
