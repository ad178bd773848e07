#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"
#include "internal/read_open.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

int VLIBCFileGetPair(const char *szFile, SzHash **ppHash) {
    if (!szFile || !ppHash || !*ppHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd = vlibc::open_for_reading(szFile);
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // The splitter's list: a line that does not split goes through the
    // splitter itself, so the error state tells what it would.
    vlibc::file::OwnedList work{VLIBCSzListAlloc(512)};
    if (!work.p)
        return -1;
    vlibc::LineReader reader(fd.get());
    if (!vlibc::file::read_pairs(reader, false, &work.p, ppHash))
        return -1;
    if (reader.failed()) {
        VLIBC_ERR(vlibc::read_failure(reader));
        return -1;
    }
    return VLIBCSzHashGetLength(*ppHash);
}
