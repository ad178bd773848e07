/*
 * Tests the calls that set, remove and append key=value lines in a text file, by comparing the
 * file's exact bytes before and after. Tests build their files in a TempDir of their own, so they
 * share no files, but the library's error state outlives a call and is seeded or read around the
 * calls. Set and remove are also checked for leftover files and changed inodes, which tells
 * replacing a file from editing it in place. The last test ties the remover's idea of a key line
 * to the reader's.
 */
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/test_support.hpp"

#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using vexotest::read_file;
using vexotest::TempDir;
using vexotest::write_file;

// Names in dir other than the given one: what a writer left behind.
std::vector<std::string> strays(const TempDir &dir, const std::string &keep) {
    std::vector<std::string> out;
    DIR *d = opendir(dir.path().c_str());
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != keep)
            out.push_back(n);
    }
    closedir(d);
    return out;
}

// An unchanged inode number shows that the path still names the same file; a new file renamed over
// it would bring its own number.
ino_t inode(const std::string &path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

// One run of the setter: the file's bytes before, the arguments, and the exact bytes expected
// after. The contents are std::string because one case holds a NUL byte, which a C string would
// end at.
struct SetCase {
    const char *id;
    std::string before;
    const char *key;
    const char *value;
    // Null selects the plain key=value line. Otherwise it is a printf-style format that takes the
    // key text, then the value, and brings its own LF.
    const char *format;
    std::string after;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SetCase &c, std::ostream *os) {
    *os << c.id;
}

class KvSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(KvSet, RewritesAsExpected) {
    const SetCase &c = GetParam();
    TempDir dir;
    std::string path = dir.file("f.conf");
    write_file(path, c.before);
    // Seeds the error state with a marker, so that a successful call that cleared or overwrote it
    // would show up below.
    VLIBCErrSet(0x1234);
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), c.key, c.value, c.format), 1);
    EXPECT_EQ(read_file(path), c.after);
    EXPECT_EQ(VLIBCErrGet(), 0x1234) << "success changed the error state";
    EXPECT_TRUE(strays(dir, "f.conf").empty());
    // What was written reads back, unless the key text was kept oddly.
    char buf[64];
    // The condition looks only at the format. The literal repeats kQuoted, which is declared
    // further down, so the two must change together or the quoted cases would silently skip the
    // read-back. The reader returns the value's length plus one: "3" gives 2 and the empty value
    // gives 1.
    if (c.format == nullptr || std::string(c.format) == "%s=\"%s\"\n") {
        EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), c.key, buf, sizeof buf, 0),
                  static_cast<int>(std::strlen(c.value)) + 1);
    }
}

const char *const kQuoted = "%s=\"%s\"\n";

// The rules pinned here: the first matching line is rewritten and later ones are dropped, text
// before the '=' survives, and everything after it is replaced, including spaces and a CR. So "  b
// = 2 " set to 9 becomes "  b =9". Without a match the new line goes at the end, after an LF if
// the last line lacks one.
const SetCase kSetCases[] = {
    {"replace", "a=1\nb=2\n", "b", "3", nullptr, "a=1\nb=3\n"},
    {"replace_quoted", "a=1\nb=2\n", "b", "3", kQuoted, "a=1\nb=\"3\"\n"},
    {"key_text_kept", "  b = 2 \n", "b", "9", nullptr, "  b =9\n"},
    {"quoted_key_text_kept", "\"b\"=2\n", "b", "9", nullptr, "\"b\"=9\n"},
    {"duplicates_dropped", "b=1\nx=0\nb=2\n", "b", "9", nullptr, "b=9\nx=0\n"},
    {"append_after_missing_lf", "a=1", "b", "3", nullptr, "a=1\nb=3\n"},
    {"append_to_empty", "", "b", "3", nullptr, "b=3\n"},
    {"comment_kept", "#b=1\n", "b", "3", nullptr, "#b=1\nb=3\n"},
    {"crlf_blank_comment_kept", "a=1\r\n\r\n; c\r\nb=2\r\nz=\"q\"\r\n", "b", "5", nullptr,
     "a=1\r\n\r\n; c\r\nb=5\nz=\"q\"\r\n"},
    {"nul_line_copied_whole", std::string("x=a\0b\nb=1\n", 10), "b", "2", nullptr,
     std::string("x=a\0b\nb=2\n", 10)},
    // Chosen behaviours: a bare key becomes a key line, and a line that
    // starts with '=' keeps the text up to the '=' that ends its key.
    {"bare_key", "b\nc=1\n", "b", "7", nullptr, "b=7\nc=1\n"},
    {"bare_key_crlf", "b \r\n", "b", "7", nullptr, "b =7\n"},
    {"leading_eq", "=b=2\n", "b", "7", nullptr, "=b=7\n"},
    {"empty_value", "b=1\n", "b", "", kQuoted, "b=\"\"\n"},
};

