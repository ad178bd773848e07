/*
 * Pins down how a key=value file is read: which lines count as key lines, how a value is trimmed
 * and unquoted, and what result, buffer content and error state the caller gets. Most tests write
 * a small file into a temporary directory, clear the library's error state, call one function and
 * then look at both the return value and the error, since the two carry separate information.
 * VLIBCFileGetKeyValue returns the value's length plus one for the NUL, so 1 means an empty value
 * and 0 means none was found. Further tests hold the reader against VLIBCILineKeyMatch, which
 * judges a single line, and cover the key check and file existence calls.
 */
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/test_support.hpp"

#include <climits>
#include <cstring>
#include <string>

namespace {

// One file, one lookup and its expected outcome. The content is a std::string so that a case can
// hold NUL bytes; such cases must pass the length explicitly, because construction from a plain
// literal stops at the first NUL.
struct ReadCase {
    const char *id;
    std::string file;
    // The key is compared as given, with no trimming or unquoting of its own: "k " does not match
    // the line "k =1", whose key is cut to "k".
    const char *key;
    // 0 takes the first key line, 1 the last one that has a value.
    int flags;
    // Length of the value plus one for the NUL: "value" gives 6, an empty value gives 1, and 0
    // goes with ERR_KEY_NOT_FOUND.
    int result;
    const char *value; // expected buffer content when result > 0
    int code;          // expected error code (0: left unchanged)
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << c.id;
}

class KvRead : public ::testing::TestWithParam<ReadCase> {};

// Runs one table row. The error state is cleared just before the call, so a code of 0 in the row
// proves that the call set no error.
TEST_P(KvRead, ValueAndResult) {
    const ReadCase &c = GetParam();
    vexotest::TempDir dir;
    std::string path = dir.file("f.conf");
    vexotest::write_file(path, c.file);
    // The marker text shows that a lookup that finds nothing leaves the caller's buffer alone,
    // rather than storing an empty string in it.
    char buf[64] = "untouched";
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), c.key, buf, sizeof buf, c.flags), c.result);
    EXPECT_EQ(VLIBCErrGet(), c.code);
    EXPECT_STREQ(buf, c.result > 0 ? c.value : "untouched");
    // The recorded place is checked only for rows that expect an error, because a successful read
    // does not set it.
    if (c.code) {
        EXPECT_STREQ(VLIBCErrorGetFile(), "file_get_key_value");
    }
}

// Rows differ in small ways that matter. With flags 0 the first key line settles the answer even
// if it has no value, so "a=\na=2" gives 0; with flags 1 lines without a value are passed over, so
// "a=1\na=\na=22\na" gives "22". Only a missing value counts as not found: "key=" gives 0, while
// "key=\"\"" and "key=   " give 1 and an empty string. A comment sign counts only as the first
// byte of a line, so " #key=1" is a key line for "#key".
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
    {"cr_is_a_blank_value", "key=\r\n", "key", 0, 1, "", 0},
    {"eq_runs_belong_to_value", "key==v=\n", "key", 0, 4, "=v=", 0},
    {"one_pair_of_value_quotes", "key=\"\"v\"\"\n", "key", 0, 4, "\"v\"", 0},
    {"blanks_inside_value", "key=\ta b\t\n", "key", 0, 4, "a b", 0},
    {"blank_and_quoted_key", " \t\"key\" \t= v\n", "key", 0, 2, "v", 0},
    {"blanks_inside_quoted_key", "\" key \"=v\n", " key ", 0, 2, "v", 0},
    {"lone_quote_is_key_text", "\"key=v\n", "\"key", 0, 2, "v", 0},
    {"key_with_trailing_blank_never_matches", "k =1\n", "k ", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"key_with_eq_never_matches", "a=b=c\n", "a=b", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"longer_key_is_another_key", "keys=1\nkey_a=2\nkey=3\n", "key", 0, 2, "3", 0},
    {"comment_then_key", "#key=1\n;key=2\nkey=3\n", "key", 0, 2, "3", 0},
    {"empty_key_is_a_blank_piece", "a=1\n=x\n \t=v\n", "", 0, 2, "v", 0},
    {"empty_file", "", "key", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"only_lfs", "\n\n\n", "key", 0, 0, nullptr, ERR_KEY_NOT_FOUND},
    {"bom_belongs_to_the_key", "\xEF\xBB\xBFkey=1\n", "\xEF\xBB\xBFkey", 0, 2, "1", 0},
    {"bom_before_a_comment", "\xEF\xBB\xBF#c\nkey=1\n", "key", 0, 2, "1", 0},
    {"nul_before_eq_leaves_no_value", std::string("key\0=1\nkey=2\n", 13), "key", 0, 0, nullptr,
     ERR_KEY_NOT_FOUND},
    {"nul_first_byte_is_an_empty_line", std::string("\0key=1\nkey=2\n", 13), "key", 0, 2, "2", 0},
    {"nul_in_a_comment", std::string("#\0\nkey=2\n", 9), "key", 0, 2, "2", 0},
    {"last_wins_across_crlf_and_no_final_lf", "a=1\r\na=2", "a", 1, 2, "2", 0},
    {"last_wins_over_a_line_without_value", "a=1\na=\na=22\na\n", "a", 1, 3, "22", 0},
    {"last_wins_after_a_first_line_without_value", "a\na=22\n", "a", 1, 3, "22", 0},
};

