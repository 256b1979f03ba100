#include "rpc/decode.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <variant>

#include <fmt/format.h>

#include "core/utils/text.h"
#include "rpc/record_fields.h"
#include "rpc/status_reply_reader.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {

namespace {

using nlohmann::json;
using namespace fields;

Format kindOf(const json& value) {
    switch (value.type()) {
    case json::value_t::string:
        //: A kind of value in a node's reply: what was wanted or what was received (%2 and %3 in
        //: "回复格式错误：\"%1\" 应为%2，收到%3")
        return QT_TRANSLATE_NOOP("CoreText", "文本");
    case json::value_t::boolean:
        return QT_TRANSLATE_NOOP("CoreText", "布尔值");
    case json::value_t::array:
        return QT_TRANSLATE_NOOP("CoreText", "数组");
    case json::value_t::object:
        return QT_TRANSLATE_NOOP("CoreText", "对象");
    case json::value_t::number_float:
        return QT_TRANSLATE_NOOP("CoreText", "小数");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return QT_TRANSLATE_NOOP("CoreText", "整数");
    default:
        return QT_TRANSLATE_NOOP("CoreText", "空值");
    }
}

// Names the kind of value received, and shows it when it is a scalar (cut at 40 characters): a container
// may be megabytes long.
Error shapeError(std::string_view key, Format wanted, const json& value) {
    if (value.is_structured()) {
        //: %1: the key the node's reply holds; %2: the kind of value wanted there; %3: the kind received
        return Text(QT_TRANSLATE_NOOP("CoreText", "回复格式错误：\"%1\" 应为%2，收到%3"), key, wanted, kindOf(value));
    }
    const std::string shown = value.dump(-1, ' ', false, json::error_handler_t::replace);
    //: %1: the key the node's reply holds; %2: the kind of value wanted there; %3: the kind received; %4: the
    //: value received, as the node sent it
    return Text(QT_TRANSLATE_NOOP("CoreText", "回复格式错误：\"%1\" 应为%2，收到%3 %4"), key, wanted, kindOf(value),
                utils::TruncateRightString(shown, 40));
}

Status readUnsigned(std::string_view key, const json& value, uint64_t& out) {
    if (value.is_number_unsigned()) {
        out = value.get<uint64_t>();
        return {};
    }
    if (value.is_number_integer() && value.get<int64_t>() >= 0) {
        out = static_cast<uint64_t>(value.get<int64_t>());
        return {};
    }
    return std::unexpected(
        shapeError(key, QT_TRANSLATE_NOOP("CoreText", "0 到 18446744073709551615 之间的整数"), value));
}

Status readSigned(std::string_view key, const json& value, int64_t& out) {
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::unexpected(shapeError(key, QT_TRANSLATE_NOOP("CoreText", "64 位有符号整数"), value));
        }
        out = static_cast<int64_t>(value.get<uint64_t>());
        return {};
    }
    if (value.is_number_integer()) {
        out = value.get<int64_t>();
        return {};
    }
    return std::unexpected(shapeError(key, QT_TRANSLATE_NOOP("CoreText", "整数"), value));
}

Status readDouble(std::string_view key, const json& value, double& out) {
    if (!value.is_number()) {
        return std::unexpected(shapeError(key, QT_TRANSLATE_NOOP("CoreText", "数字"), value));
    }
    out = value.get<double>();
    return {};
}

Status readText(std::string_view key, const json& value, std::string& out) {
    if (!value.is_string()) {
        return std::unexpected(shapeError(key, QT_TRANSLATE_NOOP("CoreText", "文本"), value));
    }
    out = value.get<std::string>();
    return {};
}

Status readTextList(std::string_view key, const json& value, std::vector<std::string>& out) {
    if (!value.is_array()) {
        return std::unexpected(shapeError(key, QT_TRANSLATE_NOOP("CoreText", "文本数组"), value));
    }
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const json& element : value) {
        std::string text;
        if (!element.is_null()) {
            if (Status s = readText(key, element, text); !s) {
                return s;
            }
        }
        list.push_back(std::move(text));
    }
    out = std::move(list);
    return {};
}

