#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"

// What the JSON-reading targets compare the code against: the value's depth, measured without recursion, and
// the record a decoder promises for a value, worked out member by member from the rules in rpc/decode.h
// (matching is ASCII case-insensitive, null members keep the default, a member of the wrong kind refuses the
// whole record). Written apart from the decoders so that both cannot be wrong the same way.
namespace stakeboard::fuzz {

using nlohmann::json;

inline bool FoldEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Levels of arrays and objects in `value` (a scalar is 0), counted with a stack of our own.
inline size_t DepthOf(const json& value) {
    size_t deepest = 0;
    std::vector<std::pair<const json*, size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) {
            continue;
        }
        deepest = std::max(deepest, depth + 1);
        for (const json& child : *node) {
            pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

// What nlohmann's own parser meets in the first value of a text, without building it: whether the value is
// whole and valid, and how deep it nests. Parsing stops once it is deeper than `cap`.
struct FirstValue {
    bool valid = false;
    size_t depth = 0;
    size_t entries = 0;       // the most entries (array elements, object members) of one container
    size_t totalEntries = 0;  // the entries of all containers together
};

class DepthProbe : public nlohmann::json_sax<json> {
public:
    explicit DepthProbe(size_t cap) : cap_(cap) {}
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return value() && enter(false); }
    bool key(string_t&) override { return count(); }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return value() && enter(true); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    size_t deepest() const { return deepest_; }
    size_t mostEntries() const { return mostEntries_; }
    size_t totalEntries() const { return totalEntries_; }

private:
    // A value counts as an entry of the array it stands in; an object's entries are counted by their keys.
    bool value() { return open_.empty() || !open_.back().first || count(); }
    bool count() {
        ++totalEntries_;
        mostEntries_ = std::max(mostEntries_, ++open_.back().second);
        return true;
    }
    bool enter(bool array) {
        open_.emplace_back(array, 0);
        deepest_ = std::max(deepest_, ++depth_);
        return depth_ <= cap_;
    }
    bool leave() {
        open_.pop_back();
        --depth_;
        return true;
    }
    size_t cap_;
    size_t depth_ = 0;
    size_t deepest_ = 0;
    size_t mostEntries_ = 0;
    size_t totalEntries_ = 0;
    std::vector<std::pair<bool, size_t>> open_;  // per open container: whether an array, entries so far
};

// `strict`: the whole text must be the one value (json::parse); otherwise the value is the first one and
// anything after it is ignored (the stream reader).
inline FirstValue ProbeFirstValue(std::string_view text, bool strict, size_t cap) {
    DepthProbe probe(cap);
    const bool valid = json::sax_parse(text.begin(), text.end(), &probe, json::input_format_t::json, strict);
    return FirstValue{valid, probe.deepest(), probe.mostEntries(), probe.totalEntries()};
}

enum class Kind { Unsigned, Signed, Double, Text, TextList, Vouts };

template <typename R>
struct FieldSpec {
    std::string_view key;
    Kind kind;
    json (*get)(const R&);
};

inline json DefaultOf(Kind kind) {
    switch (kind) {
    case Kind::Unsigned:
        return json(uint64_t{0});
    case Kind::Signed:
        return json(int64_t{0});
    case Kind::Double:
        return json(0.0);
    case Kind::Text:
        return json("");
    default:
        return json::array();
    }
}

inline std::optional<json> ExpectedMember(Kind kind, const json& value);

// The record the decoders promise for the object `value`, one member per field under the field's key; nothing
// when they must refuse it (a value that is no object, a member of the wrong kind).
template <typename R, size_t N>
std::optional<json> ExpectedRecord(const json& value, const std::array<FieldSpec<R>, N>& fields) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    json record = json::object();
    for (const FieldSpec<R>& field : fields) {
        record[std::string(field.key)] = DefaultOf(field.kind);
    }
    for (auto member = value.begin(); member != value.end(); ++member) {  // byte order: a later twin wins
        if (member->is_null()) {
            continue;
        }
        for (const FieldSpec<R>& field : fields) {
            if (FoldEqual(member.key(), field.key)) {
                std::optional<json> read = ExpectedMember(field.kind, *member);
                if (!read) {
                    return std::nullopt;
                }
                record[std::string(field.key)] = std::move(*read);
                break;
            }
        }
    }
    return record;
}

