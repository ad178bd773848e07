// vexocore bom-strip FILE: removes a UTF-8 byte-order mark.
#include "command.hpp"

#include <vexocore/file.h>

namespace {

int main_bom_strip(int argc, char **argv) {
    const char *pos[1] = {};
    int status = vexocli::parse_args(argc, argv, pos, 1, "usage: vexocore bom-strip FILE",
                                     "Removes the UTF-8 byte-order mark from the start of FILE;\n"
                                     "a file without one is left as it is.\n",
                                     [](int &) { return int{vexocli::kNotAnOption}; });
    if (status >= 0)
        return status;
    return VLIBCFileUTF8BomStrip(pos[0]) == 0 ? vexocli::kExitOk : vexocli::fail(pos[0]);
}

const vexocli::Command cmd("bom-strip", "bom-strip FILE  remove a UTF-8 byte-order mark",
                           &main_bom_strip);

} // namespace