// Declared ahead because the calls form a ring: readField calls readVouts, which calls readObject,
// which comes back to readField through readMember.
template <typename R, size_t N>
Result<R> readObject(const json& value, const std::array<Field<R>, N>& fields, std::string_view what);

Status readVouts(std::string_view key, const json& value, std::vector<Vout>& out);

// Reads one member into its field. A text taken from a value the caller hands over is moved, not copied;
// a value that fails is left as it was.
template <typename R, typename J>
Status readField(R& record, const Field<R>& field, J&& member) {
    // Each pointer type in the variant gets its own instantiation of the lambda, and `if
    // constexpr` leaves only the reader that fits it.
    return std::visit(
        [&](auto pointer) -> Status {
            auto& target = record.*pointer;
            using T = std::remove_reference_t<decltype(target)>;
            if constexpr (std::is_same_v<T, uint64_t>) {
                return readUnsigned(field.key, member, target);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return readSigned(field.key, member, target);
            } else if constexpr (std::is_same_v<T, double>) {
                return readDouble(field.key, member, target);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // readHeld hands over a json it owns, readMember a const one, so only the first
                // may lose its text. A value that is not text goes on to readText, which builds
                // the error.
                if constexpr (!std::is_const_v<std::remove_reference_t<J>>) {
                    if (member.is_string()) {
                        target = std::move(member.template get_ref<std::string&>());
                        return {};
                    }
                }
                return readText(field.key, member, target);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                return readTextList(field.key, member, target);
            } else {
                return readVouts(field.key, member, target);
            }
        },
        field.member);
}

// Reads one member of an object into the field its key names; a key no field names is left alone.
template <typename R, size_t N>
Status readMember(R& record, const std::array<Field<R>, N>& fields, std::string_view key, const json& member) {
    if (const std::optional<size_t> field = fieldNamed(fields, key)) {
        return readField(record, fields[*field], member);
    }
    return {};
}

template <typename R, size_t N>
Result<R> readObject(const json& value, const std::array<Field<R>, N>& fields, std::string_view what) {
    if (!value.is_object()) {
        return std::unexpected(shapeError(what, QT_TRANSLATE_NOOP("CoreText", "对象"), value));
    }
    R record{};
    for (const auto& [key, member] : value.items()) {
        if (member.is_null()) {
            continue;
        }
        if (Status status = readMember(record, fields, key, member); !status) {
            return std::unexpected(status.error());
        }
    }
    return record;
}

constexpr std::array<Field<Vout>, 1> voutFields{{{"value", &Vout::Value}}};

Status readVouts(std::string_view key, const json& value, std::vector<Vout>& out) {
    if (!value.is_array()) {
        return std::unexpected(shapeError(key, QT_TRANSLATE_NOOP("CoreText", "数组"), value));
    }
    std::vector<Vout> list;
    for (const json& element : value) {
        if (element.is_null()) {
            continue;
        }
        Result<Vout> vout = readObject(element, voutFields, key);
        if (!vout) {
            return std::unexpected(vout.error());
        }
        list.push_back(*vout);
    }
    out = std::move(list);
    return {};
}

constexpr std::array<Field<RespCommunityInfo>, 11> communityInfoFields{{
    {"deposit", &RespCommunityInfo::Deposit},
    {"vote", &RespCommunityInfo::Vote},
    {"light_count", &RespCommunityInfo::LightCount},
    {"reward_ratio", &RespCommunityInfo::RewardRatio},
    {"reward", &RespCommunityInfo::Reward},
    {"witness_name", &RespCommunityInfo::WitnessName},
    {"witness_addr", &RespCommunityInfo::WitnessAddr},
    {"start_height", &RespCommunityInfo::StartHeight},
    {"frozen_reward", &RespCommunityInfo::FrozenReward},
    {"contract", &RespCommunityInfo::Contract},
    {"name", &RespCommunityInfo::Name},
}};

constexpr std::array<Field<RespLightInfo>, 6> lightInfoFields{{
    {"community_addr", &RespLightInfo::CommunityAddr},
    {"community_name", &RespLightInfo::CommunityName},
    {"vote", &RespLightInfo::Vote},
    {"frozen_reward", &RespLightInfo::FrozenReward},
    {"light_addr", &RespLightInfo::LightAddr},
    {"name", &RespLightInfo::Name},
}};

