// vexocore sem, connections and smb-pids as scripts use them, in the sandbox
// (SysV keys, /tmp/lock, /proc and /usr/vexo/bin of its own).
#include "cli/cli_support.hpp"

#include <string>

namespace {

using clitest::Outcome;
using clitest::run;

// Stdout must match out exactly, while stderr need only contain err, so a row fixes the part of
// the message that matters. The members are plain pointers: text that a row points to must outlive
// the check.
struct Case {
    const char *line;
    int status;
    const char *out, *err; // err: a part of stderr, "" for none at all
};

// Uses only EXPECT, so one failing row does not hide the rows after it. The command line goes into
// each message because the rows share one loop.
void check(const Case &c, const std::string &input = "") {
    Outcome r = run(c.line, input);
    EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.line;
    // The empty case needs a test of its own: find("") succeeds at position 0 in any text, so a
    // noisy stderr would pass.
    if (!*c.err)
        EXPECT_EQ(r.err, "") << c.line;
    else
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.line << "\n" << r.err;
}

// A program's own status passes through (7), a fatal signal gives 128 plus its number (9 gives
// 137), 127 means not found, 126 not executable, 125 a refusal or failure of the tool itself, and
// 1 a semaphore held elsewhere.
TEST(CliSem, StatusesOfTheProgramAndOfTheTool) {
    // Rows run in order on the same semaphore (0x42 is 66), so each depends on the last one having
    // let go. In the nested trylock row the inner tool exits 1 and the outer one passes that on as
    // its program's status.
    const Case cases[] = {
        {"$V sem lock 0x42 -- sh -c 'echo in; exit 7'", 7, "in\n", ""},
        {"$V sem lock 66 -- sh -c 'kill -KILL $$'", 128 + 9, "", ""},
        {"$V sem trylock 0x42 -- true", 0, "", ""},
        {"$V sem lock 0x42 -- /no/such/program", 127, "",
         "vexocore: sem lock: /no/such/program: No such file or directory"},
        {"$V sem lock 0x42 -- /etc/passwd", 126, "", "Permission denied"},
        {"$V sem lock zz -- true", 125, "", "bad IPC key 'zz'"},
        {"$V sem lock 0x42", 125, "", "the program to run goes after"},
        {"$V sem lock -- true", 125, "", "arguments are missing"},
        {"$V sem lock 1 2 -- true", 125, "", "too many arguments"},
        {"$V sem lock 0x42 -- $V sem trylock 0x42 -- echo never", 1, "",
         "vexocore: sem 0x42: held by another process"},
        {"$V sem lock 0x42 -- $V sem lock 0x43 -- echo nested", 0, "nested\n", ""},
        {"$V sem lock --help >/dev/full", 125, "", "cannot write the help"},
    };
    for (const Case &c : cases)
        check(c);
    // grep -c prints 0 but exits 1 when nothing matches, so the output is compared and not the
    // status.
    Outcome r = run("ipcs -s | grep -c 0x0000004[23]");
    EXPECT_EQ(r.out, "0\n") << "each set removed by its last close";
}

// The program holds the semaphore even when the tool that started it is
// killed, and the kernel frees it when the program ends.
TEST(CliSem, ProgramHoldsTheLockForItsWholeLife) {
    // The exec keeps the pid written to /tmp/p, so the later kill hits the holder itself. A
    // non-empty /tmp/p shows that the program runs and so has the lock; only then is the tool
    // killed. The 0.2 seconds let the killed sleep end.
    Outcome r = run("$V sem lock 0x51 -- sh -c 'echo $$ >/tmp/p; exec sleep 100' & w=$!;"
                    "while [ ! -s /tmp/p ]; do sleep 0.01; done; kill -KILL $w; wait $w;"
                    "$V sem trylock 0x51 -- true; echo held=$?;"
                    "kill $(cat /tmp/p); sleep 0.2; $V sem trylock 0x51 -- echo free");
    EXPECT_EQ(r.out, "held=1\nfree\n") << r.err;
}

TEST(CliConnections, CountAndLoginCheck) {
    // The copy of sleep gives processes the name smbd; five of them are reported as 3. Order
    // matters: a later row writes to /etc.defaults, which an earlier one makes.
    const Case cases[] = {
        {"$V connections", 0, "0\n", ""},
        {"mkdir -p /tmp/b && cp /bin/sleep /tmp/b/smbd && for i in 1 2 3 4 5; do "
         "/tmp/b/smbd 100 >/dev/null 2>&1 & done; sleep 0.2; $V connections; kill $(jobs -p)",
         0, "3\n", ""},
        {"$V connections --login", 0, "0\n", ""},
        {"mkdir -p /etc.defaults && echo maxservices=0 >/etc.defaults/vexoinfo.conf;"
         "$V connections --login -w 1",
         1, "", ""},
        {"echo maxservices=0 >/etc.defaults/vexoinfo.conf; $V connections --login -v", 1, "",
         "no room for one more connection"},
        {"$V connections --login -w 0 >/dev/null; flock /tmp/lock/lock_connect "
         "$V connections --login --wait=0",
         1, "", "vexocore: lock connect: held by another process"},
        {"$V connections -w 1", 2, "", "--wait has no effect without --login"},
        {"$V connections --login -w x", 2, "", "bad number of seconds 'x'"},
        {"$V connections extra", 2, "", "too many arguments"},
    };
    for (const Case &c : cases)
        check(c);
}

TEST(CliSmbPids, PidsOfAUserOrShare) {
    // A stand-in status program; it logs its arguments.
    const std::string fake =
        "rm -f /tmp/args; mkdir -p /usr/vexo/bin && printf '%s\\n' '#!/bin/sh' 'printf \"[%s]\" "
        "\"$@\" "
        ">>/tmp/args' 'cat /tmp/out' >/usr/vexo/bin/smbstatus && chmod +x "
        "/usr/vexo/bin/smbstatus && printf '100\\tw\\tbob\\th\\tdocs\\n100\\tw\\tbob\\th\\tmedia\\n"
        "200\\tw\\tbob\\th\\tdocs\\n\\n' >/tmp/out; ";
    // The lines are joined at run time, so they are held as strings here and lent to Case only for
    // the check.
    const struct {
        std::string line;
        int status;
        const char *out, *err;
    } cases[] = {
        {fake + "$V smb-pids --user bob", 0, "100\n200\n", ""},
        {fake + "$V smb-pids -S docs; cat /tmp/args", 0, "100\n200\n[-S][docs]", ""},
        {fake + "$V smb-pids --share 'x; touch /tmp/c'; cat /tmp/args; ls /tmp/c", 2,
         "[-S][x; touch /tmp/c]", "No such file"},
        {fake + "$V smb-pids --user nobody", 1, "", ""},
        {fake + "$V smb-pids -v --user nobody", 1, "", "no sessions of user 'nobody'"},
        {"$V smb-pids", 2, "", "name a --user or a --share"},
        {"$V smb-pids --user a --share b", 2, "", "cannot be used together"},
    };
    for (const auto &c : cases)
        check({c.line.c_str(), c.status, c.out, c.err});
}

} // namespace
