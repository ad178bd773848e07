#include "platform/platform_caseless.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace vlibc::platform {
namespace {

// A name's folded form.  Names are at most NAME_MAX bytes; full folding
// makes at most three code units of one.
struct Folded {
    UChar text[3 * (NAME_MAX + 1)];
    int32_t length = -1; // -1: not UTF-8, compared only as given
    bool ascii = true;
};

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ascii_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

void fold(std::string_view name, Folded *f) {
    f->ascii = is_ascii(name);
    UChar utf16[NAME_MAX + 1];
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(utf16, NAME_MAX + 1, &n, name.data(), static_cast<int32_t>(name.size()), &status);
    if (U_FAILURE(status))
        return;
    status = U_ZERO_ERROR;
    f->length = u_strFoldCase(f->text, 3 * (NAME_MAX + 1), utf16, n, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        f->length = -1;
}

// Whether an entry's name equals the sought one (already folded) without
// regard to case.  ASCII names on both sides need no conversion.
bool same_name(std::string_view entry, std::string_view sought, const Folded &want) {
    if (want.ascii && is_ascii(entry))
        return ascii_equal(entry, sought);
    if (want.length < 0)
        return false;
    Folded got;
    fold(entry, &got);
    return got.length == want.length &&
           std::memcmp(got.text, want.text,
                       sizeof(UChar) * static_cast<std::size_t>(want.length)) == 0;
}

// One directory scan for a name: the lowest matching entry so far in out.
struct Search {
    std::string_view sought;
    Folded want;
    char *out;
    bool found = false;
};

void visit(void *ctx, const char *entry, unsigned char) {
    auto *s = static_cast<Search *>(ctx);
    std::string_view name(entry);
    if (name == "." || name == ".." || !same_name(name, s->sought, s->want))
        return;
    if (!s->found || std::strcmp(entry, s->out) < 0)
        std::memcpy(s->out, entry, name.size() + 1);
    s->found = true;
}

// The name of dirfd's entry that stands for `sought`, into out.
int find_entry(int dirfd, std::string_view sought, char *out) {
    std::memcpy(out, sought.data(), sought.size());
    out[sought.size()] = '\0';
    struct stat st;
    if (sought == "." || sought == ".." || ::fstatat(dirfd, out, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    UniqueFd dir(::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return -1;
    Search s{sought, {}, out};
    fold(sought, &s.want);
    if (list_dir(dir.get(), visit, &s) != 0)
        return -1;
    if (!s.found) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

} // namespace

int resolve_caseless(const char *path, CaselessPath *out) {
    out->dir.reset(::open(*path == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!out->dir)
        return -1;
    std::strcpy(out->name, ".");
    std::string_view rest(path);
    for (;;) {
        std::size_t b = rest.find_first_not_of('/');
        if (b == std::string_view::npos)
            return 0;
        rest.remove_prefix(b);
        std::string_view component = rest.substr(0, rest.find('/'));
        rest.remove_prefix(component.size());
        if (component.size() > NAME_MAX) {
            errno = ENAMETOOLONG;
            return -1;
        }
        if (find_entry(out->dir.get(), component, out->name) != 0)
            return -1;
        if (rest.find_first_not_of('/') == std::string_view::npos)
            return 0;
        // A component followed by another must be a directory to go into.
        int next = ::openat(out->dir.get(), out->name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return -1;
        out->dir.reset(next);
        std::strcpy(out->name, ".");
    }
}

} // namespace vlibc::platform
