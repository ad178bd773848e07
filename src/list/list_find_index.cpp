#include "list/list_impl.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Plain halving by strcmp, for lists whose items are not in byte order.
int find_strcmp(char *const *items, std::int64_t lo, std::int64_t hi, const char *string) {
    while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        const int c = std::strcmp(string, items[mid]);
        if (c > 0)
            lo = mid + 1;
        else if (c < 0)
            hi = mid - 1;
        else
            return static_cast<int>(mid);
    }
    return ~static_cast<int>(lo);
}

// Halving by byte order.  Every item between the current bounds shares with
// the string at least the shorter of the prefixes that the string shares
// with the two bounds, so each comparison resumes there instead of at byte
// 0.  The halving itself (and so the match found among equal items) is the
// plain one.
//
// That holds only while the items are in byte order, and a list may be in
// mode 1 without being so (sorted caselessly, then switched to mode 1, which
// sorts nothing).  There a skipped prefix may differ, or the item may be
// shorter than it, so the prefix is checked before it is skipped (the bytes
// are in the cache line the comparison loads anyway); a list that fails the
// check is searched again the plain way.
int find_bytes(char *const *items, std::int64_t lo, std::int64_t hi, const char *string) {
    const std::int64_t first = lo, last = hi;
    const auto *s = reinterpret_cast<const unsigned char *>(string);
    std::size_t common_low = 0, common_high = 0;
    while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        // Both items that may come next start loading while this one is
        // compared: in a large list each step is a cache miss.
        if (lo < mid)
            __builtin_prefetch(items[(lo + mid - 1) / 2]);
        if (mid < hi)
            __builtin_prefetch(items[(mid + 1 + hi) / 2]);
        const auto *p = reinterpret_cast<const unsigned char *>(items[mid]);
        const std::size_t skipped = std::min(common_low, common_high);
        if (skipped != 0 && std::strncmp(string, items[mid], skipped) != 0)
            return find_strcmp(items, first, last, string);
        std::size_t k = skipped;
        while (s[k] == p[k] && s[k] != 0)
            ++k;
        if (s[k] > p[k]) {
            lo = mid + 1;
            common_low = k;
        } else if (s[k] < p[k]) {
            hi = mid - 1;
            common_high = k;
        } else {
            return static_cast<int>(mid);
        }
    }
    return ~static_cast<int>(lo);
}

int find_caseless(char *const *items, int highest, int lowest, const char *string) {
    while (lowest <= highest) {
        const int mid = static_cast<int>((std::int64_t{lowest} + highest) / 2);
        const int c = VLIBCUnicodeUTF8StrCaseCmp(string, items[mid]);
        // -2 is the caseless comparison's failure value; strcmp may return
        // it as an ordinary byte difference, so only this path tests it.
        if (c == -2)
            return ~lowest;
        if (c > 0)
            lowest = mid + 1;
        else if (c < 0)
            highest = mid - 1;
        else
            return mid;
    }
    return ~lowest;
}

} // namespace

int VLIBCSzListFindIndex(const SzList *list, int highest, int lowest, const char *string,
                         int caseless) {
    if (highest == -1)
        return -1;
    char *const *items = vlibc::list::slots(list);
    return caseless ? find_caseless(items, highest, lowest, string)
                    : find_bytes(items, lowest, highest, string);
}