// Used for a single name and for the list of names, so a change affects both.
constexpr std::array<Field<Nameinfo>, 7> nameinfoFields{{
    {"Name", &Nameinfo::Name},
    {"Owner", &Nameinfo::Owner},
    {"NetIds", &Nameinfo::NetIds},
    {"AddrCoins", &Nameinfo::AddrCoins},
    {"Height", &Nameinfo::Height},
    {"NameOfValidity", &Nameinfo::NameOfValidity},
    {"Deposit", &Nameinfo::Deposit},
}};

constexpr std::array<Field<WitnessVO>, 5> witnessFields{{
    {"Addr", &WitnessVO::Addr},
    {"Payload", &WitnessVO::Payload},
    {"Score", &WitnessVO::Score},
    {"Vote", &WitnessVO::Vote},
    {"CreateBlockTime", &WitnessVO::CreateBlockTime},
}};

constexpr std::array<Field<CommunityAddrInfo>, 2> communityAddrFields{{
    {"Name", &CommunityAddrInfo::Name},
    {"Address", &CommunityAddrInfo::Address},
}};

constexpr std::array<Field<RespSendToAddress>, 2> sendToAddressFields{{
    {"g", &RespSendToAddress::G},
    {"vot", &RespSendToAddress::Vot},
}};

constexpr std::array<Field<L1BlockBaseInfo>, 5> blockBaseFields{{
    {"bc", &L1BlockBaseInfo::Balance},
    {"wn", &L1BlockBaseInfo::WitnessNode},
    {"cn", &L1BlockBaseInfo::CommunityNode},
    {"ln", &L1BlockBaseInfo::LightNode},
    {"pt", &L1BlockBaseInfo::PledgeTotal},
}};

// Holds just the code, so that readObject can check the outer object; "blockBaseInfo" is an
// unknown key to this table and is read in a separate step.
struct BlockBaseCode {
    int64_t Code = 0;
};

constexpr std::array<Field<BlockBaseCode>, 1> blockBaseCodeFields{{{"code", &BlockBaseCode::Code}}};

// Null counts as success and gives a record of defaults; the caller cannot tell it from an object
// without known members.
template <typename R, size_t N>
Result<R> readRecord(const json& result, const std::array<Field<R>, N>& fields) {
    if (result.is_null()) {
        return R{};
    }
    return readObject(result, fields, "result");
}

// Keeps null apart from a record: null gives an empty optional, an empty object gives a record of
// defaults.
template <typename R, size_t N>
Result<std::optional<R>> readOptionalRecord(const json& result, const std::array<Field<R>, N>& fields) {
    if (result.is_null()) {
        return std::optional<R>{};
    }
    Result<R> record = readObject(result, fields, "result");
    if (!record) {
        return std::unexpected(record.error());
    }
    return std::optional<R>(std::move(*record));
}

template <typename R, size_t N>
Result<std::vector<R>> readList(const json& result, const std::array<Field<R>, N>& fields) {
    std::vector<R> list;
    if (result.is_null()) {
        return list;
    }
    if (!result.is_array()) {
        return std::unexpected(shapeError("result", QT_TRANSLATE_NOOP("CoreText", "数组"), result));
    }
    list.reserve(result.size());
    for (const json& element : result) {
        if (element.is_null()) {
            continue;  // an empty entry carries nothing a caller could use
        }
        Result<R> record = readObject(element, fields, "result");
        if (!record) {
            return std::unexpected(record.error());
        }
        list.push_back(std::move(*record));
    }
    return list;
}

// A member a record keeps, held until its object ends. The tree path reads an object's members in byte order
// of their keys, the last of equal keys counting (its map), and stops at the first that fails.
struct Held {
    std::string key;
    size_t field = 0;  // the one its key names
    json value;
};

// The members held for one object, each key once: a later member of an equal key replaces the earlier, as
// the tree's map keeps it. Keys are found by a hash once there are more than a few, so an object of
// thousands of spellings costs one lookup per member, never a scan of those held.
class HeldMembers {
public:
    void hold(std::string&& key, size_t field, json&& value) {
        if (held_.size() < IndexFrom) {
            for (Held& earlier : held_) {
                if (earlier.key == key) {
                    earlier.value = std::move(value);
                    return;
                }
            }
        } else {
            if (index_.empty()) {
                for (size_t i = 0; i < held_.size(); ++i) {
                    index_.emplace(held_[i].key, i);
                }
            }
            const auto [at, added] = index_.emplace(key, held_.size());
            if (!added) {
                held_[at->second].value = std::move(value);
                return;
            }
        }
        held_.push_back(Held{std::move(key), field, std::move(value)});
    }

