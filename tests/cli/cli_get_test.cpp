// The key readers of the shell: "vexocore get" and get_key_value, run as
// built, checked on their standard output, standard error and exit status.
#include "support/test_support.hpp"

#include <string>

namespace {

// Both streams are kept apart, so a test can require one to be empty while it checks the text of
// the other.
struct Outcome {
    int status;
    std::string out, err;
};

// Only the program path is quoted here; args reaches the shell as written, so it can hold several
// words, and callers must quote the paths in it themselves. Standard error goes to a file in dir
// and is read back before dir leaves scope.
Outcome run(const char *program, const std::string &args) {
    vexotest::TempDir dir;
    std::string err_path = dir.file("stderr");
    Outcome r;
    r.status = vexotest::run_shell(vexotest::shell_quote(program) + " " + args + " 2>" +
                                       vexotest::shell_quote(err_path),
                                   &r.out);
    r.err = vexotest::read_file(err_path);
    return r;
}

using vexotest::shell_quote;

class CliGet : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.file("vexoinfo.conf");
        // Key a appears with 1 first, nothing in the middle and 2 last, so a reader that takes the
        // first, the last or the empty line gives a different answer each time. empty="" and
        // novalue= look alike but differ in result: the first is a value of length zero, the
        // second counts as no value. The long line catches a reader with a small fixed buffer.
        vexotest::write_file(path_, "# settings\n"
                                    "hostname=\"nas-01\"\n"
                                    "a=1\n"
                                    "a=\n"
                                    "a=2\n"
                                    "empty=\"\"\n"
                                    "novalue=\n"
                                    "-dash=d\n"
                                    "long=\"" +
                                        std::string(100000, 'v') + "\"\n");
    }
    Outcome get(const std::string &args) { return run(VEXO_CLI, "get " + args); }
    std::string file() const { return shell_quote(path_); }

    vexotest::TempDir dir_;
    std::string path_;
};

// Options count on either side of FILE and KEY, as the two --last rows show. The key -dash needs
// "--" before it, or it would be taken for an option.
TEST_F(CliGet, PrintsTheValueAndANewline) {
    const struct {
        std::string args, out;
    } cases[] = {
        {file() + " hostname", "nas-01\n"},
        {file() + " a", "1\n"},
        {file() + " a --last", "2\n"},
        {"--last " + file() + " a", "2\n"},
        {file() + " empty", "\n"},
        {file() + " -- -dash", "d\n"},
        {file() + " long", std::string(100000, 'v') + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = get(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Hostname is here because keys match by case: the file holds only hostname. With -v just standard
// error changes; the status stays 1.
TEST_F(CliGet, KeyWithoutValueExitsOne) {
    // A negative answer is silent unless asked to say why.
    for (const char *key : {"novalue", "missing", "Hostname"}) {
        Outcome r = get(file() + " " + key);
        EXPECT_EQ(r.status, 1) << key;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        Outcome v = get("-v " + file() + " " + key);
        EXPECT_EQ(v.status, 1) << key;
        EXPECT_EQ(v.err, "vexocore: " + path_ + ": no value for key '" + key + "'\n");
    }
}

TEST_F(CliGet, FailuresExitTwoNamingFileAndError) {
    Outcome r = get("/nonexistent hostname");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "vexocore: /nonexistent: cannot open: No such file or directory (ERR_OPEN_FAILED)\n");
    // The first element is spelled std::string("") because a braced list needs one common type.
    // The four rows are no operands, no key, one operand too many and an unknown option; each must
    // point to the help, whatever else it says.
    for (std::string args : {std::string(""), file(), file() + " a b", file() + " a --first"}) {
        SCOPED_TRACE(args);
        Outcome u = get(args);
        EXPECT_EQ(u.status, 2);
        EXPECT_EQ(u.out, "");
        EXPECT_NE(u.err.find("vexocore get --help"), std::string::npos) << u.err;
    }
}

TEST_F(CliGet, Help) {
    // Help wins over the operands: "x y --help" exits 0 and never reports that x cannot be opened.
    for (const char *args : {"--help", "-h", "x y --help", "--last -h"}) {
        Outcome r = get(args);
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 can match only at the start, so 0 means "begins with" and anything
        // else fails.
        EXPECT_EQ(r.out.rfind("usage: vexocore get [OPTION]... FILE KEY\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("exit status"), std::string::npos);
    }
    Outcome all = run(VEXO_CLI, "--help");
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("get [OPTION]... FILE KEY"), std::string::npos) << all.out;
}

// The bundled settings file is what the quick start shows.
TEST(CliExample, HostnameOfTheBundledSettings) {
    std::string conf = shell_quote(VEXO_SOURCE_DIR "/examples/vexoinfo.conf");
    Outcome r = run(VEXO_CLI, "get " + conf + " hostname");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vexo-nas\n");
    Outcome raid = run(GET_KEY_VALUE, conf + " supportraid");
    EXPECT_EQ(raid.status, 0);
    EXPECT_EQ(raid.out, "yes\n");
}

// get_key_value shares the 0, 1 and 2 statuses with "vexocore get" but words its errors
// differently, so the table checks only whether there is an error text; the exact text is compared
// once below. A directory given as FILE is a failure, status 2, not a missing key.
TEST_F(CliGet, GetKeyValueProgram) {
    const struct {
        std::string args;
        int status;
        std::string out;
        bool err; // something on standard error
    } cases[] = {
        {file() + " hostname", 0, "nas-01\n", false},
        {file() + " a", 0, "1\n", false},
        {file() + " novalue", 1, "", false},
        {file() + " missing", 1, "", false},
        {"/nonexistent hostname", 2, "", true},
        {file(), 2, "", true},
        {shell_quote(dir_.path()) + " a", 2, "", true},
        {file() + " a b", 2, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = run(GET_KEY_VALUE, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(!r.err.empty(), c.err) << r.err;
    }
    EXPECT_EQ(run(GET_KEY_VALUE, "/nonexistent k").err,
              "get_key_value: /nonexistent: No such file or directory (ERR_OPEN_FAILED)\n");
    Outcome help = run(GET_KEY_VALUE, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: get_key_value FILE KEY\n", 0), 0u) << help.out;
}

} // namespace
