#include "file/file_impl.hpp"
#include "file/file_kv_write.hpp"
#include "file/file_safe_replace.hpp"

#include <vexocore/file.h>

namespace {

// The settings accessors rely on no temporary file being left behind by this
// writer, so unlike the other writers it removes the copy after a failed
// close or rename too.
// A missing file is created with the one line, as fopen "w" would make it.
constexpr vlibc::ReplacePolicy kPolicy{VLIBC_SOURCE, ERR_WRITE_FAILED, true, 0666};

// A combined "\n" + format is built in a buffer of this size, so a longer
// format is cut.
constexpr std::size_t kLeadFormatSize = 4095;

// The key line's format is the caller's (a printf format with two %s), so it
// cannot be a literal here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
class SetCopier final : public vlibc::ReplaceCopier {
  public:
    SetCopier(const char *key, const char *value, const char *format)
        : key_(key), value_(value), format_(format) {}

    void start() override { found_ = false; }

    Verdict line(char *line, std::size_t len, std::string_view view,
                 vlibc::ReplaceOutput &out) override {
        if (!vlibc::file::line_holds_key(view, key_)) {
            out.put(line, len);
            return kGoOn;
        }
        if (found_)
            return kGoOn; // later duplicates go, so the key is there once
        found_ = true;
        // The key text is kept as it stands up to the '=' that ends the key.
        // A bare key has no '=': its text is the line less its line ending,
        // so the line becomes a proper key line.
        std::size_t text_end = vlibc::file::key_piece(view)->end;
        if (text_end == std::string_view::npos) {
            text_end = view.size();
            while (text_end > 0 && (line[text_end - 1] == '\n' || line[text_end - 1] == '\r'))
                --text_end;
        }
        char saved = line[text_end];
        line[text_end] = '\0';
        out.print(format_, line, value_);
        line[text_end] = saved;
        return kGoOn;
    }

    // The key is a part of every key line for it: the trimmed, unquoted key
    // piece is a substring of the line.
    std::string_view needle() const override { return key_; }

    Verdict finish(int last_byte, vlibc::ReplaceOutput &out) override {
        if (found_)
            return kGoOn;
        if (last_byte >= 0 && last_byte != '\n') {
            char lead[kLeadFormatSize];
            std::snprintf(lead, sizeof lead, "\n%s", format_);
            out.print(lead, key_.data(), value_);
        } else {
            out.print(format_, key_.data(), value_);
        }
        return kGoOn;
    }

  private:
    std::string_view key_;
    const char *value_;
    const char *format_;
    bool found_ = false;
};
#pragma GCC diagnostic pop

} // namespace

int VLIBCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue,
                         const char *szFormat) {
    if (!szFile || !szKey || !szValue) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const char *format = szFormat ? szFormat : vlibc::kvwrite::kDefaultFormat;
    SetCopier copier(szKey, szValue, format);
    return vlibc::safe_replace(szFile, kPolicy, copier) == vlibc::ReplaceResult::kReplaced ? 1 : -1;
}

int VLIBCIFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue,
                          const char *szFormat) {
    return VLIBCFileSetKeyValue(szFile, szKey, szValue, szFormat);
}