// A decoded record in the same shape as ExpectedRecord's.
template <typename R, size_t N>
json Actual(const R& record, const std::array<FieldSpec<R>, N>& fields) {
    json out = json::object();
    for (const FieldSpec<R>& field : fields) {
        out[std::string(field.key)] = field.get(record);
    }
    return out;
}

// A list target: null is empty, null entries are dropped, anything else must be a record.
template <typename R, size_t N>
std::optional<json> ExpectedList(const json& value, const std::array<FieldSpec<R>, N>& fields) {
    json list = json::array();
    if (value.is_null()) {
        return list;
    }
    if (!value.is_array()) {
        return std::nullopt;
    }
    for (const json& element : value) {
        if (element.is_null()) {
            continue;
        }
        std::optional<json> record = ExpectedRecord(element, fields);
        if (!record) {
            return std::nullopt;
        }
        list.push_back(std::move(*record));
    }
    return list;
}

template <typename R, size_t N>
json ActualList(const std::vector<R>& records, const std::array<FieldSpec<R>, N>& fields) {
    json list = json::array();
    for (const R& record : records) {
        list.push_back(Actual(record, fields));
    }
    return list;
}

inline std::optional<json> ExpectedVouts(const json& value);

inline std::optional<json> ExpectedMember(Kind kind, const json& value) {
    switch (kind) {
    case Kind::Unsigned:
        if (value.is_number_unsigned()) {
            return json(value.get<uint64_t>());
        }
        if (value.is_number_integer() && value.get<int64_t>() >= 0) {
            return json(static_cast<uint64_t>(value.get<int64_t>()));
        }
        return std::nullopt;
    case Kind::Signed:
        if (value.is_number_unsigned()) {
            if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                return std::nullopt;
            }
            return json(static_cast<int64_t>(value.get<uint64_t>()));
        }
        if (value.is_number_integer()) {
            return json(value.get<int64_t>());
        }
        return std::nullopt;
    case Kind::Double:
        if (!value.is_number()) {
            return std::nullopt;
        }
        return json(value.get<double>());
    case Kind::Text:
        if (!value.is_string()) {
            return std::nullopt;
        }
        return value;
    case Kind::TextList: {
        if (!value.is_array()) {
            return std::nullopt;
        }
        json list = json::array();
        for (const json& element : value) {
            if (element.is_null()) {
                list.push_back("");
            } else if (element.is_string()) {
                list.push_back(element);
            } else {
                return std::nullopt;
            }
        }
        return list;
    }
    case Kind::Vouts:
        return ExpectedVouts(value);
    }
    return std::nullopt;
}

// Outputs of a transfer: an array of objects whose "value" is unsigned; null entries are dropped. Compared
// as the list of values.
inline std::optional<json> ExpectedVouts(const json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    json values = json::array();
    for (const json& element : value) {
        if (element.is_null()) {
            continue;
        }
        if (!element.is_object()) {
            return std::nullopt;
        }
        json amount = uint64_t{0};
        for (auto member = element.begin(); member != element.end(); ++member) {
            if (member->is_null() || !FoldEqual(member.key(), "value")) {
                continue;
            }
            std::optional<json> read = ExpectedMember(Kind::Unsigned, *member);
            if (!read) {
                return std::nullopt;
            }
            amount = std::move(*read);
        }
        values.push_back(std::move(amount));
    }
    return values;
}

// Checks a decoder's answer against the promise: refused exactly when the promise is nothing (with the
// decoders' text), else equal to it.
template <typename Decoded>
void CheckDecoded(const Decoded& decoded, const std::optional<json>& expected, json actual, const char* what) {
    FUZZ_CHECK(decoded.has_value() == expected.has_value(), what);
    if (!decoded) {
        FUZZ_CHECK(decoded.error().message.starts_with("回复格式错误："), what);
        return;
    }
    FUZZ_CHECK(actual == *expected, what);
}

}  // namespace stakeboard::fuzz
