// Where the library finds the converter tables made at build time: in the
// directory they are installed in, beside the library installed into
// another prefix, or in $VEXOCORE_CNV_DIR; and how a missing one is
// reported.  Runs in the sandbox, whose throwaway root lets the test install
// the tables itself.
#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include "support/test_support.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kMacJapanese = 26, kMacKorean = 28;

std::string mac_japanese_day() {
    char out[8];
    return VLIBCUnicodeStrCPToUTF8(kMacJapanese, "\x93\xFA", out, sizeof out) == 3 ? out : "";
}

TEST(CodepageInstalled, TablesAreFoundWhereTheyAreInstalled) {
    ::unsetenv("VEXOCORE_CNV_DIR");
    const fs::path installed = VEXO_CNV_INSTALL_DIR;
    if (!fs::exists(installed / "vexo_mac_japanese.cnv")) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeIOpenConvertor(kMacJapanese), nullptr);
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
        EXPECT_EQ(mac_japanese_day(), "");
    }
    fs::create_directories(installed);
    for (const auto &entry : fs::directory_iterator(VEXO_CNV_BUILD_DIR))
        if (entry.path().extension() == ".cnv")
            fs::copy_file(entry.path(), installed / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    // The slot that failed is tried again.
    EXPECT_NE(VLIBCUnicodeIOpenConvertor(kMacJapanese), nullptr);
    EXPECT_EQ(mac_japanese_day(), "\xE6\x97\xA5");
}

std::string table_of(int cp) {
    const int n = VLIBCUnicodeConvertorTable(cp, nullptr, 0);
    if (n < 0)
        return "<error>";
    std::string text(static_cast<size_t>(n) + 1, 'x');
    EXPECT_EQ(VLIBCUnicodeConvertorTable(cp, text.data(), n + 1), n);
    text.resize(static_cast<size_t>(n));
    return text;
}

TEST(CodepageInstalled, EnvironmentNamesAnotherDirectory) {
    vexotest::TempDir empty;
    ::setenv("VEXOCORE_CNV_DIR", empty.path().c_str(), 1);
    VLIBCErrSet(0);
    const std::string log = vexotest::capture_syslog(
        [] { EXPECT_EQ(VLIBCUnicodeIOpenConvertor(kMacKorean), nullptr); });
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_THAT(log, ::testing::HasSubstr("cannot open converter table vexo_mac_korean.cnv "
                                          "(looked for in " +
                                          empty.path() + ")"));
    EXPECT_EQ(table_of(kMacKorean), "vexo_mac_korean.cnv (looked for in " + empty.path() + ")");
    ::setenv("VEXOCORE_CNV_DIR", VEXO_CNV_BUILD_DIR, 1);
    EXPECT_NE(VLIBCUnicodeIOpenConvertor(kMacKorean), nullptr);
    // Built-in tables do not depend on it.
    ::setenv("VEXOCORE_CNV_DIR", empty.path().c_str(), 1);
    EXPECT_NE(VLIBCUnicodeIOpenConvertor(15), nullptr);
}

// Without the variable: the compiled-in directory, then vexocore/cnv
// beside the library's own file.
TEST(CodepageInstalled, TableReportNamesEveryDirectoryTried) {
    ::unsetenv("VEXOCORE_CNV_DIR");
    const std::string dirs =
        "(looked for in " VEXO_CNV_INSTALL_DIR " and " VEXO_LIB_DIR "/vexocore/cnv)";
    EXPECT_EQ(table_of(kMacJapanese), "vexo_mac_japanese.cnv " + dirs);
    EXPECT_EQ(table_of(2), "vexo_win_english.cnv " + dirs);
    // ICU's own data.
    EXPECT_EQ(table_of(15), "");
    EXPECT_EQ(table_of(0), "");
    // The destination rule: too small leaves it empty, the length whole.
    char small[8] = "xxxxxxx";
    EXPECT_EQ(VLIBCUnicodeConvertorTable(kMacJapanese, small, sizeof small),
              static_cast<int>(table_of(kMacJapanese).size()));
    EXPECT_STREQ(small, "");
    for (auto [cp, dest, size] : {std::tuple<int, char *, int>{36, small, 8},
                                  {-1, small, 8},
                                  {26, small, -1},
                                  {26, nullptr, 8}}) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeConvertorTable(cp, dest, size), -1) << cp << " " << size;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
}

// The tool of an install into a scratch prefix uses that prefix's tables,
// and names the one it misses and where it looked.
TEST(CodepageInstalled, ScratchPrefixFindsItsOwnTables) {
    if (fs::exists(fs::path(VEXO_CNV_INSTALL_DIR) / "vexo_mac_japanese.cnv"))
        GTEST_SKIP() << VEXO_CNV_INSTALL_DIR " holds the tables already";
    vexotest::TempDir scratch;
    const std::string prefix = scratch.file("prefix");
    ASSERT_EQ(vexotest::run_shell(VEXO_CMAKE " --install " VEXO_BUILD_DIR " --prefix " + prefix +
                                  " >/dev/null 2>&1"),
              0);
    const std::string tool = std::string("env -u VEXOCORE_CNV_DIR -u LD_LIBRARY_PATH ") +
                             (vexotest::emulator() ? vexotest::emulator() : "") + " " + prefix +
                             "/bin/vexocore iconv ";
    const struct {
        const char *input; // printf's octal escapes
        const char *options;
        const char *output;
    } cases[] = {
        {"\\223\\372", "--from 26", "\xE6\x97\xA5"}, // Mac Japanese
        {"\\202", "--from 2", "\xC3\xA9"},           // OEM 437
        {"\\346\\227\\245", "--to 9", "\x93\xFA"},   // Windows Japanese
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(vexotest::run_shell(std::string("printf '") + c.input + "' | " + tool + c.options,
                                      &out),
                  0)
            << c.options;
        EXPECT_EQ(out, c.output) << c.options;
    }
    const fs::path tables = fs::path(prefix) / VEXO_INSTALL_LIBDIR / "vexocore/cnv";
    ASSERT_TRUE(fs::remove(tables / "vexo_mac_japanese.cnv"));
    std::string out;
    EXPECT_EQ(vexotest::run_shell("printf 'a' | " + tool + "--from 26 2>&1", &out), 2);
    EXPECT_THAT(out, ::testing::HasSubstr(
                         "vexocore: iconv: code page 26: cannot open the converter table "
                         "vexo_mac_japanese.cnv (looked for in " VEXO_CNV_INSTALL_DIR " and "));
    EXPECT_THAT(out, ::testing::HasSubstr("/vexocore/cnv)"));
    EXPECT_THAT(out, ::testing::HasSubstr("(ERR_OPEN_FAILED)"));
}

} // namespace
