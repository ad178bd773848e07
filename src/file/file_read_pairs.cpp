/*
 * Fills a hash from the key and value lines that a LineReader hands out.
 */
#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"

#include <vexocore/hash.h>
#include <vexocore/string.h>

namespace vlibc::file {

bool read_pairs(LineReader &reader, bool body, SzList **work, SzHash **hash) {
    LineReader::Piece line;
    // With body set, a line starting with '[' ends the loop after the reader has already handed it
    // out.
    while (reader.next_piece({}, &line) && !(body && line.data[0] == '[')) {
        const TerminatedLine hold(line.data, line.size);
        std::string_view text(line.data, line.size);
        if (reader.may_hold_nul())
            text = until_nul(text);
        if (!body && is_comment(text))
            continue;
        auto pair = sep_pair(text);
        if (!pair) {
            VLIBCStrSepPair(line.data, work);
            VLIBCSzListRemoveAll(*work);
            continue;
        }
        terminate_pair(*pair);
        if (VLIBCSzHashSetValue(hash, pair->first.data(), pair->second.data()) < 0)
            return false;
    }
    // A read error ends the loop too and arrives here as true; only the reader can tell it from
    // the end.
    return true;
}

} // namespace vlibc::file