    void clear() {
        held_.clear();
        index_.clear();
    }

    std::vector<Held>& members() { return held_; }

private:
    static constexpr size_t IndexFrom = 16;  // a real object holds at most 15 members
    std::vector<Held> held_;
    std::unordered_map<std::string, size_t> index_;  // key -> its place in held_, once it is long
};

template <typename R, size_t N>
Result<R> readHeld(HeldMembers& members, const std::array<Field<R>, N>& fields) {
    static_assert(N <= 64);
    std::vector<Held>& held = members.members();
    // Usually no field is named twice and every value fits: then the order does not matter, and the members
    // are read as they came. A value that failed was not moved, and a moved text reads again as a text.
    uint64_t named = 0;
    bool twice = false;
    for (const Held& member : held) {
        if (!member.value.is_null()) {
            const uint64_t bit = uint64_t{1} << member.field;
            twice = twice || (named & bit) != 0;
            named |= bit;
        }
    }
    if (!twice) {
        R record{};
        bool fits = true;
        for (Held& member : held) {
            if (!member.value.is_null() && !readField(record, fields[member.field], std::move(member.value))) {
                fits = false;
                break;
            }
        }
        if (fits) {
            return record;
        }
    }
    // Otherwise what the tree path gives, found in one pass instead of a sort: read in byte order of the keys,
    // each field keeps the member of the greatest key, and a member that fails fails the object; the first to
    // fail in that order, the one of the least key, names the error.
    std::array<Held*, N> last{};
    for (Held& member : held) {
        if (!member.value.is_null() && (last[member.field] == nullptr || last[member.field]->key < member.key)) {
            last[member.field] = &member;
        }
    }
    const Held* failed = nullptr;
    std::optional<Error> failure;
    R scratch{};
    for (const Held& member : held) {
        if (member.value.is_null() || (failed != nullptr && !(member.key < failed->key))) {
            continue;
        }
        if (Status status = readField(scratch, fields[member.field], member.value); !status) {
            failed = &member;
            failure = std::move(status.error());
        }
    }
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    R record{};
    for (size_t field = 0; field < N; ++field) {
        if (last[field] != nullptr) {
            (void)readField(record, fields[field], std::move(last[field]->value));
        }
    }
    return record;
}

