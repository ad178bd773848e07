// The in-place edit of one key of a section, shared by
// VLIBCFileSetSectionKey and VLIBCFileRemoveSectionKey: every byte of the
// file stays but for the lines of that key in the first section of the
// name, the one the readers read.
//
// The body of that section (its lines up to the next line that begins with
// '[') is held while it is read, since the line to change is its last line
// of the key and the place of a new pair follows its last pair; every other
// line goes to the copy as it comes.
#pragma once

#include "file/file_impl.hpp"
#include "file/file_safe_replace.hpp"

#include <vexocore/file.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace vlibc::file {

// Why key, value or section cannot be written so that the readers read them
// back, or false when they can: an empty key, a key holding '=', CR or LF,
// starting with '[', '#' or ';', with a blank at either end or enclosed in
// double quotes; a value or a section name holding CR or LF.  value may be
// null (a removal).
inline bool section_key_refused(const char *section, const char *key, const char *value) {
    const std::string_view k(key);
    const auto has_break = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    return k.empty() || k.find('=') != std::string_view::npos || has_break(k) || k.front() == '[' ||
           is_comment(k) || str::trim_unquote(k) != k || has_break(section) ||
           (value && has_break(value));
}

class SectionKeyCopier final : public ReplaceCopier {
  public:
    // value null: the key's lines go.
    SectionKeyCopier(const char *section, const char *key, const char *value)
        : section_(section), key_(key), value_(value) {}

    void start() override {
        state_ = kBefore;
        body_.clear();
        lines_.clear();
        changed_ = false;
    }

    Verdict line(char *line, std::size_t len, std::string_view text, ReplaceOutput &out) override {
        const int n = static_cast<int>(len);
        switch (state_) {
        case kBefore:
            out.put(line, len);
            if (line[0] == '[' && VLIBCIFileIsSection(line, n) &&
                VLIBCIFileMatchSection(line, n, section_) == 1) {
                state_ = kInside;
                header_crlf_ = ends_in_crlf(std::string_view(line, len));
            }
            return kGoOn;
        case kInside:
            if (line[0] == '[') {
                if (!flush_body(out))
                    return kAbandon;
                state_ = kAfter;
                out.put(line, len);
                return kGoOn;
            }
            return hold(line, len, text, out);
        case kAfter:
            break;
        }
        out.put(line, len);
        return kGoOn;
    }

    Verdict finish(int last_byte, ReplaceOutput &out) override {
        if (state_ == kInside && !flush_body(out))
            return kAbandon;
        if (state_ == kBefore && value_) {
            // The section is added at the end, on a line of its own.
            if (last_byte >= 0 && last_byte != '\n')
                out.put("\n", 1);
            out.put("[", 1);
            out.put(section_, std::strlen(section_));
            out.put("]\n", 2);
            put_pair(false, out);
            changed_ = true;
        }
        return changed_ ? kGoOn : kAbandon;
    }

  private:
    enum State { kBefore, kInside, kAfter };

    struct Line {
        std::size_t at, len;
        bool pair, key;
    };

    static bool ends_in_crlf(std::string_view line) {
        return line.size() >= 2 && line.substr(line.size() - 2) == "\r\n";
    }

    Verdict hold(const char *line, std::size_t len, std::string_view text, ReplaceOutput &out) {
        const auto pair = sep_pair(text);
        try {
            lines_.push_back({body_.size(), len, pair.has_value(), pair && pair->first == key_});
            body_.append(line, len);
        } catch (const std::bad_alloc &) {
            out.fail(ERR_OUT_OF_MEMORY);
            return kAbandon;
        }
        return kGoOn;
    }

    // "KEY=VALUE" and the line ending, after an LF when the line before
    // lacks one; quoted when the plain value would not read back.
    void put_pair(bool crlf, ReplaceOutput &out) const {
        out.put(key_, std::strlen(key_));
        out.put("=", 1);
        put_value(out);
        out.put(crlf ? "\r\n" : "\n", crlf ? 2 : 1);
    }

    void put_value(ReplaceOutput &out) const {
        const std::string_view v(value_);
        const bool quoted = str::trim_unquote(v) != v;
        if (quoted)
            out.put("\"", 1);
        out.put(v.data(), v.size());
        if (quoted)
            out.put("\"", 1);
    }

    // The key's line with the new value between its own spacing, in its own
    // quotes.  False when out of memory.
    bool put_changed(std::string_view line, ReplaceOutput &out) {
        const std::size_t eq = line.find('=');
        std::size_t begin = eq + 1;
        while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t'))
            ++begin;
        std::size_t end = line.size();
        while (end > begin && str::is_trim_space(line[end - 1]))
            --end;
        const std::string_view old = line.substr(begin, end - begin);
        const std::string_view v(value_);
        const bool quoted = (old.size() >= 2 && old.front() == '"' && old.back() == '"') ||
                            str::trim_unquote(v) != v;
        try {
            std::string changed(line.substr(0, begin));
            changed += quoted ? "\"" : "";
            changed += v;
            changed += quoted ? "\"" : "";
            changed += line.substr(end);
            changed_ = changed_ || changed != line;
            out.put(changed.data(), changed.size());
        } catch (const std::bad_alloc &) {
            out.fail(ERR_OUT_OF_MEMORY);
            return false;
        }
        return true;
    }

    // Writes the held body with the change made; false to abandon: a
    // removal of a key that is not there (nothing changes), or no memory.
    bool flush_body(ReplaceOutput &out) {
        long key_line = -1, last_pair = -1;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].key)
                key_line = static_cast<long>(i);
            if (lines_[i].pair)
                last_pair = static_cast<long>(i);
        }
        const std::string_view body(body_);
        auto text = [&](const Line &l) { return body.substr(l.at, l.len); };
        if (!value_ && key_line < 0)
            return false;
        if (key_line < 0) { // the new pair goes after the last pair
            const bool crlf = last_pair >= 0
                                  ? ends_in_crlf(text(lines_[static_cast<std::size_t>(last_pair)]))
                                  : header_crlf_;
            const std::size_t split = last_pair >= 0
                                          ? lines_[static_cast<std::size_t>(last_pair)].at +
                                                lines_[static_cast<std::size_t>(last_pair)].len
                                          : 0;
            out.put(body.data(), split);
            if (split > 0 && body[split - 1] != '\n')
                out.put("\n", 1);
            put_pair(crlf, out);
            out.put(body.data() + split, body.size() - split);
            changed_ = true;
            return true;
        }
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!value_ && lines_[i].key)
                changed_ = true; // every line of the key goes
            else if (value_ && static_cast<long>(i) == key_line) {
                if (!put_changed(text(lines_[i]), out))
                    return false;
            } else
                out.put(text(lines_[i]).data(), lines_[i].len);
        }
        return true;
    }

    const char *section_, *key_, *value_;
    State state_ = kBefore;
    bool header_crlf_ = false, changed_ = false;
    std::string body_;
    std::vector<Line> lines_;
};

} // namespace vlibc::file
