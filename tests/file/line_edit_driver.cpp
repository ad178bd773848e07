// Runs one line editor on a file, for tests that trace it or make its
// system calls fail from outside (strace --inject): "OP FILE ARG...".
// Prints "RESULT 0xCODE" and exits 0 when the editor succeeded, 2 when it
// failed, 1 for a miss.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/list.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int edit(const std::string &op, const char *f, char **a) {
    auto pat = [](const char *s) { return std::strcmp(s, "-") ? s : nullptr; };
    if (op == "add")
        return VLIBCFileAddLine(f, pat(a[0]), a[1], std::atoi(a[2]));
    if (op == "set")
        return VLIBCFileSetLine(f, a[0], pat(a[1]), std::atoi(a[2]));
    if (op == "remove")
        return VLIBCFileRemoveLine(f, a[0]);
    if (op == "replace")
        return VLIBCFileReplaceLine(f, a[0], pat(a[1]), static_cast<unsigned>(std::atoi(a[2])));
    if (op == "sub")
        return VLIBCFileReplaceSubStr(f, a[0], a[1]);
    if (op == "add_key" || op == "set_key") {
        SzList *keys = VLIBCSzListAlloc(512);
        VLIBCSzListPush(&keys, a[0]);
        int r = op == "add_key" ? VLIBCFileAddLineByKey(f, keys, a[1], std::atoi(a[2]), "\n")
                                : VLIBCFileSetLineByKey(f, keys, a[1], "\n");
        VLIBCSzListFree(keys);
        return r;
    }
    if (op == "line_comment")
        return VLIBCFileLineComment(f, a[0], std::atoi(a[1]));
    if (op == "comment")
        return VLIBCFileComment(f, a[0], std::atoi(a[1]));
    if (op == "inverse")
        return VLIBCFileIInverse(f) == 0 ? 1 : -1;
    if (op == "bom")
        return VLIBCFileUTF8BomStrip(f) == 0 ? 1 : -1;
    std::fprintf(stderr, "unknown operation %s\n", op.c_str());
    std::exit(3);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3)
        return 3;
    int r = edit(argv[1], argv[2], argv + 3);
    std::printf("%d 0x%04X\n", r, static_cast<unsigned>(VLIBCErrGet()));
    return r < 0 ? 2 : r == 0 ? 1 : 0;
}
