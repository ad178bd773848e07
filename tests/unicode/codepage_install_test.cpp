// Where the library finds the converter tables made at build time: in the
// directory they are installed in, or in $VEXOCORE_CNV_DIR.  Runs in the
// sandbox, whose throwaway root lets the test install the tables itself.
#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include "support/test_support.hpp"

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

TEST(CodepageInstalled, EnvironmentNamesAnotherDirectory) {
    vexotest::TempDir empty;
    ::setenv("VEXOCORE_CNV_DIR", empty.path().c_str(), 1);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCUnicodeIOpenConvertor(kMacKorean), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    ::setenv("VEXOCORE_CNV_DIR", VEXO_CNV_BUILD_DIR, 1);
    EXPECT_NE(VLIBCUnicodeIOpenConvertor(kMacKorean), nullptr);
    // Built-in tables do not depend on it.
    ::setenv("VEXOCORE_CNV_DIR", empty.path().c_str(), 1);
    EXPECT_NE(VLIBCUnicodeIOpenConvertor(15), nullptr);
}

} // namespace