// The ids become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KvSet, ::testing::ValuesIn(kSetCases),
                         [](const auto &param_info) { return std::string(param_info.param.id); });

TEST(KvSetFile, MissingFileIsCreatedWithUmaskMode) {
    TempDir dir;
    std::string path = dir.file("new.conf");
    // A new file asks for mode 0666, and the mask 027 strips group write and all access for
    // others, leaving 0640. The mask belongs to the whole process, so it is put back straight
    // after the call.
    mode_t old = umask(027);
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), "b", "3", nullptr), 1);
    umask(old);
    EXPECT_EQ(read_file(path), "b=3\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(KvSetFile, LongLineAcrossBufferAndBigFile) {
    TempDir dir;
    std::string path = dir.file("big.conf");
    std::string before, after;
    // Value lengths cycle from 0 to 96, so line ends fall at irregular offsets. Only k2500 may
    // change, although keys such as k250 share its beginning.
    for (int i = 0; i < 3000; ++i) {
        std::string line = "k" + std::to_string(i) + "=\"" + std::string(i % 97, 'v') + "\"\n";
        before += line;
        after += i == 2500 ? "k2500=new\n" : line;
    }
    std::string huge = "long=" + std::string(200000, 'x') + "\n";
    before += huge;
    after += huge;
    write_file(path, before);
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), "k2500", "new", nullptr), 1);
    EXPECT_EQ(read_file(path), after);
    // A value longer than any line in the file. Finding "k2=" right after it shows that the next
    // line still follows and that k1 was not confused with k10.
    std::string value(300000, 'y');
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), "k1", value.c_str(), nullptr), 1);
    EXPECT_NE(read_file(path).find("k1=" + value + "\nk2="), std::string::npos);
}

// Lines that merely contain the key (in a value, in a longer key, in a
// comment) are copied as they are, wherever the reads cut the file.
TEST(KvSetFile, KeyTextInOtherLinesAroundReadBoundaries) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    const std::string filler = "x=b b=b bb\n#b=0\nbb=1\n";
    // The offsets sit around 64 KiB and just under 128 KiB. The filler is 21 bytes long: for
    // 65536, 3120 copies give 65520 bytes, then 15 'b's and an LF fill the rest. An offset that
    // leaves 2 when divided by 21 would make that run a single "b", which is itself a key line and
    // would break the expected result.
    for (size_t at : {65530u, 65534u, 65535u, 65536u, 65540u, 131070u}) {
        std::string head;
        while (head.size() + filler.size() < at)
            head += filler;
        head += std::string(at - head.size() - 1, 'b') + "\n"; // ends right at the offset
        std::string tail = "y=b\n" + filler;
        // The second b line must vanish as a duplicate, which is why the later remove counts 1.
        // The final "last=b" has no LF and must not gain one.
        write_file(path, head + "b=1\n" + tail + "b=2\nlast=b");
        EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), "b", "9", nullptr), 1) << at;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two files of 64 KiB or more.
        EXPECT_TRUE(read_file(path) == head + "b=9\n" + tail + "last=b") << at;
        EXPECT_EQ(VLIBCFileRemoveKey(path.c_str(), "b"), 1) << at;
        EXPECT_TRUE(read_file(path) == head + tail + "last=b") << at;
    }
}

