#include "rpc/status_reply_reader.h"

#include <cstring>
#include <type_traits>

#include <simdjson.h>

#include "core/utils/json_depth.h"
#include "core/utils/text.h"
#include "rpc/record_fields.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {

namespace {

namespace ondemand = simdjson::ondemand;
using namespace fields;

// A parser and a padded copy of the reply per thread: simdjson reads up to SIMDJSON_PADDING bytes past the
// end, and its parser keeps its buffers between documents.
struct OnDemandState {
    ondemand::parser parser;
    std::vector<char> padded;
};

OnDemandState& state() {
    thread_local OnDemandState held;
    return held;
}

// The entries met so far in all containers, against the limits PrepareReplyText checks (rpc/wire_format.h):
// a reply past them is left to the SAX path, which refuses it with their texts.
struct Walk {
    size_t total = 0;

    // Whether a container opened inside `depth` others stays within the depth limit.
    static bool Enters(size_t depth) { return depth + 1 <= MaxReplyDepth; }
    // Counts one more entry of a container that holds `entries` so far.
    bool Counts(size_t& entries) { return ++entries <= MaxReplyEntries && ++total <= MaxReplyTotalEntries; }
};

// The key of `field` as written, when it holds no escape (then it is its own unescaped text); nothing
// otherwise, and the reply goes to the SAX reader, which compares unescaped keys.
bool rawKey(const ondemand::field& field, std::string_view& key) {
    const char* start = field.key().raw();
    const char* end = start;
    while (*end != '"') {
        if (*end == '\\') {
            return false;
        }
        ++end;
    }
    key = std::string_view(start, static_cast<size_t>(end - start));
    return true;
}

// Reads or validates `value` to its end without keeping it: what the tree path would refuse, this refuses
// too; `depth` containers hold it.
bool skip(ondemand::value& value, size_t depth, Walk& walk) {
    ondemand::json_type type;
    if (value.type().get(type)) {
        return false;
    }
    switch (type) {
    case ondemand::json_type::object: {
        ondemand::object object;
        if (!Walk::Enters(depth) || value.get_object().get(object)) {
            return false;
        }
        size_t entries = 0;
        for (auto member : object) {
            ondemand::field field;
            std::string_view key;
            if (!walk.Counts(entries) || std::move(member).get(field) || field.unescaped_key().get(key) ||
                !skip(field.value(), depth + 1, walk)) {
                return false;
            }
        }
        return true;
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        if (!Walk::Enters(depth) || value.get_array().get(array)) {
            return false;
        }
        size_t entries = 0;
        for (auto element : array) {
            ondemand::value item;
            if (!walk.Counts(entries) || std::move(element).get(item) || !skip(item, depth + 1, walk)) {
                return false;
            }
        }
        return true;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text);
    }
    case ondemand::json_type::number: {
        double number = 0;
        return !value.get_double().get(number);
    }
    case ondemand::json_type::boolean: {
        bool flag = false;
        return !value.get_bool().get(flag);
    }
    case ondemand::json_type::null: {
        bool null = false;
        return !value.is_null().get(null) && null;
    }
    }
    return false;
}

// Whether `value` is a well-formed null; false for any other value (which is left unread).
bool readNull(ondemand::value& value, bool& null) {
    ondemand::json_type type;
    if (value.type().get(type)) {
        return false;
    }
    null = type == ondemand::json_type::null;
    if (!null) {
        return true;
    }
    bool isNull = false;
    return !value.is_null().get(isNull) && isNull;
}

// Reads `value`, not null, into its field when it has the field's kind; false for anything else.
template <typename R>
bool readField(R& record, const Field<R>& field, ondemand::value& value) {
    return std::visit(
        [&](auto pointer) -> bool {
            auto& target = record.*pointer;
            using T = std::remove_reference_t<decltype(target)>;
            if constexpr (std::is_same_v<T, uint64_t>) {
                return !value.get_uint64().get(target);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return !value.get_int64().get(target);
            } else if constexpr (std::is_same_v<T, std::string>) {
                std::string_view text;
                if (value.get_string().get(text)) {
                    return false;
                }
                target.assign(text.data(), text.size());
                return true;
            } else {
                return false;  // no status record holds another kind
            }
        },
        field.member);
}

// The raw key whose value each field of an object holds so far. The tree path reads an object's members in
// byte order of their keys (an exact twin's value replacing the earlier one's) and skips nulls, the last read
// counting: so a field keeps the value of its greatest key, the later of equal ones, among those not null.
template <size_t N>
struct Holders {
    std::array<std::string_view, N> key{};  // views into the reply, which outlives the walk
    std::array<bool, N> held{};
};

