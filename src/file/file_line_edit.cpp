/*
 * Opens or creates the file that a line edit works on, and appends text to it in place.
 * open_target() leaves a descriptor and its stat in a Target; append_in_place() takes the end of
 * the file from that stat and gives up the descriptor, so a Target serves one append. Both put
 * their bytes together with make_block().
 */
#include "file/file_line_edit.hpp"
#include "internal/write_all.hpp"

#include <cstring>
#include <unistd.h>

namespace vlibc::line {
namespace {

// A creation loses the name only to another creator: a few tries suffice.
constexpr int kTries = 4;

// An LF when lead_lf is set, text, and an LF when lf is set, in one block,
// so that it goes out in one write.
struct Block {
    UniqueMalloc<char> bytes;
    std::size_t len = 0;
};

bool make_block(bool lead_lf, std::string_view text, bool lf, Block *b) {
    // The two extra bytes hold the optional LFs and keep the request above zero for empty text, so
    // null can only mean a lack of memory.
    b->bytes.reset(static_cast<char *>(std::malloc(text.size() + 2)));
    if (!b->bytes)
        return false;
    char *p = b->bytes.get();
    if (lead_lf)
        *p++ = '\n';
    std::memcpy(p, text.data(), text.size());
    p += text.size();
    if (lf)
        *p++ = '\n';
    b->len = static_cast<std::size_t>(p - b->bytes.get());
    return true;
}

Opened failed(int code, const char *source) {
    if (code)
        VLIBC_ERR_AS(code, source);
    return Opened::kFailed;
}

} // namespace

Opened open_target(const char *path, TargetAccess access, const NewText *create, int open_error,
                   const char *source, Target *t) {
    if (!t->dir.open(path))
        return failed(open_error, source);
    for (int i = 0; i < kTries; ++i) {
        switch (t->dir.open_target(access, &t->fd, &t->st)) {
        case TargetStatus::kOpened:
            return Opened::kOpened;
        case TargetStatus::kMissing:
            // Leaves the switch only, not the loop: control goes on to the creation below.
            if (create)
                break;
            [[fallthrough]];
        default:
            return failed(open_error, source);
        }
        Block b;
        if (!make_block(false, create->text, create->lf, &b))
            return failed(ERR_OUT_OF_MEMORY, source);
        switch (create_target(t->dir, b.bytes.get(), b.len, 0666)) {
        case TargetCreate::kCreated:
            return Opened::kCreated;
        case TargetCreate::kExists:
            continue; // made meanwhile: edit that one
        case TargetCreate::kCannotCreate:
            return failed(ERR_OPEN_FAILED, source);
        case TargetCreate::kWriteFailed:
        case TargetCreate::kNotDurable:
            return failed(ERR_WRITE_FAILED, source);
        }
    }
    return failed(ERR_OPEN_FAILED, source);
}

int append_in_place(Target &t, std::string_view text, bool lf, const char *source) {
    // An empty file skips the pread and keeps this LF, so nothing is put before the text. For a
    // file holding "a", text "b" and lf set, last is 'a' and the block is "\nb\n", 3 bytes.
    char last = '\n';
    Block b;
    bool ok = t.st.st_size == 0 || ::pread(t.fd.get(), &last, 1, t.st.st_size - 1) == 1;
    if (ok && !make_block(last != '\n', text, lf, &b)) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, source);
        return -1;
    }
    ok = ok && write_all(t.fd.get(), b.bytes.get(), b.len) && ::fsync(t.fd.get()) == 0;
    // The close stands left of ok so that it runs after a failed write too.
    ok = ::close(t.fd.release()) == 0 && ok;
    if (!ok) {
        VLIBC_ERR_AS(ERR_WRITE_FAILED, source);
        return -1;
    }
    return 1;
}

} // namespace vlibc::line