// The id becomes part of the test name, so ids must be unique and made of letters, digits and
// underscores, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Cases, KvRead, ::testing::ValuesIn(kReadCases),
                         [](const auto &param_info) { return std::string(param_info.param.id); });

// The size passed in counts the NUL: "1234" needs 5 bytes and just fits, "12345" needs 6 and
// fails.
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
    // The failed call wrote nothing, not even a shortened value: the text from the lookup of "a"
    // is still there.
    EXPECT_STREQ(buf, "1234");
    VLIBCErrSet(0);
    // A null buffer with size 0 asks for the size needed, here 5 + 1, and is no error.
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "b", nullptr, 0, 0), 6);
    EXPECT_EQ(VLIBCErrGet(), 0);
}

// Each bad call must return -1, set its own code and leave both buffer and file untouched. A null
// buffer is accepted only with size 0, so sizes 8 and -1 are bad parameters there, while a real
// buffer of size 0 or -1 is merely too small.
TEST(KvReadErrors, BadArgumentsAndUnreadableFiles) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    vexotest::write_file(path, "k=value\n");
    const char *file = path.c_str();
    const std::string folder = dir.path();
    char buf[8];
    const struct {
        const char *file, *key;
        char *buf;
        int size, flags, result, code;
    } cases[] = {
        {nullptr, "k", buf, 8, 0, -1, ERR_BAD_PARAMETERS},
        {file, nullptr, buf, 8, 0, -1, ERR_BAD_PARAMETERS},
        {file, "k", buf, 8, -1, -1, ERR_BAD_PARAMETERS},
        {file, "k", buf, 8, INT_MIN, -1, ERR_BAD_PARAMETERS},
        {file, "k", nullptr, 8, 0, -1, ERR_BAD_PARAMETERS},
        {file, "k", nullptr, -1, 0, -1, ERR_BAD_PARAMETERS},
        {file, "k", buf, 5, 0, -1, ERR_NOT_ENOUGH_MEMORY}, // one byte short
        {file, "k", buf, 0, 0, -1, ERR_NOT_ENOUGH_MEMORY},
        {file, "k", buf, -1, 0, -1, ERR_NOT_ENOUGH_MEMORY},
        {"/nonexistent/file", "k", buf, 8, 0, -1, ERR_OPEN_FAILED},
        {"", "k", buf, 8, 0, -1, ERR_OPEN_FAILED},
        // A directory is no file to read (errno EISDIR).
        {folder.c_str(), "k", buf, 8, 0, -1, ERR_OPEN_FAILED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(null)") + " size " + std::to_string(c.size) +
                     " flags " + std::to_string(c.flags));
        // The rows share this one buffer, so it is refilled each time. It holds no NUL afterwards,
        // which is why the check below compares by length and not as a C string.
        std::memset(buf, '#', sizeof buf);
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCFileGetKeyValue(c.file, c.key, c.buf, c.size, c.flags), c.result);
        EXPECT_EQ(VLIBCErrGet(), c.code);
        EXPECT_STREQ(VLIBCErrorGetFile(), "file_get_key_value");
        EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '#'));
    }
    EXPECT_EQ(vexotest::read_file(path), "k=value\n");
}

