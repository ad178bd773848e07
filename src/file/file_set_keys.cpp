#include "file/file_impl.hpp"
#include "file/file_safe_replace.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy{VLIBC_SOURCE, ERR_WRITE_FAILED, false};

// The caller's line format reaches printf: it cannot be a literal here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
class SetKeysCopier final : public vlibc::ReplaceCopier {
  public:
    SetKeysCopier(SzHash *set, SzHash *remove, const char *format)
        : set_(set), remove_(remove), format_(format),
          format_last_(*format ? static_cast<unsigned char>(format[std::strlen(format) - 1]) : -1) {
    }
    ~SetKeysCopier() { std::free(key_); }

    // Each line's key is looked up in the hashes: one or two lookups a line,
    // whatever the number of keys.
    Verdict line(char *line, std::size_t len, std::string_view text,
                 vlibc::ReplaceOutput &out) override {
        // Unlike the key test, blanks before a comment mark are passed over,
        // and quotes around the whole line are dropped first.
        std::string_view t = vlibc::str::trim_unquote(text);
        std::optional<vlibc::file::KeyPiece> kp;
        if (vlibc::file::is_comment(t) || !(kp = vlibc::file::key_piece(t)))
            return keep(line, len, out);
        const char *key = c_key(vlibc::str::trim_unquote(kp->piece));
        if (!key)
            return fail(line);
        if (remove_ && VLIBCGetLookDict(remove_, key) >= 0) {
            if (!VLIBCSzHashRemoveKey(remove_, key))
                return fail_remove(line, key);
            ++count_;
            return kGoOn;
        }
        if (const char *value = VLIBCSzHashGetValue(set_, key)) {
            out.print(format_, key, value);
            last_ = format_last_;
            if (!VLIBCSzHashRemoveKey(set_, key))
                return fail_remove(line, key);
            ++count_;
            return kGoOn;
        }
        return keep(line, len, out);
    }

    // The keys no line consumed are appended in bucket order.  A copy that
    // ends in a line without its LF gets one first, or the first new key
    // would be glued onto that line.
    Verdict finish(int, vlibc::ReplaceOutput &out) override {
        if (VLIBCSzHashGetLength(set_) <= 0)
            return kGoOn;
        SzList *keys = VLIBCSzListAlloc(1024);
        if (!keys) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            failed_ = true;
            return kAbandon;
        }
        if (VLIBCSzHashEnumKey(set_, &keys) < 0) {
            syslog(LOG_ERR, "%s:%d VLIBCSzHashEnumKey() failed!", VLIBC_SOURCE, __LINE__);
            VLIBCSzListFree(keys);
            failed_ = true;
            return kAbandon;
        }
        bool lead = last_ >= 0 && last_ != '\n';
        for (int i = 0; i < keys->nItem; ++i) {
            const char *key = keys->pszItem[i];
            if (!*key)
                continue;
            if (lead)
                out.put("\n", 1);
            lead = false;
            out.print(format_, key, VLIBCSzHashGetValue(set_, key));
            ++count_;
        }
        VLIBCSzListFree(keys);
        return kGoOn;
    }

    int count() const { return count_; }
    bool failed() const { return failed_; }

  private:
    Verdict keep(const char *line, std::size_t len, vlibc::ReplaceOutput &out) {
        out.put(line, len);
        last_ = static_cast<unsigned char>(line[len - 1]);
        return kGoOn;
    }

    // The key as a C string, in a buffer kept from line to line.
    const char *c_key(std::string_view k) {
        if (k.size() + 1 > key_cap_) {
            char *n = static_cast<char *>(std::realloc(key_, k.size() + 64));
            if (!n) {
                VLIBC_ERR(ERR_OUT_OF_MEMORY);
                return nullptr;
            }
            key_ = n;
            key_cap_ = k.size() + 64;
        }
        std::memcpy(key_, k.data(), k.size());
        key_[k.size()] = '\0';
        return key_;
    }

    Verdict fail_remove(const char *line, const char *key) {
        syslog(LOG_ERR, "%s:%d VLIBCSzHashRemoveKey() szKey=%s", VLIBC_SOURCE, __LINE__, key);
        return fail(line);
    }

    Verdict fail(const char *line) {
        syslog(LOG_ERR, "%s:%d VLIBILineKeyMoveHash2File() failed! szBuf=%s, szFormat=%s",
               VLIBC_SOURCE, __LINE__, line, format_);
        failed_ = true;
        return kAbandon;
    }

    SzHash *set_;
    SzHash *remove_;
    const char *format_;
    char *key_ = nullptr;
    std::size_t key_cap_ = 0;
    int format_last_;
    int last_ = -1; // the last byte of the copy so far, -1 while it is empty
    int count_ = 0;
    bool failed_ = false;
};
#pragma GCC diagnostic pop

} // namespace

int VLIBCFileSetKeys(const char *szFile, SzHash *pSet, SzHash *pRemove, const char *szFormat) {
    if (!szFile || !pSet) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    SetKeysCopier copier(pSet, pRemove, szFormat ? szFormat : "%s=%s\n");
    vlibc::UniqueFd target(::open(szFile, O_RDONLY | O_CLOEXEC));
    vlibc::ReplaceResult r;
    if (target) {
        r = vlibc::safe_replace(szFile, std::move(target), kPolicy, copier);
    } else if (errno == ENOENT) {
        const vlibc::NewFileAttributes attrs{0644, ::getuid(), ::getgid(), false};
        r = vlibc::safe_replace_new(szFile, attrs, kPolicy, copier);
    } else {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    return r == vlibc::ReplaceResult::kReplaced ? copier.count() : -1;
}