TEST(KvSetFile, SymlinkTargetBecomesRegularFileAndDestinationStays) {
    TempDir dir;
    std::string real = dir.file("real.conf"), link = dir.file("link.conf");
    write_file(real, "b=1\n");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    // The new file takes the place of the link itself, so the link's old target keeps its content.
    EXPECT_EQ(VLIBCFileSetKeyValue(link.c_str(), "b", "2", nullptr), 1);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(link), "b=2\n");
    EXPECT_EQ(read_file(real), "b=1\n");
}

TEST(KvSetFile, Failures) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    EXPECT_EQ(VLIBCFileSetKeyValue(nullptr, "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), nullptr, "v", nullptr), -1);
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), "k", nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileSetKeyValue(dir.path().c_str(), "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_set_key_value");
    EXPECT_EQ(VLIBCFileSetKeyValue(dir.file("no/such").c_str(), "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // A path that opens but leaves no room for ".XXXXXX" in the 4096-byte
    // name buffer cannot be replaced.
    std::string deep = dir.path();
    // Descends one directory at a time with short relative names, because the full path comes
    // close to the system's path length limit.
    ASSERT_EQ(chdir(deep.c_str()), 0);
    while (deep.size() < 3800) {
        std::string part(200, 'd');
        ASSERT_EQ(mkdir(part.c_str(), 0700), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);
        deep += "/" + part;
    }
    // Pads the full path to exactly 4090 bytes. That still fits the limit for opening, but the
    // 7-byte suffix makes 4097, before the closing NUL.
    std::string name(4090 - deep.size() - 1, 'f');
    write_file(name, "k=1\n");
    std::string far = deep + "/" + name;
    ASSERT_EQ(far.size(), 4090u);
    EXPECT_EQ(VLIBCFileSetKeyValue(far.c_str(), "k", "2", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(read_file(name), "k=1\n");
    // The working directory is shared by the whole process, so it must leave the nested tree
    // before later tests run.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(KvSetFile, IFileSetKeyValueIsTheSame) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    write_file(path, "a=1\n");
    EXPECT_EQ(VLIBCIFileSetKeyValue(path.c_str(), "a", "2", kQuoted), 1);
    EXPECT_EQ(read_file(path), "a=\"2\"\n");
}

TEST(KvRemove, RemovesEveryKeyLine) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    write_file(path, "b=1\nc=3\n#b=0\n  b  \nb=2");
    VLIBCErrSet(0x1234);
    // The three are "b=1", the bare "  b  " and the unterminated "b=2"; the commented line does
    // not count.
    EXPECT_EQ(VLIBCFileRemoveKey(path.c_str(), "b"), 3);
    EXPECT_EQ(VLIBCErrGet(), 0x1234);
    EXPECT_EQ(read_file(path), "c=3\n#b=0\n");
    EXPECT_TRUE(strays(dir, "f.conf").empty());
}

TEST(KvRemove, MissingKeyLeavesTheSameFile) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    write_file(path, "c=3\n");
    ino_t before = inode(path);
    // A key that isn't there gives 0 rather than -1, yet still sets an error code, and the file is
    // not replaced.
    EXPECT_EQ(VLIBCFileRemoveKey(path.c_str(), "b"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_remove_key");
    EXPECT_EQ(inode(path), before);
    EXPECT_EQ(read_file(path), "c=3\n");
    EXPECT_TRUE(strays(dir, "f.conf").empty());
}

TEST(KvRemove, Failures) {
    TempDir dir;
    EXPECT_EQ(VLIBCFileRemoveKey(nullptr, "k"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // The path is a directory, which alone would give ERR_OPEN_FAILED as below, so this shows that
    // the null key is reported first.
    EXPECT_EQ(VLIBCFileRemoveKey(dir.path().c_str(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    VLIBCErrSet(ERR_KEY_NOT_FOUND);
    // Unlike set and append, remove does not create a missing file.
    EXPECT_EQ(VLIBCFileRemoveKey(dir.file("missing").c_str(), "k"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_remove_key");
    EXPECT_EQ(VLIBCFileRemoveKey(dir.path().c_str(), "k"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

TEST(KvAppend, AppendsInPlaceOrRefuses) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    write_file(path, "a=1");
    // Append must keep this inode, as it extends the existing file instead of replacing it.
    ino_t before = inode(path);
    EXPECT_EQ(VLIBCFileAppendKey(path.c_str(), "b", "2", nullptr), 1);
    // A last line without its LF gets one first, or the new line would run
    // into it.
    EXPECT_EQ(read_file(path), "a=1\nb=2\n");
    EXPECT_EQ(inode(path), before);
    write_file(path, "x=0\n\"b\" = 5\n");
    // The quoted and spaced "b" counts as the same key, so the call returns 0 and leaves the file
    // alone.
    EXPECT_EQ(VLIBCFileAppendKey(path.c_str(), "b", "2", nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_EXISTS);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_append_key");
    EXPECT_EQ(read_file(path), "x=0\n\"b\" = 5\n");
    EXPECT_EQ(VLIBCFileAppendKey(path.c_str(), "c", "3", kQuoted), 1);
    EXPECT_EQ(read_file(path), "x=0\n\"b\" = 5\nc=\"3\"\n");
}

TEST(KvAppend, MissingFileAndFailures) {
    TempDir dir;
    std::string path = dir.file("new.conf");
    EXPECT_EQ(VLIBCFileAppendKey(path.c_str(), "k", "v", nullptr), 1);
    EXPECT_EQ(read_file(path), "k=v\n");
    // For a directory, append reports ERR_BAD_PARAMETERS, where set and remove report
    // ERR_OPEN_FAILED.
    EXPECT_EQ(VLIBCFileAppendKey(dir.path().c_str(), "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileAppendKey(path.c_str(), "k", nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileAppendKey(dir.file("no/such").c_str(), "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

// The writers' key test is the reader's: every line of this table must get
// the same answer from both.
TEST(KvWriteKeyTest, AgreesWithLineKeyMatch) {
    const char *lines[] = {"b=1\n",    " b =1\n", "\"b\"=1\n",    "==b=1\n",     "#b=1\n",
                           ";b=1\n",   " #b=1\n", "B=1\n",        "b\n",         "b",
                           "=\n",      "",        "\"b\n",        "\" b \"=1\n", "b\r\n",
                           "\tb\t=\n", "ba=1\n",  "\"\"b\"\"=1\n"};
    const char *keys[] = {"b", "#b", "\"b", " b ", "B", "", "\"b\""};
    TempDir dir;
    std::string path = dir.file("f.conf");
    for (const char *line : lines) {
        for (const char *key : keys) {
            // The matcher takes a writable buffer, so it gets its own copy and the file is built
            // from the untouched line.
            std::string copy = line;
            int reader = VLIBCILineKeyMatch(copy.data(), key);
            std::string l = line;
            if (!l.empty() && l.back() != '\n')
                l += '\n';
            // No key in the table matches "x=0", so the removal count is 1 or 0 for the tested
            // line alone and can be compared directly with the matcher's answer.
            write_file(path, "x=0\n" + l);
            int removed = VLIBCFileRemoveKey(path.c_str(), key);
            EXPECT_EQ(removed, reader) << "line '" << line << "' key '" << key << "'";
        }
    }
}

} // namespace
