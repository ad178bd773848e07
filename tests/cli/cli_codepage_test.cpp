// "vexocore iconv" and "vexocore punycode", run as built, checked on their
// standard output, standard error and exit status.
#include "support/test_support.hpp"

#include <vexocore/unicode.h>

#include <algorithm>
#include <string>

namespace {

using vexotest::shell_quote;

// The tests feed bytes to the command line tool through one helper and compare what comes back
// with literal bytes, or with what the library's own converter yields for the same text. The iconv
// tests go from plain conversions and the listing to refused arguments, input that cannot be
// converted, output redirected to a file, chunk edges and a memory limit. The punycode tests cover
// both directions and labels that must be refused. Exit statuses separate the kinds of failure:
// iconv gives 1 when the text itself cannot be converted and 2 for a bad option or an unreadable
// file, while punycode gives 2 for a bad label too.
struct Outcome {
    int status;
    std::string out, err;
};

// Runs the tool once through the shell. The arguments are pasted in unquoted, so one string can
// carry several words, and a caller passing a path must quote it first. Input goes through a file
// rather than the command line, which lets it hold NUL bytes. Standard error goes to a second
// file, so the two streams are compared separately; it has to be read back while the temporary
// directory still exists.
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
    // Inputs with embedded NULs are built with an explicit length, since a plain literal would end
    // at the first one. Literals such as "\xFF\xFE" "A" are split because a hex escape takes every
    // hex digit after it, and the A would join the escape. With --from 1 the leading FF FE is a
    // byte order mark and is not output: FF FE 41 00 E9 00 becomes "A" and C3 A9.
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
        {"--to 0", "as is\n", "as is\n"},
        {"--from 15", "", ""},
        {"--to 15", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"--from 1",
         std::string("\xFF\xFE"
                     "A\0\0\0B\0",
                     8),
         std::string("A\0B", 3)},
        // The names of iconv(1) and Python, in any case, '_' as '-'.
        {"--from cp1252", "caf\xE9", "caf\xC3\xA9"},
        {"--from WINDOWS_1252", "caf\xE9", "caf\xC3\xA9"},
        {"--from 1252", "caf\xE9", "caf\xC3\xA9"},
        {"--to windows-1251", "\xD0\xB6", "\xE6"},
        {"--to MacRoman", "\xC3\xA9", "\x8E"},
        {"--to macintosh", "\xC3\xA9", "\x8E"},
        {"--to gbk", "\xE6\x97\xA5", "\xC8\xD5"},
        {"--to UHC", "\xED\x95\x9C", "\xC7\xD1"},
        {"--from mac-cyrillic", "\x80", "\xD0\x90"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = vexocore("iconv " + c.args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Standard input is empty in this run, so the converted text can only have come from the file
    // operand.
    vexotest::TempDir dir;
    vexotest::write_file(dir.file("name"), "R\xE9sum\xE9");
    Outcome r = vexocore("iconv --from 15 " + shell_quote(dir.file("name")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "R\xC3\xA9sum\xC3\xA9");
}

// Each pattern starts and ends with a newline, so it matches a whole row and not part of a longer
// one. Row 21 has the same description as row 19 but an empty name column: a name such as MACROMAN
// is listed under 19 alone. The enu row belongs to the second table, of languages.
TEST(CliIconv, ListsBothTables) {
    Outcome r = vexocore("iconv --list");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n15\tWindows Western European (1252)\tCP1252 WINDOWS-1252 MS-ANSI\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n19\tMac Roman with euro\tMACINTOSH MACROMAN MAC-ROMAN MAC\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n21\tMac Roman with euro\t\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n35\tMac Arabic\tMACARABIC MAC-ARABIC\n"), std::string::npos);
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
        {"--to shift_jis", "", // another table than 932's
         "vexocore: iconv: unknown code page 'shift_jis' (see vexocore iconv --list)\n"},
        {"-c --substitute --to 15", "",
         "vexocore: iconv: --omit and --substitute cannot be used together (see vexocore iconv "
         "--help)\n"},
        {"--from 15 /nonexistent", "",
         "vexocore: /nonexistent: cannot open: No such file or directory\n"},
    };
    // Standard output must stay empty: a refused command line writes nothing before its message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = vexocore("iconv " + c.args, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// As iconv(1): what cannot be converted fails the run (exit 1) naming the
// character and its byte offset, unless -c leaves it out or --substitute
// writes the substitution character; the text before it has gone to the
// pipe.
TEST(CliIconv, WhatCannotBeConvertedFailsAtItsOffset) {
    // Offsets count input bytes from 0, not characters: in "ab" followed by a four-byte emoji the
    // failure is at byte 2. Note what -c covers: it drops characters the target page lacks, and
    // with --from 16 the invalid byte D2, but malformed UTF-8 given to --to still fails with exit
    // 1.
    const struct {
        std::string args, input;
        int status;
        std::string out, err;
    } cases[] = {
        {"--to 15", "\xE6\x97\xA5\xE6\x9C\xAC\n", 1, "",
         "vexocore: cannot convert character U+65E5 at byte 0 of standard input\n"},
        {"--to 15", "ab\xF0\x9F\x98\x80", 1, "ab",
         "vexocore: cannot convert character U+1F600 at byte 2 of standard input\n"},
        {"-c --to 15", "a\xE6\x97\xA5\xE6\x9C\xAC\n", 0, "a\n", ""},
        {"--omit --to 15",
         "\xE6\x97\xA5"
         "b",
         0, "b", ""},
        {"--to 15", "a\x80", 1, "a", "vexocore: invalid UTF-8 at byte 1 of standard input\n"},
        {"-c --to 15", "\xC0\xAF", 1, "", // an overlong form
         "vexocore: invalid UTF-8 at byte 0 of standard input\n"},
        {"--to 15", "\xED\xA0\x80", 1, "", // a surrogate
         "vexocore: invalid UTF-8 at byte 0 of standard input\n"},
        {"--to 15", "ab\xC3", 1, "ab",
         "vexocore: incomplete character at byte 2 of standard input (the input ends inside "
         "it)\n"},
        {"--from 16", "a\xD2", 1, "a",
         "vexocore: invalid input for code page 16 at byte 1 of standard input\n"},
        {"-c --from 16",
         "a\xD2"
         "b",
         0, "ab", ""},
        {"--substitute --from 16", "a\xD2", 0, "a\xEF\xBF\xBD", ""},
        {"--from 1", "AB", 1, "",
         "vexocore: invalid input for code page 1 at byte 0 of standard input\n"},
        {"--from 1",
         "\xFF\xFE"
         "A",
         1, "",
         "vexocore: incomplete character at byte 2 of standard input (the input ends inside "
         "it)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args + " " + c.input);
        Outcome r = vexocore("iconv " + c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // --substitute writes what the library writes for a character the code
    // page lacks.
    char sub[8];
    // The result counts the bytes without the terminating NUL, so 1 means a single substitution
    // byte. It is taken from the library instead of being written here as a literal, and is
    // appended below as a C string.
    ASSERT_EQ(VLIBCUnicodeStrUTF8ToCP(15, "\xE6\x97\xA5", sub, sizeof sub), 1);
    Outcome r = vexocore("iconv --substitute --to 15", "a\xE6\x97\xA5\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("a") + sub + "\n");
}

// Standard output that is a file keeps nothing of a failed run; an offset
// past the first chunk is the input's own.
TEST(CliIconv, NothingPartialStaysInAFile) {
    vexotest::TempDir dir;
    const std::string out = dir.file("out"), in = dir.file("in");
    vexotest::write_file(out, "kept\n");
    // The only character that page 15 lacks comes after 100000 convertible bytes, so output has
    // been produced by the time the run fails.
    vexotest::write_file(in, std::string(100000, 'a') + "\xE6\x97\xA5");
    const std::string cli = shell_quote(VEXO_CLI);
    // The file already holds five bytes and is opened for appending, so the failed run must cut it
    // back to those five bytes, not to nothing.
    EXPECT_EQ(vexotest::run_shell(cli + " iconv --to 15 " + shell_quote(in) + " >>" +
                                  shell_quote(out) + " 2>/dev/null"),
              1);
    EXPECT_EQ(vexotest::read_file(out), "kept\n");
    // The next writer of the same descriptor goes on where the run began.
    EXPECT_EQ(vexotest::run_shell("{ echo kept; " + cli + " iconv --to 15 " + shell_quote(in) +
                                  " 2>/dev/null; echo next; } >" + shell_quote(out)),
              0);
    const std::string both = vexotest::read_file(out);
    EXPECT_TRUE(both == "kept\nnext\n")
        << both.size() << " bytes, " << std::count(both.begin(), both.end(), '\0') << " NUL";
    // The same input without a redirect to a file: here the 100000 converted bytes do arrive
    // before the error.
    Outcome r = vexocore("iconv --to 15 " + shell_quote(in));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.size(), 100000u);
    EXPECT_EQ(r.err, "vexocore: cannot convert character U+65E5 at byte 100000 of " + in + "\n");
}

// Characters cut by the edges of the chunks (two-byte ones at odd offsets,
// three-byte ones everywhere) convert as the library converts them whole.
TEST(CliIconv, CharactersAcrossChunkEdges) {
    // The single leading byte shifts what follows to odd offsets. The loop then adds 33334
    // two-byte and 66666 three-byte characters, 266667 bytes in all with the first.
    std::string utf8 = "a";
    for (int i = 0; i < 100000; ++i)
        utf8 += i % 3 ? "\xE6\x97\xA5" : "\xC3\xA9";
    // A null buffer asks only for the length. The second call needs one byte more for the
    // terminator, which the resize then drops so that the comparison covers the text alone.
    const int n = VLIBCUnicodeStrUTF8ToCP(10, utf8.c_str(), nullptr, 0);
    ASSERT_GT(n, 0);
    std::string gbk(static_cast<std::size_t>(n) + 1, '\0');
    ASSERT_EQ(VLIBCUnicodeStrUTF8ToCP(10, utf8.c_str(), gbk.data(), n + 1), n);
    gbk.resize(static_cast<std::size_t>(n));
    Outcome r = vexocore("iconv --to 10", utf8);
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared inside EXPECT_TRUE, so a mismatch does not print both long strings.
    EXPECT_TRUE(r.out == gbk);
    r = vexocore("iconv --from 10", gbk);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == utf8);
}

// Any size of input in the same small memory: under a limit well below its
// size (the tool alone needs some 60 MB of address space, ICU's data
// included).
TEST(CliIconv, ConvertsInConstantMemory) {
#if defined(VEXOTEST_SANITIZER_ADDRESS_SPACE)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#else
    VEXO_SKIP_UNDER_EMULATOR(vexotest::kEmulatorMemoryLimit);
    std::string out;
    const std::string cli = shell_quote(VEXO_CLI);
    for (const char *dir : {"--to 15", "--from 15"}) {
        // The input is 160 MiB, while ulimit -v counts in KiB and allows about 98 MiB. The
        // parentheses keep the limit to the subshell that runs the tool, leaving head, tr and wc
        // free of it. The pipeline's status is that of wc, so a tool that ran out of memory would
        // show in the byte count and not in the 0 expected here.
        ASSERT_EQ(vexotest::run_shell("head -c 167772160 /dev/zero | tr '\\0' e | (ulimit -v "
                                      "100000; " +
                                          cli + " iconv " + dir + ") | wc -c",
                                      &out),
                  0);
        // The letter e is one byte on both sides, so the output is as long as the input in either
        // direction.
        EXPECT_EQ(out, "167772160\n") << dir;
    }
#endif
}

TEST(CliPunycode, EncodesAndDecodesEachLabel) {
    Outcome r = vexocore("punycode encode b\xC3\xBC"
                         "cher abc \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(r.status, 0) << r.err;
    // A label of ASCII letters alone still gets the trailing delimiter, "abc-", while one without
    // any ASCII has no delimiter at all. Decoding below takes the same three forms back.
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
    // A label that decodes but does not encode back to itself is refused like one the decoder
    // rejects; only the code in the message differs.
    for (const auto &b : bad) {
        r = vexocore(std::string("punycode decode ") + b.label);
        EXPECT_EQ(r.status, 2) << b.label;
        EXPECT_EQ(r.out, "") << b.label;
        EXPECT_EQ(r.err,
                  std::string("vexocore: ") + b.label + ": cannot decode (" + b.code + ")\n");
    }
}

TEST(CliPunycode, StopsAtTheFirstBadLabel) {
    // The good label before the bad one is already printed, and "abc-" after it, though valid, is
    // not.
    Outcome r = vexocore("punycode decode bcher-kva bcher-k_a abc-");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "b\xC3\xBC"
                     "cher\n");
    EXPECT_EQ(r.err, "vexocore: bcher-k_a: cannot decode (ERR_BAD_PARAMETERS)\n");
    // A lone FF is not UTF-8; the message repeats the byte as it was given.
    r = vexocore("punycode encode \xFF");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: \xFF: cannot encode (ERR_UNKNOWN)\n");
    // No subcommand, no label and an unknown subcommand: only the status and the mention of the
    // command are checked, so the wording may change.
    for (const char *args : {"punycode", "punycode encode", "punycode upcase abc"}) {
        r = vexocore(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("punycode"), std::string::npos) << args;
    }
}

} // namespace