// Reads the reply of "getinfo" (a record) or "listaccounts" (a list of records) as the parser meets its
// values: only the envelope's members, the result and the members its records name are kept; everything
// else is skipped as it passes. Errors are chosen in the order the tree readers meet them.
template <typename Target>
class StatusReplyReader final : public nlohmann::json_sax<json> {
public:
    Result<Target> Finish() {
        if (parseError_) {
            return std::unexpected(std::move(*parseError_));
        }
        if (replyError_) {
            return std::unexpected(std::move(*replyError_));
        }
        if (replyNull_) {
            return Fail(std::string());  // no envelope: its code reads as 0
        }
        Result<PostResult> envelope = readHeld(envelope_, envelopeFields);
        if (!envelope) {
            return std::unexpected(std::move(envelope.error()));
        }
        if (envelope->Code != 2000) {
            return Fail(std::move(envelope->Message));
        }
        if (results_.empty()) {
            return Target{};
        }
        // Of several members named "result" in any case, the last in byte order counts.
        auto last = std::max_element(results_.begin(), results_.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
        return std::move(last->second);
    }

    // All scalar callbacks wrap their value and pass it to scalar(), and the container callbacks
    // go to open() and close(). Returning true tells the parser to continue.
    bool null() override { return scalar(json(nullptr)); }
    bool boolean(bool value) override { return scalar(json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(json(value)); }
    bool string(string_t& value) override { return scalar(json(std::move(value))); }
    bool binary(binary_t& value) override { return scalar(json::binary(value)); }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    // Decides what the next value is, from the innermost open container, and remembers it in
    // member_ and field_ until that value arrives.
    bool key(string_t& key) override {
        std::optional<size_t> field;
        if (frames_.back() == Frame::Envelope) {
            field = fieldNamed(envelopeFields, key);
            member_ = utils::EqualFoldAscii(key, "result") ? Slot::Result : field ? Slot::EnvelopeMember : Slot::Skip;
        } else if (frames_.back() == Frame::Record) {
            field = fieldNamed(recordFields(), key);
            member_ = field ? Slot::RecordMember : Slot::Skip;
        } else {
            // Keys inside a skipped container must not disturb the state, and slot() does not
            // consult member_ there.
            return true;
        }
        field_ = field.value_or(0);
        // The parser's text is taken only for a value that will be kept.
        if (member_ != Slot::Skip) {
            key_ = std::move(key);
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        parseError_ = Error{std::string(error.what())};
        return false;
    }

private:
    // Any target other than RespGetInfo is taken for a list of accounts, so a third kind of reply
    // needs more than a new template argument.
    static constexpr bool IsList = !std::is_same_v<Target, RespGetInfo>;
    using Record = std::conditional_t<IsList, RespListAccounts, RespGetInfo>;
    enum class Frame { Envelope, Record, List, Skip };
    enum class Slot { Reply, EnvelopeMember, Result, Element, RecordMember, Skip };

    static constexpr const auto& recordFields() {
        if constexpr (IsList) {
            return listAccountsFields;
        } else {
            return getInfoFields;
        }
    }

    static constexpr Format resultKind() {
        return IsList ? Format(QT_TRANSLATE_NOOP("CoreText", "数组")) : Format(QT_TRANSLATE_NOOP("CoreText", "对象"));
    }

    // What the next value is, from where it stands.
    Slot slot() const {
        // No container is open yet, so this value is the reply itself.
        if (frames_.empty()) {
            return Slot::Reply;
        }
        switch (frames_.back()) {
        case Frame::Skip:
            return Slot::Skip;
        case Frame::List:
            return Slot::Element;
        default:
            return member_;
        }
    }

    bool scalar(json&& value) {
        switch (slot()) {
        case Slot::Reply:
            if (value.is_null()) {
                replyNull_ = true;
            } else {
                replyError_ = shapeError("reply", QT_TRANSLATE_NOOP("CoreText", "对象"), value);
            }
            break;
        case Slot::EnvelopeMember:
            envelope_.hold(std::move(key_), field_, std::move(value));
            break;
        case Slot::RecordMember:
            record_.hold(std::move(key_), field_, std::move(value));
            break;
        case Slot::Result:
            if (value.is_null()) {
                putResult(Target{});
            } else {
                putResult(std::unexpected(shapeError("result", resultKind(), value)));
            }
            break;
        case Slot::Element:
            if (!value.is_null() && !listError_) {
                listError_ = shapeError("result", QT_TRANSLATE_NOOP("CoreText", "对象"), value);
            }
            break;
        case Slot::Skip:
            break;
        }
        return true;
    }

    bool open(bool object) {
        const json kind = object ? json::object() : json::array();
        Frame frame = Frame::Skip;
        switch (slot()) {
        case Slot::Reply:
            if (object) {
                frame = Frame::Envelope;
            } else {
                replyError_ = shapeError("reply", QT_TRANSLATE_NOOP("CoreText", "对象"), kind);
            }
            break;
        case Slot::EnvelopeMember:
            envelope_.hold(std::move(key_), field_, json(kind));
            break;
        case Slot::RecordMember:
            record_.hold(std::move(key_), field_, json(kind));
            break;
        case Slot::Result:
            resultKey_ = std::move(key_);
            if (object != IsList) {
                frame = IsList ? Frame::List : Frame::Record;
                record_.clear();
                list_.clear();
                listError_.reset();
            } else {
                putResult(std::unexpected(shapeError("result", resultKind(), kind)), false);
            }
            break;
        case Slot::Element:
            if (object) {
                frame = Frame::Record;
                record_.clear();
            } else if (!listError_) {
                listError_ = shapeError("result", QT_TRANSLATE_NOOP("CoreText", "对象"), kind);
            }
            break;
        case Slot::Skip:
            break;
        }
        frames_.push_back(frame);
        return true;
    }

    // Finishes a record or a list. The envelope needs nothing here, since Finish reads its members
    // once all have arrived.
    bool close() {
        const Frame frame = frames_.back();
        frames_.pop_back();
        if (frame == Frame::Record) {
            Result<Record> record = readHeld(record_, recordFields());
            if constexpr (IsList) {
                if (listError_) {
                    // an earlier entry failed the list
                } else if (record) {
                    list_.push_back(std::move(*record));
                } else {
                    listError_ = std::move(record.error());
                }
            } else {
                // `false` because open() has already stored the result's key.
                putResult(std::move(record), false);
            }
        } else if (frame == Frame::List) {
            if constexpr (IsList) {
                // One failed entry outweighs all the entries that were read.
                putResult(listError_ ? Result<Target>(std::unexpected(*listError_)) : Result<Target>(std::move(list_)),
                          false);
                list_ = {};
            }
        }
        return true;
    }

    // The result read under the key last met (taken now for a scalar, at its opening for a container).
    void putResult(Result<Target>&& result, bool scalarValue = true) {
        if (scalarValue) {
            resultKey_ = std::move(key_);
        }
        // Only an identical key replaces the earlier result. "Result" and "result" stay side by
        // side until Finish picks "result", the later in byte order, even when it is null.
        for (auto& [key, earlier] : results_) {
            if (key == resultKey_) {
                earlier = std::move(result);
                return;
            }
        }
        results_.emplace_back(std::move(resultKey_), std::move(result));
    }

    std::vector<Frame> frames_;
    Slot member_ = Slot::Skip;  // of the value after the key last met
    std::string key_;
    size_t field_ = 0;  // the field that key names, for a member held
    std::optional<Error> parseError_;
    std::optional<Error> replyError_;
    bool replyNull_ = false;
    HeldMembers envelope_;
    HeldMembers record_;
    std::string resultKey_;
    std::vector<Record> list_;
    std::optional<Error> listError_;
    // Each differently spelled "result" key with its outcome; errors wait here too, as a later
    // member may replace them.
    std::vector<std::pair<std::string, Result<Target>>> results_;
};

enum class StatusReader { Fastest, Sax };

template <typename Target>
Result<Target> readStatusReply(const std::string& body, StatusReader use) {
    if (body.size() > MaxStatusReplyBytes) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "回复格式错误：状态回复超过 %1 MiB，已拒绝"),
                    MaxStatusReplyBytes / (1024 * 1024));
    }
    if (use == StatusReader::Fastest) {
        std::optional<Result<Target>> read;
        if constexpr (std::is_same_v<Target, RespGetInfo>) {
            read = ReadGetInfoOnDemand(body);
        } else {
            read = ReadListAccountsOnDemand(body);
        }
        if (read) {
            return std::move(*read);
        }
    }
    std::string repaired;
    Result<std::string_view> text = PrepareReplyText(body, repaired);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    StatusReplyReader<Target> reader;
    // Not strict: anything after the first value is ignored, as ReadFirstValue ignores it.
    json::sax_parse(*text, &reader, json::input_format_t::json, false);
    return reader.Finish();
}

}  // namespace

