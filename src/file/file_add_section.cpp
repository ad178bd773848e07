#include "file/file_hash_write.hpp"
#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"

#include <vexocore/file.h>

#include <fcntl.h>
#include <unistd.h>

// Appends in place: the file is extended, not replaced, so a crash may leave
// a partial section at its end.
int VLIBCFileAddSection(const char *szFile, const char *szSection, SzHash *pHash,
                        const char *szFormat) {
    if (!szFile || !szSection || !pHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd(vlibc::file::open_in_place(szFile, O_RDWR | O_CREAT | O_APPEND, 0666));
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    int last = -1;
    {
        vlibc::LineReader reader(fd.get());
        vlibc::LineReader::Piece line;
        while (reader.next_piece({}, &line)) {
            const int n = static_cast<int>(line.size);
            if (line.data[0] == '[' && VLIBCIFileIsSection(line.data, n) &&
                VLIBCIFileMatchSection(line.data, n, szSection) == 1)
                return 0;
            last = static_cast<unsigned char>(line.data[line.size - 1]);
        }
        if (reader.failed())
            return -1;
    }
    // A refused format must leave the file as it was, the LF below included.
    if (!vlibc::file::pair_format_usable(szFormat))
        return -1;
    vlibc::UniqueFile fp(::fdopen(fd.get(), "a"));
    if (!fp) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    fd.release();
    if (last != '\n' && std::fputc('\n', fp.get()) == EOF) {
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    const int r = VLIBCFileHash2File(fp.get(), szSection, pHash, szFormat);
    // What stdio still buffers is written by the flush: a failure there is a
    // section not written, not a success.
    bool written = std::fflush(fp.get()) == 0;
    ::fsync(::fileno(fp.get()));
    written = std::fclose(fp.release()) == 0 && written;
    if (r == 0 && !written) {
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return r == 0 ? 1 : -1;
}