// Reads a member whose raw `key` names field `index`, by the rule of Holders. False when the value has the
// wrong kind (the tree path fails the object; the SAX reader says how), and when a null comes under the key
// whose value the field holds (the next greatest key's value would count: also left to the SAX reader).
template <typename R, size_t N>
bool readMember(R& record, const std::array<Field<R>, N>& fields, size_t index, std::string_view key,
                ondemand::value& value, Holders<N>& holders) {
    bool null = false;
    if (!readNull(value, null)) {
        return false;
    }
    const bool held = holders.held[index];
    if (null) {
        return !held || holders.key[index] != key;
    }
    if (held && key < holders.key[index]) {
        R scratch{};  // read for its kind, then dropped: a greater key's value stands
        return readField(scratch, fields[index], value);
    }
    if (!readField(record, fields[index], value)) {
        return false;
    }
    holders.key[index] = key;
    holders.held[index] = true;
    return true;
}

// Reads the members of an object inside `depth` containers into `record`, each field from any spelling of
// its key (Holders).
template <typename R, size_t N>
bool readObject(ondemand::value& value, const std::array<Field<R>, N>& fields, R& record, size_t depth, Walk& walk) {
    ondemand::object object;
    if (!Walk::Enters(depth) || value.get_object().get(object)) {
        return false;
    }
    Holders<N> holders;
    size_t entries = 0;
    for (auto member : object) {
        ondemand::field field;
        std::string_view key;
        if (!walk.Counts(entries) || std::move(member).get(field) || !rawKey(field, key)) {
            return false;
        }
        const std::optional<size_t> index = fieldNamed(fields, key);
        if (!index) {
            if (!skip(field.value(), depth + 1, walk)) {
                return false;
            }
            continue;
        }
        if (!readMember(record, fields, *index, key, field.value(), holders)) {
            return false;
        }
    }
    return true;
}

// The envelope's result, inside one container.
bool readResult(ondemand::value& value, RespGetInfo& info, Walk& walk) {
    bool null = false;
    if (!readNull(value, null)) {
        return false;
    }
    return null || readObject(value, getInfoFields, info, 1, walk);
}

bool readResult(ondemand::value& value, std::vector<RespListAccounts>& accounts, Walk& walk) {
    bool null = false;
    if (!readNull(value, null)) {
        return false;
    }
    if (null) {
        return true;
    }
    ondemand::array array;
    if (!Walk::Enters(1) || value.get_array().get(array)) {
        return false;
    }
    size_t entries = 0;
    for (auto element : array) {
        ondemand::value item;
        if (!walk.Counts(entries) || std::move(element).get(item) || !readNull(item, null)) {
            return false;
        }
        if (null) {
            continue;  // an empty entry is dropped, as the tree path drops it
        }
        RespListAccounts account;
        if (!readObject(item, listAccountsFields, account, 2, walk)) {
            return false;
        }
        accounts.push_back(std::move(account));
    }
    return true;
}

template <typename Target>
std::optional<Result<Target>> readReply(std::string_view body) {
    // Escapes of lone surrogates read as U+FFFD, as PrepareReplyText has them read; most replies hold no "\u".
    const std::optional<std::string> escaped = utils::ReplaceLoneSurrogateEscapes(body);
    const std::string_view text = escaped ? std::string_view(*escaped) : body;
    OnDemandState& held = state();
    if (held.padded.size() < text.size() + simdjson::SIMDJSON_PADDING) {
        held.padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    }
    std::memcpy(held.padded.data(), text.data(), text.size());
    std::memset(held.padded.data() + text.size(), ' ', simdjson::SIMDJSON_PADDING);
    ondemand::document document;
    ondemand::object envelope;
    if (held.parser.iterate(simdjson::padded_string_view(held.padded.data(), text.size(), held.padded.size()))
            .get(document) ||
        document.get_object().get(envelope)) {
        return std::nullopt;
    }
    PostResult head;
    Target result{};
    Walk walk;
    Holders<envelopeFields.size()> holders;
    size_t entries = 0;
    bool resultSeen = false;
    for (auto member : envelope) {
        ondemand::field field;
        std::string_view key;
        if (!walk.Counts(entries) || std::move(member).get(field) || !rawKey(field, key)) {
            return std::nullopt;
        }
        if (utils::EqualFoldAscii(key, "result")) {
            if (resultSeen || !readResult(field.value(), result, walk)) {
                return std::nullopt;
            }
            resultSeen = true;
            continue;
        }
        const std::optional<size_t> index = fieldNamed(envelopeFields, key);
        if (!index) {
            if (!skip(field.value(), 1, walk)) {
                return std::nullopt;
            }
            continue;
        }
        if (!readMember(head, envelopeFields, *index, key, field.value(), holders)) {
            return std::nullopt;
        }
    }
    // Anything after the envelope is ignored, as the tree path ignores it.
    if (head.Code != 2000) {
        return Result<Target>(Fail(std::move(head.Message)));
    }
    return Result<Target>(std::move(result));
}

}  // namespace

std::optional<Result<RespGetInfo>> ReadGetInfoOnDemand(std::string_view body) {
    return readReply<RespGetInfo>(body);
}

std::optional<Result<std::vector<RespListAccounts>>> ReadListAccountsOnDemand(std::string_view body) {
    return readReply<std::vector<RespListAccounts>>(body);
}

}  // namespace stakeboard::rpc
