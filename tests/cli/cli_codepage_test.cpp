// "vexocore iconv" and "vexocore punycode", run as built, checked on their
// standard output, standard error and exit status.
#include "support/test_support.hpp"

#include <string>

namespace {

using vexotest::shell_quote;

struct Outcome {
    int status;
    std::string out, err;
};

Outcome vexocore(const std::string &args, const std::string &input = "") {
    vexotest::TempDir dir;
    const std::string in = dir.file("stdin"), err = dir.file("stderr");
    vexotest::write_file(in, input);
    Outcome r;
    r.status = vexotest::run_shell(shell_quote(VEXO_CLI) + " " + args + " <" + shell_quote(in) +
                                       " 2>" + shell_quote(err),
                                   &r.out);
    r.err = vexotest::read_file(err);
    return r;
}

TEST(CliIconv, ConvertsStandardInputOrAFile) {
    const struct {
        std::string args, input, out;
    } cases[] = {
        {"--from 15", "caf\xE9 \x80\n", "caf\xC3\xA9 \xE2\x82\xAC\n"},
        {"--from enu", "caf\xE9\n", "caf\xC3\xA9\n"},
        {"--to ENU", "caf\xC3\xA9\n", "caf\xE9\n"},
        {"--to jpn", "\xE6\x97\xA5\n", "\x93\xFA\n"},
        {"--to 26", "\xE6\x97\xA5", "\x93\xFA"},
        {"--from 1",
         std::string("\xFF\xFE"
                     "A\0\xE9\0",
                     6),
         "A\xC3\xA9"},
        {"--from 1",
         "\xFF\xFE"
         "A",
         "A"}, // an odd byte is a unit of its own
        {"--to 0", "as is\n", "as is\n"},
        {"--from 15", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = vexocore("iconv " + c.args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    vexotest::TempDir dir;
    vexotest::write_file(dir.file("name"), "R\xE9sum\xE9");
    Outcome r = vexocore("iconv --from 15 " + shell_quote(dir.file("name")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "R\xC3\xA9sum\xC3\xA9");
}

TEST(CliIconv, ListsBothTables) {
    Outcome r = vexocore("iconv --list");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n15\tWindows Western European (1252)\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n35\tMac Arabic\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nenu\t15\t2\t32\n"), std::string::npos);
}

TEST(CliIconv, Failures) {
    const struct {
        std::string args, input, err;
    } cases[] = {
        {"--from 36", "", "vexocore: iconv: unknown code page '36' (see vexocore iconv --list)\n"},
        {"--to xyz", "", "vexocore: iconv: unknown code page 'xyz' (see vexocore iconv --list)\n"},
        {"", "", "vexocore: iconv: one of --from and --to is needed (see vexocore iconv --help)\n"},
        {"--from 1 --to 2", "",
         "vexocore: iconv: --from and --to cannot be used together (see "
         "vexocore iconv --help)\n"},
        {"--to 15", "\xFF", "vexocore: standard input: cannot convert (ERR_UNKNOWN)\n"},
        {"--from 1", "AB", "vexocore: standard input: cannot convert (ERR_OUT_OF_MEMORY)\n"},
        {"--to 15", std::string("a\0b", 3),
         "vexocore: standard input: the input holds a NUL "
         "byte\n"},
        {"--from 15 /nonexistent", "",
         "vexocore: /nonexistent: cannot open: No such file or directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = vexocore("iconv " + c.args, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(CliPunycode, EncodesAndDecodesEachLabel) {
    Outcome r = vexocore("punycode encode b\xC3\xBC"
                         "cher abc \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "bcher-kva\nabc-\nwgv71a\n");
    r = vexocore("punycode decode bcher-kva abc- wgv71a");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "b\xC3\xBC"
                     "cher\nabc\n\xE6\x97\xA5\xE6\x9C\xAC\n");
}

// Whole labels as users paste them, in any case; what is no Punycode never
// prints as text.
TEST(CliPunycode, DecodesWholeLabelsAndRefusesWhatDoesNotDecode) {
    Outcome r = vexocore("punycode decode xn--bcher-kva XN--wgv71a Xn--abc-");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "b\xC3\xBC"
                     "cher\n\xE6\x97\xA5\xE6\x9C\xAC\nabc\n");
    EXPECT_EQ(r.err, "");
    const struct {
        const char *label, *code;
    } bad[] = {
        {"xn--", "ERR_BAD_PARAMETERS"},   // nothing after the prefix
        {"xn---a", "ERR_BAD_PARAMETERS"}, // decodes to U+0080, which encodes as "a"
        {"a--b", "ERR_UNKNOWN"},          // refused by the decoder itself
    };
    for (const auto &b : bad) {
        r = vexocore(std::string("punycode decode ") + b.label);
        EXPECT_EQ(r.status, 2) << b.label;
        EXPECT_EQ(r.out, "") << b.label;
        EXPECT_EQ(r.err,
                  std::string("vexocore: ") + b.label + ": cannot decode (" + b.code + ")\n");
    }
}

TEST(CliPunycode, StopsAtTheFirstBadLabel) {
    Outcome r = vexocore("punycode decode bcher-kva bcher-k_a abc-");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "b\xC3\xBC"
                     "cher\n");
    EXPECT_EQ(r.err, "vexocore: bcher-k_a: cannot decode (ERR_BAD_PARAMETERS)\n");
    r = vexocore("punycode encode \xFF");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: \xFF: cannot encode (ERR_UNKNOWN)\n");
    for (const char *args : {"punycode", "punycode encode", "punycode upcase abc"}) {
        r = vexocore(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("punycode"), std::string::npos) << args;
    }
}

} // namespace
