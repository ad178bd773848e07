#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/test_support.hpp"

#include <string>

namespace {

struct ReadCase {
    const char *id;
    std::string file;
    const char *key;
    int flags;
    int result;
    const char *value; // expected buffer content when result > 0
    int code;          // expected error code (0: left unchanged)
};

class KvRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(KvRead, ValueAndResult) {
    const ReadCase &c = GetParam();
    vexotest::TempDir dir;
    std::string path = dir.file("f.conf");
    vexotest::write_file(path, c.file);
    char buf[64] = "untouched";
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), c.key, buf, sizeof buf, c.flags), c.result);
    EXPECT_EQ(VLIBCErrGet(), c.code);
    EXPECT_STREQ(buf, c.result > 0 ? c.value : "untouched");
    if (c.code)
        EXPECT_STREQ(VLIBCErrorGetFile(), "file_get_key_value");
}

const ReadCase kReadCases[] = {
    {"quoted", "key=\"value\"\n", "key", 0, 6, "value", 0},
    {"spaces", "key = value \n", "key", 0, 6, "value", 0},
    {"eq_in_value", "key=\"a=b\"\n", "key", 0, 4, "a=b", 0},
    {"quoted_key", "\"key\"=v\n", "key", 0, 2, "v", 0},
    {"leading_eq", "==key=v\n", "key", 0, 2, "v", 0},
    {"no_value", "key=\n", "key", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"no_eq", "key\n", "key", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"empty_quotes", "key=\"\"\n", "key", 0, 1, "", 0},
    {"blanks_only", "key=   \n", "key", 0, 1, "", 0},
    {"hash_comment", "#key=1\n", "#key", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"semicolon_comment", ";key=1\n", ";key", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"blank_before_hash", " #key=1\n", "#key", 0, 2, "1", 0},
    {"case_matters", "Key=1\n", "key", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"first_wins", "a=1\na=2\n", "a", 0, 2, "1", 0},
    {"last_wins", "a=1\na=2\n", "a", 1, 2, "2", 0},
    {"no_final_lf", "x=1\nkey=last", "key", 0, 5, "last", 0},
    {"crlf", "key=\"v\"\r\nb=2\r\n", "key", 0, 2, "v", 0},
    {"bom_is_key_text", "\xEF\xBB\xBFkey=1\n", "key", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"nul_ends_line", std::string("key=ab\0cd\n", 10), "key", 0, 3, "ab", 0},
    {"quotes_inside_stay", "key=a\"b\"c\n", "key", 0, 6, "a\"b\"c", 0},
    {"first_key_line_without_value_stops", "a=\na=2\n", "a", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
};

INSTANTIATE_TEST_SUITE_P(Cases, KvRead, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.id); });

TEST(KvReadBuffer, FitsExactlyFailsOneShortAndSizeQuery) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    vexotest::write_file(path, "a=\"1234\"\nb=\"12345\"\n");
    char buf[5];
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "a", buf, 5, 0), 5);
    EXPECT_STREQ(buf, "1234");
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "b", buf, 5, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    EXPECT_STREQ(buf, "1234");
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "b", nullptr, 0, 0), 6);
    EXPECT_EQ(VLIBCErrGet(), 0);
}

TEST(KvReadErrors, BadArgumentsAndMissingFile) {
    char buf[8];
    const struct {
        const char *file, *key;
        char *buf;
        int size, flags, code;
    } cases[] = {
        {nullptr, "k", buf, 8, 0, ERR_BAD_PARAMETERS},
        {"/etc/hostname", nullptr, buf, 8, 0, ERR_BAD_PARAMETERS},
        {"/etc/hostname", "k", buf, 8, -1, ERR_BAD_PARAMETERS},
        {"/etc/hostname", "k", nullptr, 8, 0, ERR_BAD_PARAMETERS},
        {"/nonexistent/file", "k", buf, 8, 0, ERR_OPEN_FAILED},
    };
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCFileGetKeyValue(c.file, c.key, c.buf, c.size, c.flags), -1);
        EXPECT_EQ(VLIBCErrGet(), c.code);
    }
}

TEST(KvReadLongLines, LinesLongerThanAnyBuffer) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    std::string big(100000, 'x');
    vexotest::write_file(path, "pad=" + big + "\nkey=" + big + "\nend=1");
    std::string value(big.size() + 1, '\0');
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "key", value.data(), value.size(), 0),
              static_cast<int>(big.size()) + 1);
    EXPECT_EQ(value.c_str(), big);
    char small[4];
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "end", small, sizeof small, 0), 2);
    EXPECT_STREQ(small, "1");
}

TEST(LineKeyMatch, CutsTheLineAndCompares) {
    char line[] = " \"k\" = v\n";
    EXPECT_EQ(VLIBCILineKeyMatch(line, "k"), 1);
    EXPECT_STREQ(line, " \"k\" "); // the '=' ending the key became a NUL
    char comment[] = "#k=1";
    EXPECT_EQ(VLIBCILineKeyMatch(comment, "#k"), 0);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCILineKeyMatch(nullptr, "k"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(CheckKeyValue, Answers) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    vexotest::write_file(path, "k=\"yes\"\n");
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), "k", "YES", 7), 1);
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), "k", "no", 7), 0);
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), "missing", "YES", 7), 7);
    EXPECT_EQ(VLIBCFileCheckKeyValue(dir.file("none").c_str(), "k", "YES", 7), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), nullptr, "YES", 7), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(FileExist, RegularFilesOnly) {
    vexotest::TempDir dir;
    std::string f = dir.file("f");
    vexotest::write_file(f, "");
    ASSERT_EQ(symlink(f.c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("none").c_str(), dir.file("dangling").c_str()), 0);
    EXPECT_EQ(VLIBCFileExist(f.c_str()), 1);
    EXPECT_EQ(VLIBCFileExist(dir.file("link").c_str()), 1);
    EXPECT_EQ(VLIBCFileExist(dir.file("dangling").c_str()), 0);
    EXPECT_EQ(VLIBCFileExist(dir.path().c_str()), 0);
    EXPECT_EQ(VLIBCFileExist(nullptr), 0);
}

TEST(KvReadErrorState, SuccessLeavesStateUnchanged) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    vexotest::write_file(path, "k=v\n");
    VLIBCErrSetEx(0x0700, "somewhere", 3);
    char buf[8];
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "k", buf, sizeof buf, 0), 2);
    EXPECT_EQ(VLIBCErrGet(), 0x0700);
    EXPECT_STREQ(VLIBCErrorGetFile(), "somewhere");
    EXPECT_EQ(VLIBCErrorGetLine(), 3);
}

} // namespace
