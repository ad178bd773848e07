// vexocore sections FILE: lists the sections of a section file.
#include "command.hpp"

#include <vexocore/file.h>
#include <vexocore/list.h>

#include <cstdio>

namespace {

const char kUsage[] = "usage: vexocore sections FILE";

int main_sections(int argc, char **argv) {
    const char *pos[1] = {};
    int status = vexocli::parse_args(argc, argv, pos, 1, kUsage,
                                     "Prints the name of every section header of FILE, one a "
                                     "line, in file order.\n",
                                     [](int &) { return int{vexocli::kNotAnOption}; });
    if (status >= 0)
        return status;
    SzList *names = VLIBCSzListAlloc(0);
    if (!names || VLIBCFileEnumSection(pos[0], &names) < 0) {
        VLIBCSzListFree(names);
        return vexocli::fail(pos[0]);
    }
    for (int i = 0; i < names->nItem; ++i)
        std::printf("%s\n", names->pszItem[i]);
    VLIBCSzListFree(names);
    return std::fflush(stdout) == 0 ? vexocli::kExitOk
                                    : vexocli::usage_error("sections: cannot write the names");
}

const vexocli::Command cmd("sections", "sections FILE  list the sections of a section file",
                           &main_sections);

} // namespace
