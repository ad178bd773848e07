/*
 * Loads the key=value lines of a file into the caller's hash, leaving out comment lines. A line is
 * split into views of the reader's buffer, which are then terminated in place and handed to the
 * hash as C strings. The result is the size of the whole hash, entries from before the call
 * included.
 */
#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/string.h>

#include <fcntl.h>

int VLIBCFileGetPair(const char *szFile, SzHash **ppHash) {
    if (!szFile || !ppHash || !*ppHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd(::open(szFile, O_RDONLY | O_CLOEXEC));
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
    vlibc::LineReader::Piece line;
    while (reader.next_piece({}, &line)) {
        // Has to stay in scope until the pair is stored, since the value's NUL may fall on the
        // byte saved here.
        const vlibc::file::TerminatedLine hold(line.data, line.size);
        std::string_view text(line.data, line.size);
        if (reader.may_hold_nul())
            text = vlibc::until_nul(text);
        if (vlibc::file::is_comment(text))
            continue;
        auto pair = vlibc::file::sep_pair(text);
        if (!pair) {
            VLIBCStrSepPair(line.data, &work.p);
            // Empties the list so that pieces of this line do not mix with those of the next.
            VLIBCSzListRemoveAll(work.p);
            continue;
        }
        vlibc::file::terminate_pair(*pair);
        if (VLIBCSzHashSetValue(ppHash, pair->first.data(), pair->second.data()) < 0)
            return -1;
    }
    return VLIBCSzHashGetLength(*ppHash);
}