// Unwraps the envelope without judging its code; that is left to the caller. It takes the value by
// copy or move so that the result can be moved out of it.
Result<PostResult> DecodePostResult(json value) {
    if (value.is_null()) {
        return PostResult{};
    }
    Result<PostResult> envelope = readObject(value, envelopeFields, "reply");
    if (!envelope) {
        return envelope;
    }
    // The result may be the whole reply: taken over, not copied.
    for (auto member = value.begin(); member != value.end(); ++member) {
        // With several spellings of the key the last in byte order stays, even if it is null,
        // unlike the null members readObject skips.
        if (utils::EqualFoldAscii(member.key(), "result")) {
            envelope->Result = std::move(member.value());
        }
    }
    return envelope;
}

Result<BlockBaseReply> DecodeBlockBaseReply(const json& value) {
    BlockBaseReply reply;
    if (value.is_null()) {
        return reply;
    }
    // The first walk reads the code alone, so a bad code is reported before any error in
    // "blockBaseInfo".
    Result<BlockBaseCode> code = readObject(value, blockBaseCodeFields, "reply");
    if (!code) {
        return std::unexpected(code.error());
    }
    reply.Code = code->Code;
    // A missing or null "blockBaseInfo" leaves Info as BlockBaseReply initialises it, and the call
    // still succeeds.
    for (const auto& [key, member] : value.items()) {
        if (!utils::EqualFoldAscii(key, "blockBaseInfo") || member.is_null()) {
            continue;
        }
        Result<L1BlockBaseInfo> info = readObject(member, blockBaseFields, "blockBaseInfo");
        if (!info) {
            return std::unexpected(info.error());
        }
        reply.Info = *info;
    }
    return reply;
}

