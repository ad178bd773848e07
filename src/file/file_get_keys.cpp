#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"
#include "internal/read_open.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

namespace {

// The key of a line is its first non-empty piece cut at any delimiter; the
// value is all of the line after the delimiter that ends it.  Both views
// are trimmed and unquoted; nullopt when no delimiter follows the key.
std::optional<std::pair<std::string_view, std::string_view>> split(std::string_view line,
                                                                   std::string_view delims) {
    // With delimiters " =", the line "  port = 80" gives b = 2 and e = 6: the key is "port" and
    // the value "= 80", as just one delimiter is consumed.
    std::size_t b = line.find_first_not_of(delims);
    if (b == std::string_view::npos)
        return std::nullopt;
    std::size_t e = line.find_first_of(delims, b);
    if (e == std::string_view::npos)
        return std::nullopt;
    return std::pair{vlibc::str::trim_unquote(line.substr(b, e - b)),
                     vlibc::str::trim_unquote(line.substr(e + 1))};
}

} // namespace

int VLIBCFileGetKeys(const char *szFile, SzList *pWanted, SzHash **ppHash, const char *szDelim) {
    if (!szFile || !ppHash || !*ppHash || !szDelim) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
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
    if (pWanted && !VLIBCSzListOr(&work.p, pWanted, 0)) {
        VLIBC_LOG(LOG_ERR, "VLIBCSzListOr() failed!! vexoerr=[0x%04X]",
                  static_cast<unsigned>(VLIBCErrGet()));
        return -1;
    }
    const bool all = work.p->nItem == 0;
    vlibc::LineReader reader(fd.get());
    vlibc::LineReader::Piece line;
    while (reader.next_piece({}, &line)) {
        const vlibc::file::TerminatedLine hold(line.data, line.size);
        std::string_view text(line.data, line.size);
        if (reader.may_hold_nul())
            text = vlibc::until_nul(text);
        if (vlibc::file::is_comment(text))
            continue;
        auto pair = split(text, szDelim);
        if (!pair)
            continue;
        vlibc::file::terminate_pair(*pair);
        const char *key = pair->first.data();
        if (!all) {
            const int at = VLIBCSzListFind(work.p, key);
            if (at < 0)
                continue;
            VLIBCSzListRemove(work.p, at);
        }
        if (VLIBCSzHashSetValue(ppHash, key, pair->second.data()) < 0)
            return -1;
        if (!all && work.p->nItem == 0)
            break;
    }
    if (reader.failed()) {
        VLIBC_ERR(vlibc::read_failure(reader));
        return -1;
    }
    return VLIBCSzHashGetLength(*ppHash);
}
