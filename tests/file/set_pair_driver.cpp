// set_pair_driver FILE KEY=VALUE...: VLIBCFileSetPair for the reliability
// tests, which run it under strace; reports a failure as the tool does.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
    if (argc < 2)
        return 2;
    SzHash *pairs = VLIBCSzHashAlloc(0);
    for (int i = 2; i < argc; ++i) {
        const char *eq = std::strchr(argv[i], '=');
        if (!eq || VLIBCSzHashSetValue(
                       &pairs, std::string(argv[i], static_cast<std::size_t>(eq - argv[i])).c_str(),
                       eq + 1) < 0)
            return 2;
    }
    int r = VLIBCFileSetPair(argv[1], pairs, nullptr);
    VLIBCSzHashFree(pairs);
    if (r == 0)
        return 0;
    // The tool's words for the steps of a rewrite.
    const int code = VLIBCErrGet(), err = VLIBCErrGetErrno();
    std::string file = argv[1], step;
    switch (code) {
    case ERR_OPEN_FAILED:
        step = "cannot create temporary file in " + file.substr(0, file.rfind('/'));
        break;
    case ERR_READ_FAILED:
        step = "cannot read";
        break;
    case ERR_WRITE_FAILED:
        step = "cannot write";
        break;
    case ERR_RENAME_FAILED:
        step = "cannot replace the file";
        break;
    default:
        step = "failed";
    }
    std::fprintf(stderr, "vexocore: %s: %s: %s (%s)\n", argv[1], step.c_str(), std::strerror(err),
                 VLIBCErrName(code));
    return 2;
}
