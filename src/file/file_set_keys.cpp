#include "file/file_impl.hpp"
#include "file/file_safe_replace.hpp"
#include "internal/line_reader.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A missing file is made for the user who runs the program: mode 0644 and
// the real user and group ids.
constexpr vlibc::ReplacePolicy kPolicy{.source = VLIBC_SOURCE,
                                       .read_error = ERR_WRITE_FAILED,
                                       .remove_temp_after_failed_commit = false,
                                       .create_mode = 0644,
                                       .create_as_real_user = true};

// The keys of the two hashes, found by a line's key without copying it.
// SzHash sums 4-byte groups, so many keys of one pattern ("setting_1",
// "setting_2", ...) share a bucket run, and each lookup of a line's key
// would probe far; this index hashes every byte.  Its entries point at the
// hashes' own key strings, which stay in place while keys are only removed.
class KeyIndex {
  public:
    struct Entry {
        std::uint64_t sum;
        const char *key; // null: a free slot
        std::size_t len;
        bool set, remove; // held (and not yet consumed) by that hash
    };

    ~KeyIndex() {
        std::free(slots_);
        std::free(filter_);
    }

    // False on ERR_OUT_OF_MEMORY.
    bool build(const SzHash *set, const SzHash *remove) {
        const int n = set->nPair + (remove ? remove->nPair : 0);
        std::size_t cap = 16;
        while (cap < 2 * static_cast<std::size_t>(n))
            cap *= 2;
        slots_ = static_cast<Entry *>(std::calloc(cap, sizeof(Entry)));
        filter_ = static_cast<std::uint64_t *>(std::calloc(kFilterWords, sizeof(std::uint64_t)));
        if (!slots_ || !filter_) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return false;
        }
        mask_ = cap - 1;
        add(set, &Entry::set);
        if (remove)
            add(remove, &Entry::remove);
        return true;
    }

    Entry *find(std::string_view key) const {
        const std::uint64_t sum = hash(key);
        if (!(filter_[filter_bit(sum) / 64] >> (filter_bit(sum) % 64) & 1))
            return nullptr;
        for (std::size_t i = sum & mask_;; i = (i + 1) & mask_) {
            Entry &e = slots_[i];
            if (!e.key)
                return nullptr;
            if (e.sum == sum && e.len == key.size() && std::memcmp(e.key, key.data(), e.len) == 0)
                return &e;
        }
    }

  private:
    // Most lines of a file hold none of the keys: a bit per sum's top bits,
    // a table small enough to stay in the first-level cache, turns most of
    // them away before the slots are looked at.
    static constexpr std::size_t kFilterWords = 1024;
    static std::size_t filter_bit(std::uint64_t sum) { return sum >> 48; }

    // Eight bytes at a time, each group mixed in with a multiply; the last
    // group is the key's last eight bytes (or two overlapping four-byte
    // halves of a shorter key), read at once.
    static std::uint64_t hash(std::string_view s) {
        const char *p = s.data();
        std::size_t n = s.size();
        std::uint64_t h = n * 0x9E3779B97F4A7C15ull, v = 0;
        if (n >= 8) {
            for (; n > 8; p += 8, n -= 8) {
                std::memcpy(&v, p, 8);
                h = (h ^ v) * 0xFF51AFD7ED558CCDull;
                h ^= h >> 32;
            }
            std::memcpy(&v, p + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            v = std::uint64_t{a} << 32 | b;
        } else if (n > 0) {
            v = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
                static_cast<unsigned char>(p[n - 1]) << 16;
        }
        h = (h ^ v) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
        return h * 0xFF51AFD7ED558CCDull;
    }

    void add(const SzHash *h, bool Entry::*flag) {
        for (int b = 0; b < h->nBucket; ++b) {
            const char *key = h->rgBucket[b].pszKey;
            if (!key)
                continue;
            const std::string_view k(key);
            Entry *e = find(k);
            if (!e) {
                const std::uint64_t sum = hash(k);
                std::size_t i = sum & mask_;
                while (slots_[i].key)
                    i = (i + 1) & mask_;
                e = &slots_[i];
                *e = Entry{sum, key, k.size(), false, false};
                filter_[filter_bit(sum) / 64] |= std::uint64_t{1} << (filter_bit(sum) % 64);
            }
            e->*flag = true;
        }
    }

    Entry *slots_ = nullptr;
    std::uint64_t *filter_ = nullptr;
    std::size_t mask_ = 0;
};