Result<RespGetInfo> ReadGetInfoReply(const std::string& body) {
    return readStatusReply<RespGetInfo>(body, StatusReader::Fastest);
}

Result<std::vector<RespListAccounts>> ReadListAccountsReply(const std::string& body) {
    return readStatusReply<std::vector<RespListAccounts>>(body, StatusReader::Fastest);
}

Result<RespGetInfo> ReadGetInfoReplySax(const std::string& body) {
    return readStatusReply<RespGetInfo>(body, StatusReader::Sax);
}

Result<std::vector<RespListAccounts>> ReadListAccountsReplySax(const std::string& body) {
    return readStatusReply<std::vector<RespListAccounts>>(body, StatusReader::Sax);
}

Result<RespGetInfo> DecodeGetInfo(const json& result) {
    return readRecord(result, getInfoFields);
}

Result<Nameinfo> DecodeNameinfo(const json& result) {
    return readRecord(result, nameinfoFields);
}

Result<RespSendToAddress> DecodeSendToAddress(const json& result) {
    return readRecord(result, sendToAddressFields);
}

Result<std::optional<RespCommunityInfo>> DecodeCommunityInfo(const json& result) {
    return readOptionalRecord(result, communityInfoFields);
}

Result<std::optional<RespLightInfo>> DecodeLightInfo(const json& result) {
    return readOptionalRecord(result, lightInfoFields);
}

Result<std::vector<RespListAccounts>> DecodeListAccounts(const json& result) {
    return readList(result, listAccountsFields);
}

Result<std::vector<WitnessVO>> DecodeWitnessList(const json& result) {
    return readList(result, witnessFields);
}

Result<std::vector<CommunityAddrInfo>> DecodeCommunityAddrList(const json& result) {
    return readList(result, communityAddrFields);
}

Result<std::vector<Nameinfo>> DecodeNameList(const json& result) {
    return readList(result, nameinfoFields);
}

Result<std::map<std::string, std::string>> DecodeTextMap(const json& result) {
    std::map<std::string, std::string> map;
    if (result.is_null()) {
        return map;
    }
    if (!result.is_object()) {
        return std::unexpected(shapeError("result", QT_TRANSLATE_NOOP("CoreText", "对象"), result));
    }
    for (const auto& [key, member] : result.items()) {
        std::string text;
        if (!member.is_null()) {
            if (Status s = readText(key, member, text); !s) {
                return std::unexpected(s.error());
            }
        }
        map[key] = std::move(text);
    }
    return map;
}

Result<std::map<std::string, json>> DecodeValueMap(const json& result) {
    std::map<std::string, json> map;
    if (result.is_null()) {
        return map;
    }
    if (!result.is_object()) {
        return std::unexpected(shapeError("result", QT_TRANSLATE_NOOP("CoreText", "对象"), result));
    }
    for (const auto& [key, member] : result.items()) {
        map[key] = member;
    }
    return map;
}

Result<RespCreateMultsign> DecodeCreateMultsign(const json& result) {
    Result<std::map<std::string, json>> members = DecodeValueMap(result);
    if (!members) {
        return std::unexpected(members.error());
    }
    RespCreateMultsign reply;
    // Matched exactly, unlike the table keys: "Mult_Address" would not be found.
    // {"mult_address":5} is no error either and leaves the field at its default; only a result
    // that is neither null nor an object fails.
    const auto address = members->find("mult_address");
    if (address != members->end() && address->second.is_string()) {
        reply.MultAddress = address->second.get<std::string>();
    }
    return reply;
}

}  // namespace stakeboard::rpc
