#include "core/utils/json_depth.h"

#include <cstdint>
#include <vector>

namespace stakeboard::utils {

JsonShapeFault CheckJsonShape(std::string_view text, size_t depthLimit, size_t entryLimit, size_t totalLimit) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // separators[d]: commas met so far in the open container at depth d (entries = commas + 1).
    std::vector<size_t> separators(1, 0);
    // Entries of all containers: a container's first entry is counted where it starts, each further one at
    // the comma before it.
    size_t total = 0;
    bool awaitingFirst = false;  // the container just opened has met nothing but blanks
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const size_t depth = separators.size() - 1;
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                if (depth == 0) {
                    return JsonShapeFault::None;
                }
            }
            continue;
        }
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (awaitingFirst && !blank) {
            awaitingFirst = false;
            if (c != ']' && c != '}' && ++total > totalLimit) {
                return JsonShapeFault::TooManyEntriesInAll;
            }
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (depth + 1 > depthLimit) {
                return JsonShapeFault::TooDeep;
            }
            separators.push_back(0);
            awaitingFirst = true;
        } else if (c == ']' || c == '}') {
            if (depth <= 1) {
                return JsonShapeFault::None;  // the first value ends here, or the text is no JSON
            }
            separators.pop_back();
        } else if (c == ',' && depth > 0) {
            if (++separators.back() >= entryLimit) {
                return JsonShapeFault::TooManyEntries;
            }
            if (++total > totalLimit) {
                return JsonShapeFault::TooManyEntriesInAll;
            }
        } else if (depth == 0 && !blank) {
            return JsonShapeFault::None;
        }
    }
    return JsonShapeFault::None;
}

bool NestsDeeperThan(std::string_view text, size_t limit) {
    return CheckJsonShape(text, limit, SIZE_MAX, SIZE_MAX) == JsonShapeFault::TooDeep;
}

namespace {

// The value of the four hex digits of the "\uXXXX" escape at `at`, or -1 when there is none there.
int escapedUnit(std::string_view text, size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
        return -1;
    }
    int value = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool isHigh(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLow(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<std::string> ReplaceLoneSurrogateEscapes(std::string_view text) {
    // Only a backslash followed by "u" can start one, and most replies hold none: one fast search says so.
    if (text.find("\\u") == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<std::string> repaired;
    size_t copied = 0;  // bytes of `text` already in `repaired`
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\') {
            continue;
        }
        const int unit = escapedUnit(text, i);
        if (unit < 0) {
            ++i;  // another escape: its second character is no quote
            continue;
        }
        if (isHigh(unit) && isLow(escapedUnit(text, i + 6))) {
            i += 11;  // a whole pair
            continue;
        }
        if (isHigh(unit) || isLow(unit)) {
            if (!repaired) {
                repaired.emplace();
                repaired->reserve(text.size());
            }
            repaired->append(text.substr(copied, i - copied)).append("\\ufffd");
            copied = i + 6;
        }
        i += 5;
    }
    if (repaired) {
        repaired->append(text.substr(copied));
    }
    return repaired;
}

}  // namespace stakeboard::utils
