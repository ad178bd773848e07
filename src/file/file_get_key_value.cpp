#include <vexocore/file.h>

#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"
#include "internal/read_open.hpp"
#include "internal/vlibc.hpp"

#include <climits>

int VLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szValue, int cbValue,
                         int flags) {
    if (!szFile || !szKey || flags < 0 || (!szValue && cbValue != 0)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd = vlibc::open_for_reading(szFile);
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    const std::string_view key(szKey);
    const bool scan_to_end = flags & 0x1;
    int result = 0;
    vlibc::LineReader reader(fd.get());
    std::string_view line;
    // A key line holds the key's bytes, so only the lines that hold them
    // need the key test.
    while (key.empty() ? reader.next(&line) : reader.next_holding(key, &line)) {
        if (reader.may_hold_nul())
            line = vlibc::until_nul(line);
        if (!vlibc::file::line_holds_key(line, key))
            continue;
        // A key line without a value changes nothing: scanning on, the last
        // key line with a value wins, in the buffer as in the result.
        if (std::optional<std::string_view> value = vlibc::file::line_value(line)) {
            // The reader's bound on a line keeps this in an int.
            static_assert(vlibc::LineReader::kMaxLine < INT_MAX);
            result = static_cast<int>(value->size() + 1);
            if (szValue && result <= cbValue) {
                std::memcpy(szValue, value->data(), value->size());
                szValue[value->size()] = '\0';
            }
        }
        if (!scan_to_end)
            break;
    }
    // A file that could not be read to its end says nothing about the key.
    if (reader.failed()) {
        VLIBC_ERR(vlibc::read_failure(reader));
        return -1;
    }
    if (szValue && result > cbValue) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    if (result == 0) {
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    }
    return result;
}