// Only the value finally chosen has to fit. "toolong" needs 8 bytes and the buffer has 4, but it
// does no harm when a later "ok" replaces it; in the second file it is the last line with a value,
// so the call fails.
TEST(KvReadBuffer, LastWinsDecidesTheSizeTest) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    char buf[4];
    vexotest::write_file(path, "a=toolong\na=ok\n");
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "a", buf, sizeof buf, 1), 3);
    EXPECT_STREQ(buf, "ok");
    vexotest::write_file(path, "a=ok\na=toolong\na=\n");
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "a", buf, sizeof buf, 1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    // The trailing "a=" has no value and is skipped, so the size reported is that of "toolong", 7
    // + 1.
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "a", nullptr, 0, 1), 8);
}

// Key lines that straddle the ends of the blocks the file is read in, and
// key text split across them in lines that are not key lines.
TEST(KvReadBlocks, KeyLinesAtEveryOffsetAroundBlockEnds) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    for (std::size_t block : {4096u, 16384u, 65536u}) {
        // The x's and the newline after them take exactly pad bytes, so the line "xkey_name=no"
        // starts at offset pad and moves past the block end one byte at a time.
        for (std::size_t pad = block - 24; pad < block + 4; ++pad) {
            SCOPED_TRACE("padding " + std::to_string(pad));
            std::string text(pad - 1, 'x');
            // Two decoys contain "key_name=" without being key lines. A reader that matched in the
            // middle of a line or inside a comment would return 3 for "no" instead of 6 for
            // "found".
            text += "\nxkey_name=no\n#key_name=no\nkey_name=\"found\"\nkey_name=2\n";
            vexotest::write_file(path, text);
            char buf[8] = "";
            ASSERT_EQ(VLIBCFileGetKeyValue(path.c_str(), "key_name", buf, sizeof buf, 0), 6);
            EXPECT_STREQ(buf, "found");
            ASSERT_EQ(VLIBCFileGetKeyValue(path.c_str(), "key_name", buf, sizeof buf, 1), 2);
            EXPECT_STREQ(buf, "2");
        }
    }
}

TEST(KvReadLongLines, LinesLongerThanAnyBuffer) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    std::string big(100000, 'x');
    // The second long line has "key=" near its end, 100,004 bytes in. It must still be taken as
    // part of the value of "pad", however many reads ago that line began.
    vexotest::write_file(path, "#key=" + big + "\npad=" + big + "key=\nkey=" + big + "\nend=1");
    std::string value(big.size() + 1, '\0');
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "key", value.data(), value.size(), 0),
              static_cast<int>(big.size()) + 1);
    // value also counts the NUL in its size, so comparing it directly with big would fail; c_str()
    // stops at the NUL.
    EXPECT_EQ(value.c_str(), big);
    char small[4];
    // Finding "end" means passing three long lines, and its own line has no final newline.
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "end", small, sizeof small, 0), 2);
    EXPECT_STREQ(small, "1");
}

