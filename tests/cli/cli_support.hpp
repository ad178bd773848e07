// Runs the vexocore tool as a script would and collects what it did.
#pragma once

#include "support/test_support.hpp"

#include <string>

namespace clitest {

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the bash command line `line`, in which "$V" is the tool, with stdin
// fed from the bytes given; returns its exit status, stdout and stderr.
inline Outcome run(const std::string &line, const std::string &input = "") {
    vexotest::TempDir dir;
    std::string in = dir.file("stdin"), err = dir.file("stderr");
    vexotest::write_file(in, input);
    Outcome r;
    r.status =
        vexotest::run_shell("export V=" + vexotest::shell_quote(VEXO_CLI) + "; exec bash -c " +
                                vexotest::shell_quote(line) + " <" + vexotest::shell_quote(in) +
                                " 2>" + vexotest::shell_quote(err),
                            &r.out);
    r.err = vexotest::read_file(err);
    return r;
}

} // namespace clitest
