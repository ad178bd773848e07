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
    const int code = VLIBCErrGet();
    std::fprintf(stderr, "vexocore: %s: %s (0x%04X)\n", argv[1], rgszErrMsg[code >> 8],
                 static_cast<unsigned>(code));
    return 2;
}