TEST(LineKeyMatch, CutsTheLineAndCompares) {
    char line[] = " \"k\" = v\n";
    EXPECT_EQ(VLIBCILineKeyMatch(line, "k"), 1);
    EXPECT_STREQ(line, " \"k\" "); // the '=' ending the key became a NUL
    char comment[] = "#k=1";
    EXPECT_EQ(VLIBCILineKeyMatch(comment, "#k"), 0);
    // A comment line is turned down before anything is cut, so the text stays whole.
    EXPECT_STREQ(comment, "#k=1");
    // 0 is also the ordinary answer for no match, so only the error code tells a null argument
    // apart.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCILineKeyMatch(nullptr, "k"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_line_key_match");
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCILineKeyMatch(line, nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// The reader finds key lines its own way; it must pick exactly the lines
// that the key test picks.  A sentinel key line after the line under test
// tells whether the reader stopped at it.
TEST(LineKeyMatch, ReaderAgreesWithTheKeyTest) {
    // match is the answer of the key test alone. It ignores whether there is a value, so a bare
    // "k" matches.
    const struct {
        std::string line;
        const char *key;
        int match;
    } cases[] = {
        {"k=1", "k", 1},
        {" k =1", "k", 1},
        {"\"k\"=1", "k", 1},
        {"\"k=1", "k", 0},
        {"\"k=1", "\"k", 1},
        {"k\"=1", "k\"", 1},
        {"==k==1", "k", 1},
        {"=", "k", 0},
        {"k", "k", 1},
        {"k\r", "k", 1},
        {"#k=1", "#k", 0},
        {";k=1", ";k", 0},
        {" #k=1", "#k", 1},
        {"K=1", "k", 0},
        {"kk=1", "k", 0},
        {"k k=1", "k", 0},
        {"a=k", "k", 0},
        {"k =1", "k ", 0},
        {"\" k \"=1", " k ", 1},
        {"\"\"k\"\"=1", "\"k\"", 1},
        {"\vk=1", "k", 0},
        {"\xEF\xBB\xBFk=1", "k", 0},
        {"\xEF\xBB\xBFk=1", "\xEF\xBB\xBFk", 1},
        {std::string("k\0=1", 4), "k", 1},
        {std::string("x\0k=1", 5), "k", 0},
    };
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    for (const auto &c : cases) {
        SCOPED_TRACE("line '" + c.line + "' key '" + c.key + "'");
        // The key test writes a NUL into the line it is given, so it gets a copy and the file is
        // written from the intact text.
        std::string copy = c.line + "\n";
        EXPECT_EQ(VLIBCILineKeyMatch(copy.data(), c.key), c.match);
        // The sentinel's key is put in quotes so that it matches whatever the key holds: one outer
        // pair is stripped, blanks inside are kept, and a leading '#' is no longer the first byte
        // of the line.
        vexotest::write_file(path, c.line + "\n\"" + c.key + "\"=sentinel\n");
        char buf[16] = "";
        int r = VLIBCFileGetKeyValue(path.c_str(), c.key, buf, sizeof buf, 0);
        // "sentinel" gives 8 + 1 = 9 and must be reached exactly when the line under test is no
        // key line. For the bare "k" the reader stops there and returns 0, which also counts as
        // agreement.
        EXPECT_EQ(r == 9 && std::string(buf) == "sentinel", !c.match) << "result " << r;
    }
}

// The comparison ignores case: "yes" equals "YES". The last argument is returned only when the key
// is missing; a file that cannot be opened or a null argument gives 0 and an error code instead.
TEST(CheckKeyValue, Answers) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    vexotest::write_file(path, "k=\"yes\"\n");
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), "k", "YES", 7), 1);
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), "k", "no", 7), 0);
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), "missing", "YES", 7), 7);
    EXPECT_EQ(VLIBCFileCheckKeyValue(dir.file("none").c_str(), "k", "YES", 7), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    const char *p = path.c_str();
    const struct {
        const char *file, *key, *expected;
    } bad[] = {{nullptr, "k", "YES"}, {p, nullptr, "YES"}, {p, "k", nullptr}};
    for (const auto &b : bad) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCFileCheckKeyValue(b.file, b.key, b.expected, 7), 0);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), "file_check_key_value");
    }
}

// 511 bytes and the NUL make 512. One byte more gives 0, as a different value would, even though
// the expected text is identical; only the error code shows why.
TEST(CheckKeyValue, ValuesUpTo511BytesFit) {
    vexotest::TempDir dir;
    std::string path = dir.file("f");
    std::string fits(511, 'y'), too_long(512, 'y');
    vexotest::write_file(path, "a=" + fits + "\nb=" + too_long + "\n");
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), "a", fits.c_str(), 7), 1);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), "b", too_long.c_str(), 7), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
}

// Links are followed, so the answer depends on what they lead to: a link to a file counts, a
// dangling one does not. An empty file exists, a directory does not count, and null gives 0.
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

// An error recorded earlier must survive a successful read in all its parts: code, place and line.
// A caller therefore cannot take a nonzero code after the call as a sign of failure without
// checking the result.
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
