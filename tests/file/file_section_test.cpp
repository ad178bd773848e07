// Section files: header rules, the readers, and the writers.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>

#include "support/test_hash.hpp"
#include "support/test_support.hpp"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using vexotest::read_file;
using vexotest::TempDir;
using vexotest::write_file;
using Pairs = std::map<std::string, std::string>;
using Items = std::vector<std::string>;

using Hash = vexotest::PairHash;

// A missing section gives an empty map without failing the test; only a negative result from the
// reader does.
Pairs section(const std::string &path, const char *name) {
    Hash h;
    EXPECT_GE(VLIBCFileGetSection(path.c_str(), name, &h.h), 0);
    return h.pairs();
}

// The names are collected even when the call fails, since a listing that breaks off keeps what it
// found before; result lets the caller see the failure.
Items sections(const std::string &path, int *result = nullptr) {
    SzList *l = VLIBCSzListAlloc(0);
    int r = VLIBCFileEnumSection(path.c_str(), &l);
    if (result)
        *result = r;
    Items v;
    for (int i = 0; i < l->nItem; ++i)
        v.emplace_back(l->pszItem[i]);
    VLIBCSzListFree(l);
    return v;
}

TEST(FileSectionHeader, Table) {
    // A null name means that none of the four names tried below matches, not that the line is no
    // header: "[a]]" is one, and its name is checked after the loop.
    const struct {
        std::string line;
        int is;
        const char *name; // a section it is the header of, or null
    } cases[] = {
        {"[a]\n", 1, "a"},      {"[a]  \r\n", 1, "a"},  {"[a]\f\v\t\n", 1, "a"},
        {"[]\n", 1, ""},        {"[ a ]\n", 1, " a "},  {"[a]x\n", 0, nullptr},
        {" [a]\n", 0, nullptr}, {"[a\n", 0, nullptr},   {"[\n", 0, nullptr},
        {"]\n", 0, nullptr},    {"[a]]\n", 1, nullptr}, {"[A]\n", 1, "A"},
    };
    for (const auto &c : cases) {
        const int n = static_cast<int>(c.line.size());
        EXPECT_EQ(VLIBCIFileIsSection(c.line.c_str(), n), c.is) << c.line;
        // Trying every name on every line shows that the match is exact: "[ a ]" answers to " a "
        // but not to "a", and "[A]" not to "a".
        for (const char *name : {"a", "", " a ", "A"})
            EXPECT_EQ(VLIBCIFileMatchSection(c.line.c_str(), n, name),
                      c.name && !std::strcmp(c.name, name))
                << c.line << " / " << name;
    }
    // The name runs to the last ']' of the line, so "[a]]" is the header of "a]".
    EXPECT_EQ(VLIBCIFileMatchSection("[a]]\n", 5, "a]"), 1);
    EXPECT_EQ(VLIBCIFileIsSection(nullptr, 3), 0);
    EXPECT_EQ(VLIBCIFileMatchSection(nullptr, 3, "a"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(FileSectionRead, PairsAndNames) {
    TempDir dir;
    std::string path = dir.file("s.conf");
    // The pair above the first header belongs to no section, and the same key in both sections
    // shows that a body ends at the next header. Quotes around a value are taken off.
    write_file(path, "top=0\n[a]\nx = \"1\"\n[b]\nx=2\n");
    EXPECT_EQ(section(path, "a"), (Pairs{{"x", "1"}}));
    EXPECT_EQ(section(path, "b"), (Pairs{{"x", "2"}}));
    EXPECT_EQ(sections(path), (Items{"a", "b"}));

    // "[broken" is no header but still ends the body of a, so z=9 is in no section. The listing
    // gives a repeated name once for each header, while reading it stops after the first.
    write_file(path, "[a]\n#c=1\n\nk=v\n[broken\nz=9\n[ sp ] \n[a]\nq=1\n");
    EXPECT_EQ(section(path, "a"), (Pairs{{"#c", "1"}, {"k", "v"}})); // the first a only
    EXPECT_EQ(sections(path), (Items{"a", " sp ", "a"}));
    EXPECT_EQ(section(path, "broken"), Pairs{});

    // Pairs held before are counted; a missing section sets no code.
    Hash h(Pairs{{"old", "1"}});
    VLIBCErrSet(0);
    // The result is the number of pairs in the hash, not of those just read: 1 for "old" alone,
    // then 3 once "#c" and "k" join it.
    EXPECT_EQ(VLIBCFileGetSection(path.c_str(), "nope", &h.h), 1);
    EXPECT_EQ(VLIBCErrGet(), 0);
    EXPECT_EQ(VLIBCFileGetSection(path.c_str(), "a", &h.h), 3);

    // A byte-order mark hides the first header.
    write_file(path, "\xEF\xBB\xBF[a]\nk=v\n[b]\n");
    // With the mark in front, the first line no longer begins with '[', so only b is listed.
    EXPECT_EQ(sections(path), Items{"b"});
    EXPECT_EQ(section(path, "a"), Pairs{});

    // A header of 1024 bytes or more ends the listing.
    write_file(path, "[a]\n[" + std::string(1097, 'x') + "]\n[c]\n");
    // The long header takes 1097 + 3 = 1100 bytes with its brackets and LF. The call fails there,
    // yet a stays in the list and c is never reached.
    int r = 0;
    EXPECT_EQ(sections(path, &r), Items{"a"});
    EXPECT_EQ(r, -1);
    // 1020 + 3 = 1023 bytes, the longest header line that is still accepted.
    write_file(path, "[" + std::string(1020, 'x') + "]\n");
    EXPECT_EQ(sections(path, &r).size(), 1u);
    EXPECT_EQ(r, 1);

    SzList *l = VLIBCSzListAlloc(0);
    EXPECT_EQ(VLIBCFileEnumSection(dir.file("missing").c_str(), &l), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileEnumSection(nullptr, &l), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    VLIBCSzListFree(l);
    EXPECT_EQ(VLIBCFileGetSection(dir.file("missing").c_str(), "a", &h.h), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

TEST(FileSectionRead, OneValue) {
    TempDir dir;
    std::string path = dir.file("s.conf");
    write_file(path, "[a]\nk=abcdef\n[blank]\n\n");
    char buf[4];
    // The four bytes hold three characters and the terminating NUL; a value cut to fit still
    // counts as success.
    EXPECT_EQ(VLIBCFileGetSectionValue(path.c_str(), "a", "k", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "abc");
    // A section without pairs gives the same code as one that is not there. ERR_KEY_NOT_FOUND
    // comes only from a section that has pairs.
    const struct {
        const char *section, *key;
        int code;
    } fails[] = {{"none", "k", ERR_SECTION_NOT_FOUND},
                 {"blank", "k", ERR_SECTION_NOT_FOUND},
                 {"a", "z", ERR_KEY_NOT_FOUND}};
    for (const auto &f : fails) {
        EXPECT_EQ(VLIBCFileGetSectionValue(path.c_str(), f.section, f.key, buf, sizeof buf), -1);
        EXPECT_EQ(VLIBCErrGet(), f.code) << f.section << " " << f.key;
    }
    // A file that cannot be opened is reported as a missing section here, whereas
    // VLIBCFileGetSection gives ERR_OPEN_FAILED.
    EXPECT_EQ(VLIBCFileGetSectionValue(dir.file("missing").c_str(), "a", "k", buf, 4), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_SECTION_NOT_FOUND);
    std::string log = vexotest::capture_syslog([&] {
        EXPECT_EQ(VLIBCFileGetSectionValue(path.c_str(), "a", nullptr, buf, sizeof buf), -1);
    });
    // The expected text must match the logged line byte for byte, its spelling included.
    EXPECT_NE(log.find("Invaild Argument (((void *)0) != szKey)=[0]"), std::string::npos) << log;
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    log =
        vexotest::capture_syslog([&] { VLIBCFileGetSectionValue(path.c_str(), "a", "k", buf, 0); });
    EXPECT_NE(log.find("(0 < cbValue)"), std::string::npos) << log;
}

TEST(FileSectionRead, ByValue) {
    TempDir dir;
    std::string path = dir.file("s.conf");
    write_file(path, "[a]\ne=\nx=no\n[b]\nflag=yes\n");
    char sec[8], key[3];
    // The value is compared without regard to case, so "YES" finds "yes". The three-byte key
    // buffer has room for "fl" and the NUL.
    EXPECT_EQ(VLIBCFileGetSectionByValue(path.c_str(), "YES", sec, sizeof sec, key, sizeof key), 1);
    EXPECT_STREQ(sec, "b");
    EXPECT_STREQ(key, "fl"); // cut to fit
    // An empty value is never found, even though section a holds "e=".
    EXPECT_EQ(VLIBCFileGetSectionByValue(path.c_str(), "", sec, 8, key, 3), 0);
    // Null buffers of size 0 are accepted when nothing matches; a missing file below also counts
    // as no match, not as a failure.
    EXPECT_EQ(VLIBCFileGetSectionByValue(path.c_str(), "maybe", nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(VLIBCFileGetSectionByValue(dir.file("missing").c_str(), "yes", sec, 8, key, 3), 0);
    std::string log = vexotest::capture_syslog(
        [&] { EXPECT_EQ(VLIBCFileGetSectionByValue(path.c_str(), nullptr, sec, 8, key, 3), -1); });
    EXPECT_NE(log.find("(NULL != szValue)"), std::string::npos) << log;
}

// The whole file is compared with after, so order, blank lines and a missing last LF all count.
struct WriteCase {
    const char *id;
    std::string before;
    std::function<int(const char *)> write;
    int result;
    std::string after;
};

TEST(FileSectionWrite, Cases) {
    const WriteCase cases[] = {
        {"set", "[a]\ny=2\n#note\n\n[b]\nz=3\n",
         [](const char *f) {
             // The pairs of the hash replace those of the section: y goes, and so does the blank
             // line, while the comment is kept below the new pairs. A null new name keeps the
             // header, and a null format writes key=value lines.
             Hash h(Pairs{{"x", "1"}});
             return VLIBCFileSetSection(f, "a", nullptr, h.h, nullptr);
         },
         1, "[a]\nx=1\n#note\n[b]\nz=3\n"},
        {"set and rename", "[a]\ny=2\n#note\n\n[b]\nz=3\n",
         [](const char *f) {
             Hash h(Pairs{{"x", "1"}});
             return VLIBCFileSetSection(f, "a", "c", h.h, nullptr);
         },
         1, "[c]\nx=1\n#note\n[b]\nz=3\n"},
        {"set every section of the name", "[a]\ny=1\n[b]\n[a]\ny=2\n",
         [](const char *f) {
             // Both sections called a are rewritten, though the readers look only at the first;
             // the result is still 1.
             Hash h(Pairs{{"x", "1"}});
             return VLIBCFileSetSection(f, "a", nullptr, h.h, "%s = %s\n");
         },
         1, "[a]\nx = 1\n[b]\n[a]\nx = 1\n"},
        {"remove", "top\n[a]\ny=2\n#note\n[b]\nz=3\n",
         [](const char *f) { return VLIBCFileRemoveSection(f, "a"); }, 1, "top\n#note\n[b]\nz=3\n"},
        // As for the readers, a line beginning with '[' ends the body: the
        // lines after it are no part of the section and stay.
        {"remove: a line beginning with '[' ends the body", "[a]\ny=2\n[x\nw=1\n",
         [](const char *f) { return VLIBCFileRemoveSection(f, "a"); }, 1, "[x\nw=1\n"},
        {"set: the same", "[a]\ny=2\n[x\nw=1\n[a]\n",
         [](const char *f) {
             // The body of the first a ends at "[x", so that line and w=1 stay, and the a after
             // them gets the pairs too.
             Hash h(Pairs{{"x", "1"}});
             return VLIBCFileSetSection(f, "a", nullptr, h.h, nullptr);
         },
         1, "[a]\nx=1\n[x\nw=1\n[a]\nx=1\n"},
        {"remove at the end without LF", "[b]\n[a]\ny=2",
         [](const char *f) { return VLIBCFileRemoveSection(f, "a"); }, 1, "[b]\n"},
        {"add after a last line without LF", "x=1",
         [](const char *f) {
             // An LF goes in before the header unless the file already ends with one; without it
             // the header would be joined to "x=1".
             Hash h(Pairs{{"k", "v"}});
             return VLIBCFileAddSection(f, "a", h.h, nullptr);
         },
         1, "x=1\n[a]\nk=v\n"},
        {"add to an empty file", "",
         [](const char *f) {
             // An empty file does not end with an LF either, hence the blank first line.
             Hash h(Pairs{{"k", "v"}});
             return VLIBCFileAddSection(f, "a", h.h, nullptr);
         },
         1, "\n[a]\nk=v\n"},
        {"add when there", "[b]\n[a]  \n",
         [](const char *f) {
             // The header is recognised in spite of its trailing blanks, so nothing is added and
             // the result is 0.
             Hash h(Pairs{{"k", "v"}});
             return VLIBCFileAddSection(f, "a", h.h, nullptr);
         },
         0, "[b]\n[a]  \n"},
    };
    for (const WriteCase &c : cases) {
        TempDir dir;
        std::string path = dir.file("s.conf");
        write_file(path, c.before);
        EXPECT_EQ(c.write(path.c_str()), c.result) << c.id;
        EXPECT_EQ(read_file(path), c.after) << c.id;
    }
}

// The readers take a comment line holding '=' for a pair ('#a=1' is '#a' =
// '1'); the writers keep such a line once, rewritten when its pair changes,
// and a removed section takes it along.  The shapes of real files: a
// commented-out setting in a share definition, systemd's "#Key=default"
// lines and an "# Alias=" line under a unit section.
TEST(FileSectionWrite, CommentLinesThatHoldPairsStayOnce) {
    TempDir dir;
    std::string path = dir.file("s.conf");
    const std::string global =
        "[global]\n;   hosts allow = 127.\n#KeepCache=false\nworkgroup = W\n";
    write_file(path, global);
    // Three writes in a row would show a comment line that is doubled each time. Success is 0 for
    // this call, but 1 for VLIBCFileSetSection and VLIBCFileAddSection.
    for (const char *w : {"X", "Y", "Z"})
        ASSERT_EQ(VLIBCFileSetSectionValue(path.c_str(), "global", "workgroup", w, "%s = %s\n"), 0);
    // Ordinary pairs are written first and the kept comment lines after them, so workgroup moves
    // to the top.
    EXPECT_EQ(read_file(path),
              "[global]\nworkgroup = Z\n;   hosts allow = 127.\n#KeepCache=false\n");
    // The comment sign and the blanks after it are part of the key, while the blanks around '='
    // are not.
    EXPECT_EQ(section(path, "global"),
              (Pairs{{";   hosts allow", "127."}, {"#KeepCache", "false"}, {"workgroup", "Z"}}));

    // A set of the commented key takes effect, in its own line.
    write_file(path, global);
    // The whole section is rewritten with the given format, so workgroup loses its blanks. A
    // comment line whose pair did not change keeps its bytes.
    ASSERT_EQ(VLIBCFileSetSectionValue(path.c_str(), "global", "#KeepCache", "true", "%s=%s\n"), 0);
    EXPECT_EQ(read_file(path), "[global]\nworkgroup=W\n;   hosts allow = 127.\n#KeepCache=true\n");
    char value[16];
    EXPECT_EQ(VLIBCFileGetSectionValue(path.c_str(), "global", "#KeepCache", value, sizeof value),
              0);
    EXPECT_STREQ(value, "true");
    // Set again, the line is rewritten in place once more, not doubled.
    ASSERT_EQ(VLIBCFileSetSectionValue(path.c_str(), "global", "#KeepCache", "no", "%s=%s\n"), 0);
    EXPECT_EQ(read_file(path), "[global]\nworkgroup=W\n;   hosts allow = 127.\n#KeepCache=no\n");

    const WriteCase cases[] = {
        // The reader takes the last of two lines of a key: that one carries it.
        {"set: the last carrier is rewritten", "[a]\n#k=1\n#k=2\nj=0\n",
         [](const char *f) { return VLIBCFileSetSectionValue(f, "a", "#k", "3", "%s=%s\n"); }, 0,
         "[a]\nj=0\n#k=1\n#k=3\n"},
        {"set section: a pair that a kept line carries", "[a]\n#x=1\ny=2\n#y=0\n",
         [](const char *f) {
             // The three pairs are treated differently: "#x" is already carried with this value
             // and its line stays, "#y" gets 5 in its own line, and "z" has no line and is written
             // above them. The plain y=2 is dropped, as the hash has no y.
             Hash h(Pairs{{"#x", "1"}, {"#y", "5"}, {"z", "3"}});
             return VLIBCFileSetSection(f, "a", nullptr, h.h, nullptr);
         },
         1, "[a]\nz=3\n#x=1\n#y=5\n"},
        {"set section: kept lines of pairs it does not have stay", "[a]\n#x=1\n# note\n",
         [](const char *f) {
             // Leaving a commented pair out of the hash does not delete it: "#x" is still read as
             // a pair afterwards.
             Hash h(Pairs{{"z", "3"}});
             return VLIBCFileSetSection(f, "a", nullptr, h.h, nullptr);
         },
         1, "[a]\nz=3\n#x=1\n# note\n"},
        {"remove: comment lines holding pairs go with the section",
         "[Unit]\nA=1\n[Install]\nWantedBy=x\n# Alias=y.service\n;k = v\n#note\n[b]\nz=3\n",
         [](const char *f) { return VLIBCFileRemoveSection(f, "Install"); }, 1,
         "[Unit]\nA=1\n#note\n[b]\nz=3\n"},
    };
    for (const WriteCase &c : cases) {
        write_file(path, c.before);
        EXPECT_EQ(c.write(path.c_str()), c.result) << c.id;
        EXPECT_EQ(read_file(path), c.after) << c.id;
    }
    // The file is that of the last case. "#note" now stands under Unit but holds no pair; had "#
    // Alias=y.service" been left behind, it would be read as a pair of Unit.
    EXPECT_EQ(section(path, "Unit"), (Pairs{{"A", "1"}}));
}

// A file larger than a rewrite reads at once: the section whose header
// lies across that border, and the last one, are found and rewritten as in
// a small file.
TEST(FileSectionWrite, LargeFile) {
    TempDir dir;
    const std::string path = dir.file("big.conf");
    // 8 MiB, which has to agree with the amount a rewrite reads at once: if that changes, this
    // border must change with it, or no header is sure to be split.
    const std::size_t border = std::size_t{8} << 20;
    std::string text, across, last;
    for (int i = 0; text.size() < border + 65536; ++i) {
        const std::string name = "s" + std::to_string(i);
        // A header is its name plus three bytes, the brackets and the LF. It lies across the
        // border when it starts below it and ends beyond it; if the border falls in a pair line
        // instead, across stays empty and the assertion below stops the test.
        if (text.size() < border && text.size() + name.size() + 3 > border)
            across = name;
        text += "[" + name + "]\nk=v" + std::to_string(i) + "\n";
        last = name;
    }
    // Builds the expected text without the library. A section runs from its header to the next '['
    // or to the end of the text, which holds because no pair here contains a '['. The closing
    // bracket in the search keeps s1 from matching s10.
    auto replaced = [](std::string t, const std::string &name, const std::string &with) {
        const std::size_t at = t.find("[" + name + "]\n");
        return t.replace(
            at, t.find('[', at + 1) == std::string::npos ? t.size() - at : t.find('[', at + 1) - at,
            with);
    };
    ASSERT_FALSE(across.empty());
    write_file(path, text);
    ASSERT_EQ(VLIBCFileSetSectionValue(path.c_str(), across.c_str(), "k", "new", "%s=%s\n"), 0);
    std::string want = replaced(text, across, "[" + across + "]\nk=new\n");
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of more than 8 MB.
    EXPECT_TRUE(read_file(path) == want);
    // The last section has no header after it, so its removal has to run to the end of the file.
    ASSERT_EQ(VLIBCFileRemoveSection(path.c_str(), last.c_str()), 1);
    want = replaced(want, last, "");
    EXPECT_TRUE(read_file(path) == want);
}

TEST(FileSectionWrite, SetValueRewritesTheSectionInBucketOrder) {
    TempDir dir;
    std::string path = dir.file("s.conf");
    write_file(path, "[z]\nk=0\n[a]\nk=1\nj=0\n\n#c\n[b]\n");
    EXPECT_EQ(VLIBCFileSetSectionValue(path.c_str(), "a", "k", "2", "%s=%s\n"), 0);
    // The order of the pairs depends on the hash, so the expected lines come from a hash filled
    // the same way, with k first 1 and then 2, rather than from a literal.
    Hash want(Pairs{{"k", "1"}, {"j", "0"}});
    VLIBCSzHashSetValue(&want.h, "k", "2");
    EXPECT_EQ(read_file(path), "[z]\nk=0\n[a]\n" + want.lines() + "#c\n[b]\n");
    // An empty section is not written.
    write_file(path, "[a]\n[b]\n");
    struct stat before {
    }, after{};
    stat(path.c_str(), &before);
    // A section with no pairs is treated as not found, so this call cannot put the first pair into
    // it; the equal inode numbers show that the file was not replaced.
    EXPECT_EQ(VLIBCFileSetSectionValue(path.c_str(), "a", "k", "2", "%s=%s\n"), -1);
    stat(path.c_str(), &after);
    EXPECT_EQ(read_file(path), "[a]\n[b]\n");
    EXPECT_EQ(before.st_ino, after.st_ino);
    // The format is required here, while VLIBCFileSetSection and VLIBCFileAddSection take null for
    // key=value lines.
    std::string log = vexotest::capture_syslog(
        [&] { EXPECT_EQ(VLIBCFileSetSectionValue(path.c_str(), "a", "k", "2", nullptr), -1); });
    EXPECT_NE(log.find("(NULL != szFormat)"), std::string::npos) << log;
}

TEST(FileSectionWrite, Failures) {
    TempDir dir;
    std::string path = dir.file("s.conf");
    const std::string body = "[a]\ny=2\n[b]\n";
    write_file(path, body);
    struct stat before {
    }, after{};
    stat(path.c_str(), &before);
    Hash h(Pairs{{"x", "1"}});

    // Not there: 0 with ERR_KEY_NOT_FOUND, and the file is left as it is.
    EXPECT_EQ(VLIBCFileRemoveSection(path.c_str(), "c"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    // A set does not add a section that is missing: it returns 0 and leaves that to
    // VLIBCFileAddSection.
    EXPECT_EQ(VLIBCFileSetSection(path.c_str(), "c", nullptr, h.h, nullptr), 0);
    // A refused format leaves the file untouched.
    EXPECT_EQ(VLIBCFileSetSection(path.c_str(), "a", nullptr, h.h, "%s: %s\n"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileAddSection(path.c_str(), "n", h.h, "%s: %s\n"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // One check covers all the calls above: same text and same inode, so none of them wrote to the
    // file or replaced it.
    stat(path.c_str(), &after);
    EXPECT_EQ(read_file(path), body);
    EXPECT_EQ(before.st_ino, after.st_ino);

    EXPECT_EQ(VLIBCFileSetSection(path.c_str(), "a", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileRemoveSection(dir.file("missing").c_str(), "a"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // A directory can be named but not rewritten; both the rewriting and the adding call report it
    // as a failed open.
    EXPECT_EQ(VLIBCFileRemoveSection(dir.path().c_str(), "a"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileAddSection(dir.path().c_str(), "a", h.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileAddSection(path.c_str(), nullptr, h.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);

    // The in-place writer opens no FIFO (it would block), and follows a link
    // only where nobody else can have put it.
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // If the FIFO were opened for writing with no reader at the other end, the test would hang
    // here instead of failing.
    EXPECT_EQ(VLIBCFileAddSection(fifo.c_str(), "a", h.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    std::string shared = dir.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // The sticky world-writable mode is what makes the difference: the same kind of link to the
    // same file is refused in this directory and followed in the test's own directory below.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    std::string planted = shared + "/link";
    ASSERT_EQ(symlink(path.c_str(), planted.c_str()), 0);
    EXPECT_EQ(VLIBCFileAddSection(planted.c_str(), "n", h.h, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(read_file(path), body);
    std::string link = dir.file("link");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(VLIBCFileAddSection(link.c_str(), "n", h.h, nullptr), 1);
    // body ends with an LF, so the header follows directly, without a blank line.
    EXPECT_EQ(read_file(path), body + "[n]\nx=1\n");

    // A missing file is created, but not for a refused format.
    std::string fresh = dir.file("fresh.conf");
    // The format is checked before the file is created, so a refused call leaves no empty file
    // behind.
    EXPECT_EQ(VLIBCFileAddSection(fresh.c_str(), "a", h.h, "%s: %s\n"), -1);
    EXPECT_FALSE(vexotest::path_exists(fresh));
    EXPECT_EQ(VLIBCFileAddSection(fresh.c_str(), "a", h.h, nullptr), 1);
    // A file just created is empty, so it gets the same blank first line as the empty file in the
    // table of cases.
    EXPECT_EQ(read_file(fresh), "\n[a]\nx=1\n");
}

} // namespace
