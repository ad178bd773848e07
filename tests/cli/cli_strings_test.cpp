// The sh-escape and hex commands: their output, exit statuses and refusals.
#include "support/test_support.hpp"

#include <string>

namespace {

using vexotest::run_shell;
using vexotest::shell_quote;

// Quoted once here, since every use pastes it into a shell command line.
const std::string kCli = shell_quote(VEXO_CLI);

TEST(CliStrings, Table) {
    const struct {
        const char *id;
        std::string args; // shell words after "vexocore"
        int status;
        std::string out;
    } cases[] = {
        {"escape_quotes", "sh-escape 'rm -f %s' \"it's\"", 0, "rm -f 'it'\\''s'\n"},
        {"escape_numbers", "sh-escape 'kill -%d %u' 9 4000000000", 0, "kill -9 4000000000\n"},
        {"escape_percent_and_unknown", "sh-escape '100%% %x'", 0, "100% ''\n"},
        {"escape_too_few", "sh-escape '%s %s' a", 2, ""},
        {"escape_too_many", "sh-escape '%s' a b", 2, ""},
        {"escape_not_an_int", "sh-escape '%d' 1x", 2, ""},
        {"escape_int_out_of_range", "sh-escape '%d' 2147483648", 2, ""},
        {"escape_negative_unsigned", "sh-escape '%u' -1", 2, ""},
        {"escape_dash_argument", "sh-escape -- '%s' -n", 0, "'-n'\n"},
        {"hex_encode", "hex encode 'A b'", 0, "412062\n"},
        {"hex_decode", "hex decode x41x42", 0, "AB"},
        {"hex_decode_lower_case", "hex decode 41a2x4b", 0, "A\xA2K"},
        {"hex_decode_not_hex_refused", "hex decode 41g2", 2, ""},
        {"hex_decode_odd_refused", "hex decode 414", 2, ""},
        {"hex_unknown_verb", "hex print 41", 2, ""},
        {"escape_dash_format_needs_dashes", "sh-escape -n", 2, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        EXPECT_EQ(run_shell(kCli + " " + c.args + " 2>/dev/null", &out), c.status);
        EXPECT_EQ(out, c.out);
    }
}

// In a pipe the bytes come out exactly; on a terminal a newline ends them,
// so that the prompt comes back on a line of its own.
TEST(CliStrings, HexDecodeEndsItsLineOnATerminalOnly) {
    std::string out;
    ASSERT_EQ(run_shell(kCli + " hex decode 4a4B | od -An -c", &out), 0);
    EXPECT_EQ(out, "   J   K\n");
    ASSERT_EQ(
        run_shell("script -qec " + shell_quote(kCli + " hex decode 4a4B") + " /dev/null", &out), 0);
    EXPECT_EQ(out, "JK\r\n"); // the terminal turns LF into CR LF
}

// What sh-escape prints, run by sh, gives the arguments back and runs
// nothing else.
TEST(CliStrings, EscapedLineRunsAsGiven) {
    vexotest::TempDir dir;
    const std::string canary = dir.file("canary");
    // Mixes a quote, both forms of command substitution, a semicolon and a newline; if either
    // substitution ran, the canary file would appear.
    const std::string hostile = "a'b $(touch " + canary + ") `touch " + canary + "`;\n";
    std::string line;
    // The tool turns %% into % and %s into the quoted argument, so the line becomes printf '[%s]'
    // followed by one word. The outer double quotes let the single quotes reach the tool.
    ASSERT_EQ(run_shell(kCli + " sh-escape \"printf '[%%s]' %s\" " + shell_quote(hostile), &line),
              0);
    std::string out;
    EXPECT_EQ(run_shell(line, &out), 0);
    EXPECT_EQ(out, "[" + hostile + "]");
    EXPECT_FALSE(vexotest::path_exists(canary));
}

} // namespace
