/*
 * Reads the pairs of one section into the caller's hash with two loops over a single reader. The
 * first consumes lines up to and including the wanted header, so the second starts at the
 * section's first body line. The result is the size of the whole hash, so a missing section
 * returns the count that the hash came in with.
 */
#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/string.h>

#include <fcntl.h>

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
    vlibc::UniqueFd fd(::open(szFile, O_RDONLY | O_CLOEXEC));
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
        // The cheap test of the first byte spares other lines the two calls, and only an exact 1
        // from the match counts as found.
        found = line.data[0] == '[' && VLIBCIFileIsSection(line.data, len) &&
                VLIBCIFileMatchSection(line.data, len, szSection) == 1;
    }
    // Testing found first keeps a failed search from reading on. A line that begins with '[' ends
    // the section even when it lacks the ']' of a proper header.
    while (found && reader.next_piece({}, &line) && line.data[0] != '[') {
        const vlibc::file::TerminatedLine hold(line.data, line.size);
        std::string_view text(line.data, line.size);
        if (reader.may_hold_nul())
            text = vlibc::until_nul(text);
        auto pair = vlibc::file::sep_pair(text);
        if (!pair) {
            VLIBCStrSepPair(line.data, &work.p);
            VLIBCSzListRemoveAll(work.p);
            continue;
        }
        vlibc::file::terminate_pair(*pair);
        if (VLIBCSzHashSetValue(ppHash, pair->first.data(), pair->second.data()) < 0)
            return -1;
    }
    return VLIBCSzHashGetLength(*ppHash);
}
