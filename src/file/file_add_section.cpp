#include "file/file_hash_write.hpp"
#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"
#include "internal/target_open.hpp"
#include "internal/write_all.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A creation loses the name only to another creator: a few tries suffice.
constexpr int kTries = 4;

// Reads fd to its end.  Returns 1 when the section's header is there, 0
// when not (*last is the file's last byte, or -1 for an empty file), -1 on
// a read error.
int find_section(int fd, const char *section, int *last) {
    vlibc::LineReader reader(fd);
    vlibc::LineReader::Piece line;
    *last = -1;
    while (reader.next_piece({}, &line)) {
        const int n = static_cast<int>(line.size);
        if (line.data[0] == '[' && VLIBCIFileIsSection(line.data, n) &&
            VLIBCIFileMatchSection(line.data, n, section) == 1)
            return 1;
        *last = static_cast<unsigned char>(line.data[line.size - 1]);
    }
    return reader.failed() ? -1 : 0;
}

// The bytes to append: an LF when the file is empty or its last line lacks
// one, then the section.  Built whole first, so that the file is written
// with one call and a refused format writes nothing.
struct SectionText {
    char *bytes = nullptr;
    std::size_t len = 0;
    ~SectionText() { std::free(bytes); }

    bool build(const char *section, SzHash *pairs, const char *format, bool lead) {
        std::FILE *fp = ::open_memstream(&bytes, &len);
        if (!fp) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return false;
        }
        if (lead)
            std::fputc('\n', fp);
        const int r = VLIBCFileHash2File(fp, section, pairs, format);
        if (std::fclose(fp) != 0 && r == 0) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return false;
        }
        return r == 0;
    }
};

int append_to(int fd, const char *section, SzHash *pairs, const char *format) {
    int last;
    switch (find_section(fd, section, &last)) {
    case 1:
        return 0;
    case -1:
        return -1;
    }
    SectionText text;
    if (!text.build(section, pairs, format, last != '\n'))
        return -1;
    if (!vlibc::write_all(fd, text.bytes, text.len) || ::fsync(fd) != 0) {
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return 1;
}

} // namespace

// Appends in place: the file is extended, not replaced, so a crash may leave
// a partial section at its end.
int VLIBCFileAddSection(const char *szFile, const char *szSection, SzHash *pHash,
                        const char *szFormat) {
    if (!szFile || !szSection || !pHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::TargetDir dir;
    if (!dir.open(szFile)) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    for (int i = 0; i < kTries; ++i) {
        vlibc::UniqueFd fd;
        struct stat st;
        switch (dir.open_target(vlibc::TargetAccess::kAppend, &fd, &st)) {
        case vlibc::TargetStatus::kOpened: {
            int r = append_to(fd.get(), szSection, pHash, szFormat);
            if (::close(fd.release()) != 0 && r == 1) {
                VLIBC_ERR(ERR_WRITE_FAILED);
                return -1;
            }
            return r;
        }
        case vlibc::TargetStatus::kMissing:
            break;
        default:
            VLIBC_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        // A new file begins with an empty line, as an append to an empty
        // file would give.
        SectionText text;
        if (!text.build(szSection, pHash, szFormat, true))
            return -1;
        switch (vlibc::create_target(dir, text.bytes, text.len, 0666)) {
        case vlibc::TargetCreate::kCreated:
            return 1;
        case vlibc::TargetCreate::kExists:
            continue; // made meanwhile: append to it
        case vlibc::TargetCreate::kCannotCreate:
            VLIBC_ERR(ERR_OPEN_FAILED);
            return -1;
        case vlibc::TargetCreate::kWriteFailed:
        case vlibc::TargetCreate::kNotDurable:
            break;
        }
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    VLIBC_ERR(ERR_OPEN_FAILED);
    return -1;
}
