#include "file/file_modify_section.hpp"
#include "file/file_hash_write.hpp"
#include "file/file_impl.hpp"
#include "file/file_safe_replace.hpp"
#include "internal/line_reader.hpp"

#include <vexocore/file.h>
#include <vexocore/string.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr vlibc::ReplacePolicy kPolicy{VLIBC_SOURCE, ERR_READ_FAILED, false};

using vlibc::file::SectionEdit;

// Every section of the name: its header and body go, but for the body's
// comment lines, and in replace mode the new section takes the header's
// place.  A body ends, as for the readers, at the next line that begins
// with '[', a header or not: the lines after a broken header belong to no
// section and are kept.
//
// The readers take a comment line that holds a '=' for a pair ('#a=1' is
// '#a' = '1'), so such a line carries a pair of its section.  In replace
// mode the new section is written once its old body has been seen: a new
// pair that a kept line carries is not written a second time beside it,
// and when its value differs the line is rewritten in place, so that what
// the readers find is the new value, once.  A removed section takes the
// lines that carry its pairs along: left behind, they would be read as
// pairs of the section before.
//
// Outside a section of the name only the lines that begin with its header
// text can change anything: the lines before such a line go out as one span.
class SectionCopier final : public vlibc::ReplaceBlockCopier {
  public:
    explicit SectionCopier(const SectionEdit &edit)
        : e_(edit), name_(edit.new_name ? edit.new_name : edit.section),
          format_(edit.format ? edit.format : vlibc::file::kDefaultPairFormat),
          header_(std::string("[") + edit.section + "]") {}

    Verdict block(char *data, std::size_t size, bool may_hold_nul,
                  vlibc::ReplaceOutput &out) override {
        char *p = data;
        char *const end = data + size;
        while (p < end) {
            if (!inside_) {
                char *h = next_header(p, end);
                out.put_span(p, static_cast<std::size_t>(h - p));
                if (h == end)
                    break;
                p = h;
            }
            auto *lf = static_cast<char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const std::size_t len =
                lf ? static_cast<std::size_t>(lf + 1 - p) : static_cast<std::size_t>(end - p);
            // A C string while it is looked at: the byte after it may be the
            // next line's first.
            const vlibc::file::TerminatedLine hold(p, len);
            std::string_view text(p, len);
            if (may_hold_nul)
                text = vlibc::until_nul(text);
            if (!line(p, len, text, out))
                return kAbandon;
            p += len;
        }
        return kGoOn;
    }

    // Without the section the copy would be the same bytes: the file is left
    // as it is.
    Verdict finish(int, vlibc::ReplaceOutput &out) override {
        if (pending_ && !write_section(out))
            return kAbandon;
        return found_ ? kGoOn : kAbandon;
    }

    bool failed() const { return failed_; }

  private:
    // The first line at or after p (a line's first byte) that begins with
    // the header text, or end.
    char *next_header(char *p, char *end) const {
        for (char *from = p;;) {
            char *h = vlibc::find_bytes(from, static_cast<std::size_t>(end - from), header_);
            if (!h)
                return end;
            if (h == p || h[-1] == '\n')
                return h;
            from = h + 1;
        }
    }

    // One line that may change the copy: false to abandon.
    bool line(char *line, std::size_t len, std::string_view text, vlibc::ReplaceOutput &out) {
        if (line[0] == '[') {
            if (pending_ && !write_section(out))
                return false;
            const int n = static_cast<int>(len);
            inside_ =
                VLIBCIFileIsSection(line, n) && VLIBCIFileMatchSection(line, n, e_.section) == 1;
            if (!inside_) {
                out.put(line, len);
                return true;
            }
            found_ = true;
            pending_ = e_.replace;
            reading_ = e_.key && !read_done_;
            return true;
        }
        if (!inside_) {
            out.put(line, len);
            return true;
        }
        if (vlibc::file::is_comment(text)) {
            if (e_.replace)
                kept_.emplace_back(line, len);
            else if (!vlibc::file::sep_pair(text))
                out.put(line, len);
        }
        if (reading_ && !read_pair(line, text))
            return !(failed_ = true);
        return true;
    }

