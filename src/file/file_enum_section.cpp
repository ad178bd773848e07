#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"
#include "internal/read_open.hpp"

#include <vexocore/file.h>

namespace {

// Header lines this long or longer (LF included) end the listing.
constexpr std::size_t kMaxHeader = 1024;

} // namespace

int VLIBCFileEnumSection(const char *szFile, SzList **ppList) {
    if (!szFile || !ppList || !*ppList) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd = vlibc::open_for_reading(szFile);
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    vlibc::LineReader reader(fd.get());
    vlibc::LineReader::Piece line;
    while (reader.next_piece({}, &line)) {
        if (!VLIBCIFileIsSection(line.data, static_cast<int>(line.size)))
            continue;
        if (line.size >= kMaxHeader)
            return -1;
        // The name lies between the first '[' and the last ']' of the line
        // as a C string sees it, trimmed.
        std::string_view text =
            vlibc::str::trim_unquote(vlibc::until_nul(std::string_view(line.data, line.size)));
        std::size_t close = text.rfind(']');
        std::string_view name =
            close == std::string_view::npos ? text.substr(1) : text.substr(1, close - 1);
        const vlibc::file::TerminatedLine hold(line.data, line.size);
        line.data[name.data() - line.data + name.size()] = '\0';
        if (VLIBCSzListPush(ppList, name.data()) < 0)
            return -1;
    }
    if (reader.failed()) {
        VLIBC_ERR(vlibc::read_failure(reader));
        return -1;
    }
    return (*ppList)->nItem;
}