// The caller's line format reaches printf: it cannot be a literal here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
class SetKeysCopier final : public vlibc::ReplaceBlockCopier {
  public:
    SetKeysCopier(SzHash *set, SzHash *remove, const KeyIndex &index, const char *format)
        : set_(set), remove_(remove), index_(index), format_(format),
          format_last_(*format ? static_cast<unsigned char>(format[std::strlen(format) - 1]) : -1) {
    }
    // A creation that lost the name to another writer starts over on that
    // file.  Only block() takes keys out of the hashes, and a creation pass
    // reads no line, so the hashes are as the caller gave them.
    void start() override {
        last_ = -1;
        count_ = 0;
    }

    // Each line's key is looked up in the hashes: one or two lookups a line,
    // whatever the number of keys.  The lines between two changed ones go
    // out as one span of the block.
    Verdict block(char *data, std::size_t size, bool may_hold_nul,
                  vlibc::ReplaceOutput &out) override {
        char *run = data, *p = data;
        char *const end = data + size;
        while (p < end) {
            auto *lf = static_cast<char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            char *next = lf ? lf + 1 : end;
            std::string_view text(p, static_cast<std::size_t>(next - p));
            if (may_hold_nul)
                text = vlibc::until_nul(text);
            if (KeyIndex::Entry *e = entry_of(text)) {
                keep(run, p, out);
                if (!change(e, text, out))
                    return kAbandon;
                run = next;
            }
            p = next;
        }
        keep(run, end, out);
        return kGoOn;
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
            return kAbandon;
        }
        if (VLIBCSzHashEnumKey(set_, &keys) < 0) {
            VLIBC_LOG(LOG_ERR, "VLIBCSzHashEnumKey() failed!");
            VLIBCSzListFree(keys);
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

  private:
    // The entry of the key of a line that is set or removed, or null.
    // Unlike the key test, blanks before a comment mark are passed over,
    // and quotes around the whole line are dropped first.
    KeyIndex::Entry *entry_of(std::string_view text) const {
        std::string_view t = vlibc::str::trim_unquote(text);
        std::optional<vlibc::file::KeyPiece> kp;
        if (vlibc::file::is_comment(t) || !(kp = vlibc::file::key_piece(t)))
            return nullptr;
        KeyIndex::Entry *e = index_.find(vlibc::str::trim_unquote(kp->piece));
        return e && (e->set || e->remove) ? e : nullptr;
    }

    // The line of the entry's key: dropped, or written with its new value.
    bool change(KeyIndex::Entry *e, std::string_view text, vlibc::ReplaceOutput &out) {
        // The hashes' own copy of the key: a C string that stays in place.
        const char *key = e->key;
        if (e->remove) {
            e->remove = false;
            if (!VLIBCSzHashRemoveKey(remove_, key))
                return fail_remove(text, key);
            ++count_;
            return true;
        }
        e->set = false;
        out.print(format_, key, VLIBCSzHashGetValue(set_, key));
        last_ = format_last_;
        if (!VLIBCSzHashRemoveKey(set_, key))
            return fail_remove(text, key);
        ++count_;
        return true;
    }

    // The lines from from to to, unchanged.
    void keep(const char *from, const char *to, vlibc::ReplaceOutput &out) {
        if (to == from)
            return;
        out.put_span(from, static_cast<std::size_t>(to - from));
        last_ = static_cast<unsigned char>(to[-1]);
    }

    bool fail_remove(std::string_view line, const char *key) {
        VLIBC_LOG(LOG_ERR, "VLIBCSzHashRemoveKey() szKey=%s", key);
        VLIBC_LOG(LOG_ERR, "VLIBILineKeyMoveHash2File() failed! szBuf=%.*s, szFormat=%s",
                  static_cast<int>(line.size()), line.data(), format_);
        return false;
    }

    SzHash *set_;
    SzHash *remove_;
    const KeyIndex &index_;
    const char *format_;
    int format_last_;
    int last_ = -1; // the last byte of the copy so far, -1 while it is empty
    int count_ = 0;
};
#pragma GCC diagnostic pop

} // namespace

int VLIBCFileSetKeys(const char *szFile, SzHash *pSet, SzHash *pRemove, const char *szFormat) {
    if (!szFile || !pSet) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    KeyIndex index;
    if (!index.build(pSet, pRemove))
        return -1;
    SetKeysCopier copier(pSet, pRemove, index, szFormat ? szFormat : "%s=%s\n");
    return vlibc::safe_replace(szFile, kPolicy, copier) == vlibc::ReplaceResult::kReplaced
               ? copier.count()
               : -1;
}
