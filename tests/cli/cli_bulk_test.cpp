// The bulk and section commands of the tool: each case runs one command line
// on a fixture file and checks the exit status, both output streams and the
// file afterwards.
#include "cli/cli_support.hpp"

#include <cstdlib>
#include <string>

namespace {

using vexotest::read_file;
using vexotest::write_file;

struct Case {
    const char *before; // the fixture, or null for none
    const char *line;   // bash; $V is the tool, $F the fixture's path, $D its folder
    int status;
    const char *out, *err; // "$F" and "$D" in err stand for the path and folder
    const char *after;     // null: as before (or still missing)
};

std::string expand(std::string s, const std::string &dir, const std::string &path) {
    for (std::size_t at; (at = s.find("$F")) != std::string::npos;)
        s.replace(at, 2, path);
    for (std::size_t at; (at = s.find("$D")) != std::string::npos;)
        s.replace(at, 2, dir);
    return s;
}

void check(const Case &c) {
    SCOPED_TRACE(c.line);
    vexotest::TempDir dir;
    const std::string f = dir.file("f.conf");
    ::setenv("F", f.c_str(), 1);
    ::setenv("D", dir.path().c_str(), 1);
    if (c.before)
        write_file(f, c.before);
    clitest::Outcome r = clitest::run(c.line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, expand(c.err, dir.path(), f));
    const char *after = c.after ? c.after : c.before;
    if (after)
        EXPECT_EQ(read_file(f), after);
    else
        EXPECT_FALSE(vexotest::path_exists(f));
}

TEST(CliBulk, GetKeys) {
    const char *kv = "z=1\n#a=0\na=\"2\"\nz=3\nm=4";
    const Case cases[] = {
        // File order; without KEYs the last line of a key, with them the first.
        {kv, "$V get-keys $F", 0, "z=3\na=2\nm=4\n", "", nullptr},
        {kv, "$V get-keys $F m z", 0, "z=1\nm=4\n", "", nullptr},
        {kv, "$V get-keys $F m nope", 1, "m=4\n", "", nullptr},
        {kv, "$V get-keys -v $F m nope", 1, "m=4\n", "vexocore: $F: no key 'nope'\n", nullptr},
        {nullptr, "$V get-keys $F", 2, "",
         "vexocore: $F: cannot open: No such file or directory (ERR_OPEN_FAILED)\n", nullptr},
        {nullptr, "$V get-keys", 2, "",
         "vexocore: get-keys: arguments are missing (see vexocore get-keys --help)\n", nullptr},
    };
    for (const Case &c : cases)
        check(c);
}

TEST(CliBulk, SetKeys) {
    const char *kv = "#a=0\na=\"2\"\nz=3\nz=4\nm=4";
    const Case cases[] = {
        // One rewrite: set, remove the first line of z, append (after an LF);
        // values that would not read back plainly are quoted.
        {kv, "$V set-keys $F m=5 n==6 e= 'p=  x ' --rm z", 0, "", "",
         "#a=0\na=\"2\"\nz=4\nm=5\n"
         "e=\"\"\nn==6\np=\"  x \"\n"},
        {kv, "$V set-keys --quoted $F m=5", 0, "", "", "#a=0\na=\"2\"\nz=3\nz=4\nm=\"5\"\n"},
        {"a=1\r\nb=2\r\n", "$V set-keys $F b=3 c=4", 0, "", "", "a=1\r\nb=3\r\nc=4\r\n"},
        {nullptr, "$V set-keys $F k=v", 0, "", "", "k=v\n"},
        {kv, "$V set-keys $F bad", 2, "",
         "vexocore: set-keys: 'bad' is not KEY=VALUE (see vexocore set-keys --help)\n", nullptr},
        {kv, "$V set-keys $F", 2, "",
         "vexocore: set-keys: give a KEY=VALUE or a --rm KEY (see vexocore set-keys --help)\n",
         nullptr},
        {kv, "$V set-keys $F $'k=a\\nadmin=yes'", 2, "",
         "vexocore: set-keys: a value cannot hold a line break (CR or LF): it would add a line of "
         "its own\n",
         nullptr},
        {kv, "$V set-keys $F ' k=1'", 2, "",
         "vexocore: set-keys: a key cannot start or end with a blank\n", nullptr},
        {kv, "$V set-keys $F --rm '#x'", 2, "",
         "vexocore: set-keys: a key that starts with '#' or ';' would be a comment\n", nullptr},
        {kv, "$V set-keys -w 1 $F k=1", 2, "",
         "vexocore: set-keys: --wait has no effect without --lock (see vexocore set-keys "
         "--help)\n",
         nullptr},
        {nullptr, "$V set-keys $D k=v", 2, "", "vexocore: $D: Is a directory (ERR_OPEN_FAILED)\n",
         nullptr},
    };
    for (const Case &c : cases)
        check(c);
}

TEST(CliBulk, Sections) {
    const char *two = "[one]\na=1\n# note\n[two]\nb= \" x\"\n";
    const Case cases[] = {
        {two, "$V sections $F", 0, "one\ntwo\n", "", nullptr},
        {two, "$V section get $F two", 0, "b= x\n", "", nullptr},
        {two, "$V section get $F one a", 0, "1\n", "", nullptr},
        {two, "$V section get $F one x", 1, "", "", nullptr},
        {two, "$V section get -v $F one x", 1, "", "vexocore: $F: no key 'x' in section 'one'\n",
         nullptr},
        {two, "$V section get -v $F three", 1, "", "vexocore: $F: no pairs in section 'three'\n",
         nullptr},
        // A missing section is appended in place; a missing file created.
        {two, "$V section set $F three c=3", 0, "", "",
         "[one]\na=1\n# note\n[two]\nb= \" x\"\n"
         "[three]\nc=3\n"},
        {nullptr, "$V section set $F one a=1", 0, "", "", "[one]\na=1\n"},
        // In an existing one only the key's line changes, or a new one
        // follows the last pair; every other byte stays.
        {two, "$V section set $F two c=' y'", 0, "", "",
         "[one]\na=1\n# note\n[two]\nb= \" x\"\n"
         "c=\" y\"\n"},
        {two, "$V section set $F two b=z", 0, "", "", "[one]\na=1\n# note\n[two]\nb= \"z\"\n"},
        {"[s]\n\nk = 1\n# c\nz=0\n\n[s]\nb=2\n", "$V section set $F s k=2 a=-1", 0, "", "",
         "[s]\n\nk = 2\n# c\nz=0\na=-1\n\n[s]\nb=2\n"},
        {two, "$V section set $F one a=2", 0, "", "", "[one]\na=2\n# note\n[two]\nb= \" x\"\n"},
        {two, "$V section set $F one '[k=1'", 2, "",
         "vexocore: section set: a key cannot start with '[' in a section file\n", nullptr},
        // Every pair is checked before the first is written.
        {two, "$V section set $F one a=2 b=3 '[k=1'", 2, "",
         "vexocore: section set: a key cannot start with '[' in a section file\n", nullptr},
        {two, "$V section set $F one a=2 $'b=3\\n'", 2, "",
         "vexocore: section set: a value cannot hold a line break (CR or LF): it would add a "
         "line of its own\n",
         nullptr},
        {two, "$V section set $F $'o\\nne' k=1", 2, "",
         "vexocore: section set: a section name cannot hold a line break (CR or LF)\n", nullptr},
        {two, "$V section set $F one novalue", 2, "",
         "vexocore: section set: 'novalue' is not KEY=VALUE (see vexocore section set --help)\n",
         nullptr},
        {two, "$V section rm $F one", 0, "", "", "# note\n[two]\nb= \" x\"\n"},
        {two, "$V section rm $F one a", 0, "", "", "[one]\n# note\n[two]\nb= \" x\"\n"},
        {"[s]\na=1\n\nb = 2\nc=3\n", "$V section rm $F s b", 0, "", "", "[s]\na=1\n\nc=3\n"},
        {two, "$V section rm $F three", 1, "", "", nullptr},
        {two, "$V section rm -v $F one x", 1, "", "vexocore: $F: no key 'x' in section 'one'\n",
         nullptr},
        {nullptr, "$V section rm $F one", 2, "",
         "vexocore: $F: cannot open: No such file or directory (ERR_OPEN_FAILED)\n", nullptr},
        {nullptr, "$V sections $F", 2, "",
         "vexocore: $F: cannot open: No such file or directory (ERR_OPEN_FAILED)\n", nullptr},
        {two, "$V section move $F one", 2, "",
         "vexocore: unknown command 'section move' (see vexocore section --help)\n", nullptr},
    };
    for (const Case &c : cases)
        check(c);
}

// Each pair is a rewrite of its own: one that fails leaves the pairs before
// it set, and its message names the key (strace makes the rename fail).
TEST(CliBulk, SectionSetFailingMidwayNamesThePair) {
    if (vexotest::run_shell("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    const char *two = "[one]\na=1\n# note\n[two]\nb= \" x\"\n";
    // The leak checker of sanitized builds cannot run under ptrace.
    const std::string strace = "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e "
                               "inject=renameat:error=ENOSPC:when=";
    const std::string second = strace + "2 $V section set $F one a=2 c=3 d=4",
                      first = strace + "1 $V section set $F one a=2 c=3";
    const Case cases[] = {
        {two, second.c_str(), 2, "",
         "vexocore: $F: cannot replace the file (setting c; the pairs before it are set): No "
         "space left on device (ERR_RENAME_FAILED)\n",
         "[one]\na=2\n# note\n[two]\nb= \" x\"\n"},
        {two, first.c_str(), 2, "",
         "vexocore: $F: cannot replace the file: No space left on device (ERR_RENAME_FAILED)\n",
         nullptr},
    };
    for (const Case &c : cases)
        check(c);
}

} // namespace
