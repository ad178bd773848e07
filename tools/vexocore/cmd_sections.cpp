// vexocore sections FILE: lists the sections of a section file.
#include "command.hpp"
#include "kv_rules.hpp"
#include "kv_write.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/list.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Owns the list of names for one run. The reader is given the address of l and may replace the
// pointer, so the destructor frees the current one.
struct Names {
    SzList *l = VLIBCSzListAlloc(0);
    ~Names() { VLIBCSzListFree(l); }
};

int run(vexocli::Call &call) {
    const char *file = call.args[0];
    std::string path;
    if (int status = vexocli::target_path(call, file, &path); status >= 0)
        return status;
    Names names;
    if (!names.l)
        return vexocli::report_failure(file, "out of memory");
    VLIBCErrSet(0); // a header too long for the reader sets no code
    // A failure that leaves the code at 0 can therefore only be the long header, and gets a
    // message of its own.
    if (VLIBCFileEnumSection(file, &names.l) < 0)
        return VLIBCErrGet()
                   ? vexocli::report_failure(file, vexocli::failed_step(file, false))
                   : call.error(std::string(file) + ": a header line of 1024 bytes or more");
    // The names are joined first and written in one go, after the whole file has been read, so a
    // read that fails prints no partial list.
    std::string out;
    for (int i = 0; i < names.l->nItem; ++i)
        out += std::string(names.l->pszItem[i]) + "\n";
    // Flushing here lets a late write error still change the exit status.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return call.error(std::string("standard output: ") + std::strerror(errno));
    return vexocli::kExitOk;
}

const vexocli::Command cmd({
    .name = "sections",
    .usage = {"FILE"},
    .summary = "Print the name of every section header of the section file FILE",
    .help = "One name a line, in file order, a name that occurs twice twice.\n"
            "\n"
            "exit status: 0 printed; 2 FILE cannot be read, or a usage error.\n",
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {vexocli::Complete::kFile},
    .run = run,
});

} // namespace