    // A body line read into the first section's pairs as VLIBCFileGetSection
    // reads it; line is a C string that may be cut in place.
    bool read_pair(char *line, std::string_view text) {
        std::optional<std::pair<std::string_view, std::string_view>> pair =
            vlibc::file::sep_pair(text);
        if (!pair) {
            // The splitter itself, so that the error state tells what it would.
            VLIBCStrSepPair(line, e_.work);
            VLIBCSzListRemoveAll(*e_.work);
            return true;
        }
        vlibc::file::terminate_pair(*pair);
        return VLIBCSzHashSetValue(e_.read, pair->first.data(), pair->second.data()) >= 0;
    }

    // The new section in place of the body just walked, then the body's
    // comment lines.  False to abandon: a refused format or a failure
    // (failed_), or a first section without pairs to set a key in.
    bool write_section(vlibc::ReplaceOutput &out) {
        pending_ = false;
        const SzHash *pairs = e_.pairs;
        if (e_.key) {
            if (reading_) {
                reading_ = false;
                read_done_ = true;
                if (VLIBCSzHashGetLength(*e_.read) < 1)
                    return false;
                if (VLIBCSzHashSetValue(e_.read, e_.key, e_.value) < 0)
                    return !(failed_ = true);
            }
            pairs = *e_.read;
        }
        if (!format_checked_ && !vlibc::file::pair_format_usable(e_.format))
            return !(failed_ = true);
        format_checked_ = true;

        // For each new pair that kept lines carry, the last of them: the
        // one the readers take.
        std::unordered_map<std::string_view, std::size_t> carrier;
        for (std::size_t i = 0; i < kept_.size(); ++i)
            if (auto pair = vlibc::file::sep_pair(vlibc::until_nul(kept_[i])))
                if (pairs && VLIBCSzHashGetValue(pairs, std::string(pair->first).c_str()))
                    carrier[pair->first] = i;
        vlibc::file::write_pairs(out, name_, pairs, e_.format,
                                 [&](const char *key) { return carrier.count(key) != 0; });
        for (std::size_t i = 0; i < kept_.size(); ++i)
            put_kept(i, pairs, carrier, out);
        kept_.clear();
        return true;
    }

    void put_kept(std::size_t i, const SzHash *pairs,
                  const std::unordered_map<std::string_view, std::size_t> &carrier,
                  vlibc::ReplaceOutput &out) const {
        const std::string &line = kept_[i];
        if (auto pair = vlibc::file::sep_pair(vlibc::until_nul(line))) {
            auto c = carrier.find(pair->first);
            if (c != carrier.end() && c->second == i) {
                const std::string key(pair->first);
                const char *value = VLIBCSzHashGetValue(pairs, key.c_str());
                if (pair->second != value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
                    out.print(format_, key.c_str(), value);
#pragma GCC diagnostic pop
                    return;
                }
            }
        }
        out.put(line.data(), line.size());
    }

    const SectionEdit &e_;
    const char *name_;
    const char *format_;
    const std::string header_;      // "[section]", how its header lines begin
    std::vector<std::string> kept_; // the comment lines of the body being walked
    bool inside_ = false, found_ = false, failed_ = false, format_checked_ = false;
    bool pending_ = false;   // a body is being walked; its new section is not yet written
    bool reading_ = false;   // ... and its pairs read (set one key)
    bool read_done_ = false; // the first section has been read
};

} // namespace

namespace vlibc::file {

SectionWalk modify_section(const char *file, const SectionEdit &edit) {
    SectionCopier copier(edit);
    switch (vlibc::safe_replace(file, kPolicy, copier)) {
    case ReplaceResult::kReplaced:
        return SectionWalk::kWritten;
    case ReplaceResult::kAbandoned:
        return copier.failed() ? SectionWalk::kFailed : SectionWalk::kMissing;
    case ReplaceResult::kMissing:
        VLIBC_ERR(ERR_OPEN_FAILED);
        return SectionWalk::kFailed;
    case ReplaceResult::kFailed:
        break;
    }
    return SectionWalk::kFailed;
}

} // namespace vlibc::file

int VLIBCIFileModifySection(const char *szFile, const char *szSection, const char *szNewName,
                            SzHash *pHash, int mode, const char *szFormat) {
    if (!szFile || !szSection) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const vlibc::file::SectionEdit edit{szSection, szNewName, pHash, (mode & 0x1) != 0, szFormat};
    switch (vlibc::file::modify_section(szFile, edit)) {
    case vlibc::file::SectionWalk::kWritten:
        return 1;
    case vlibc::file::SectionWalk::kMissing:
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    case vlibc::file::SectionWalk::kFailed:
        break;
    }
    return -1;
}
