// Helpers of the process tests: a probe script that records what its
// process sees, and waiting for a file that a detached process writes or
// for a shell test to hold.
#pragma once

#include "support/test_support.hpp"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace proctest {

// Writes an executable shell script at path whose body is body.
inline void write_script(const std::string &path, const std::string &body) {
    vexotest::write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// The body of a probe that writes to out, one "key=value" per line: its
// arguments, environment, working directory, session and descriptors 0-2,
// and the targets of all its descriptors.
inline std::string probe_body(const std::string &out) {
    return "f0=$(readlink /proc/$$/fd/0); f1=$(readlink /proc/$$/fd/1);"
           " f2=$(readlink /proc/$$/fd/2);"
           " { echo \"argc=$#\"; for a in \"$0\" \"$@\"; do echo \"arg=$a\"; done;"
           " env | sed 's/^/env:/'; echo \"cwd=$(pwd)\";"
           " echo \"sid=$(cut -d' ' -f6 /proc/$$/stat) pid=$$\";"
           " echo \"fd0=$f0\"; echo \"fd1=$f1\"; echo \"fd2=$f2\";"
           " for f in /proc/$$/fd/*; do echo \"open=$(readlink $f)\"; done; } > '" +
           out + ".part' 2>&1; mv '" + out + ".part' '" + out + "'\n";
}

// Waits up to 5 s for path to exist.
inline bool wait_for(const std::string &path) {
    for (int i = 0; i < 500; ++i) {
        if (vexotest::path_exists(path))
            return true;
        usleep(10000);
    }
    return false;
}

// Runs the shell test until it holds, up to 20 s (a loaded machine).
inline bool eventually(const std::string &test) {
    for (int i = 0; i < 400; ++i) {
        if (vexotest::run_shell(test) == 0)
            return true;
        usleep(50000);
    }
    return false;
}

inline bool has_line(const std::string &text, const std::string &line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

} // namespace proctest
