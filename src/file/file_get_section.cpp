#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"
#include "internal/read_open.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

int VLIBCFileGetSection(const char *szFile, const char *szSection, SzHash **ppHash) {
    if (!szFile || !szSection || !ppHash || !*ppHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // The splitter's list: a body line that does not split goes through the
    // splitter itself, so the error state tells what it would.
    vlibc::file::OwnedList work{VLIBCSzListAlloc(512)};
    if (!work.p) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    vlibc::UniqueFd fd = vlibc::open_for_reading(szFile);
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    vlibc::LineReader reader(fd.get());
    vlibc::LineReader::Piece line;
    // Only lines that begin with '[' can be the header.
    bool found = false;
    while (!found && reader.next_piece({}, &line)) {
        const int len = static_cast<int>(line.size);
        found = line.data[0] == '[' && VLIBCIFileIsSection(line.data, len) &&
                VLIBCIFileMatchSection(line.data, len, szSection) == 1;
    }
    if (found && !vlibc::file::read_pairs(reader, true, &work.p, ppHash))
        return -1;
    if (reader.failed()) {
        VLIBC_ERR(vlibc::read_failure(reader));
        return -1;
    }
    return VLIBCSzHashGetLength(*ppHash);
}
