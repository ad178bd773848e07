// Round trip of the tool, as a property: for random keys and values,
// "vexocore set FILE KEY VALUE" either refuses (file unchanged) or "vexocore
// get FILE KEY" prints VALUE back byte for byte, in the default format and
// with --quoted, from the command line and from standard input.
#include "cli/cli_support.hpp"

#include <random>
#include <string>

namespace {

using vexotest::read_file;
using vexotest::shell_quote;

// Bytes that matter to the readers and the shell, and some plain ones.
std::string random_text(std::mt19937 &rng, std::size_t max_len) {
    static const std::string kBytes[] = {"a", "b", "Z", "0",  " ", "\t", "\"", "'",        "=",
                                         "#", ";", "%", "\\", "-", "\r", "\n", "\xc3\xa9", "$"};
    std::size_t len = std::uniform_int_distribution<std::size_t>(0, max_len)(rng);
    std::string s;
    for (std::size_t i = 0; i < len; ++i)
        s += kBytes[std::uniform_int_distribution<std::size_t>(0, std::size(kBytes) - 1)(rng)];
    return s;
}

bool may_be_refused(const std::string &key, const std::string &value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return key.empty() || value.find_first_of("\r\n") != std::string::npos ||
           key.find_first_of("\r\n=") != std::string::npos || key[0] == '#' || key[0] == ';' ||
           blank(key.front()) || blank(key.back()) ||
           (key.size() >= 2 && key.front() == '"' && key.back() == '"');
}

TEST(CliRoundTrip, SetThenGetGivesTheValueOrSetRefuses) {
    vexotest::TempDir dir;
    const std::string file = dir.file("f.conf"), q = shell_quote(file);
    vexotest::write_file(file, "# fixture\nfirst=1\n");
    std::mt19937 rng(20261224);
    int written = 0, refused = 0;
    for (int i = 0; i < 150; ++i) {
        std::string key = random_text(rng, 6), value = random_text(rng, 10);
        const bool quoted = i % 3 == 1, from_stdin = i % 4 == 3;
        SCOPED_TRACE("case " + std::to_string(i) + " key " + shell_quote(key) + " value " +
                     shell_quote(value) + (quoted ? " --quoted" : "") +
                     (from_stdin ? " --value-stdin" : ""));
        std::string before = read_file(file);
        std::string line = "$V set " + std::string(quoted ? "--quoted " : "") + "-- " + q + " " +
                           shell_quote(key) + (from_stdin ? "" : " " + shell_quote(value));
        if (from_stdin)
            line = "$V set --value-stdin " + std::string(quoted ? "--quoted " : "") + "-- " + q +
                   " " + shell_quote(key);
        clitest::Outcome set = clitest::run(line, from_stdin ? value + "\n" : "");
        if (set.status != 0) {
            EXPECT_EQ(set.status, 2) << set.err;
            EXPECT_TRUE(may_be_refused(key, value)) << set.err;
            EXPECT_EQ(read_file(file), before);
            ++refused;
            continue;
        }
        clitest::Outcome get = clitest::run("$V get -- " + q + " " + shell_quote(key));
        EXPECT_EQ(get.status, 0) << get.err;
        EXPECT_EQ(get.out, value + "\n");
        ++written;
    }
    // The generator must exercise both outcomes, or the property says nothing.
    EXPECT_GT(written, 25);
    EXPECT_GT(refused, 20);
}

} // namespace
