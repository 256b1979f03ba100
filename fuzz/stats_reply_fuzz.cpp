// The statistics server's reply body, read into its figures, compared with the rules of rpc/stats_client.h.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "fuzz_check.h"
#include "json_oracle.h"
#include "record_specs.h"
#include "core/utils/json_depth.h"
#include "core/utils/utf8.h"
#include "rpc/stats_client.h"
#include "rpc/wire_format.h"

namespace {

using namespace stakeboard;
using namespace stakeboard::fuzz;

// The reader wraps its decoding errors in this prefix and a closing " \n". The code and
// missing-figures errors below are compared without that wrapping.
constexpr std::string_view DecodeErr = "GetBlockBaseRequest decoder.Decode Err: ";

// Checks a wrapped decoding error: prefix, then `reason`, then the " \n" ending. Only the start of
// the reason is compared, so detail after it may vary. An empty `reason` checks the wrapping
// alone. `what` labels a failed check.
void expectDecodeError(const Result<rpc::L1BlockBaseInfo>& info, std::string_view reason, const char* what) {
    FUZZ_CHECK(!info, what);
    const std::string& message = info.error().message;
    FUZZ_CHECK(message.starts_with(DecodeErr) && message.ends_with(" \n"), what);
    FUZZ_CHECK(std::string_view(message).substr(DecodeErr.size()).starts_with(reason), what);
}

}  // namespace

// Bodies far longer than a fuzzer's inputs, built here rather than kept as files: 16 MiB of short lists of
// empty objects is refused at the cap, and the most of them within the cap by their entries in all.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Builds one list of 9999 empty objects, 29,998 bytes long. The outer list repeats it, so the
    // total entry count grows quickly while no single list gets longer.
    std::string list = "[{}";
    for (int i = 1; i < 9999; ++i) {
        list += ",{}";
    }
    list += "]";
    std::string body = "[" + list;
    // The 2 counts the comma added here and the closing bracket appended at the call, so the
    // finished body is still within MaxStatsReplyBytes.
    while (body.size() + list.size() + 2 <= rpc::MaxStatsReplyBytes) {
        body += "," + list;
    }
    const Result<rpc::L1BlockBaseInfo> withinCap = rpc::ReadBlockBase(body + "]");
    FUZZ_CHECK(!withinCap && withinCap.error().message.find(
                                 fmt::format("各列表合计超过 {} 项", rpc::MaxReplyTotalEntries)) != std::string::npos,
               "short lists within the cap are refused by their entries in all");
    // Goes on from the same unclosed outer list, so the larger body differs from the accepted size
    // only in how often the list repeats.
    while (body.size() < 16u << 20) {
        body += "," + list;
    }
    const Result<rpc::L1BlockBaseInfo> huge = rpc::ReadBlockBase(body + "]");
    FUZZ_CHECK(!huge && huge.error().message == rpc::StatsReplyTooLargeText(), "16 MiB is refused at the cap");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const Result<rpc::L1BlockBaseInfo> info = rpc::ReadBlockBase(raw);
    // Bytes that are not well-formed UTF-8 are read as U+FFFD: the oracle reads the repaired text.
    std::string body = utils::IsWellFormedUtf8(raw) ? raw : utils::RepairUtf8(raw);
    // nlohmann's parser rejects an escaped surrogate without its partner, so the oracle needs
    // these replaced before it parses. With no replacement returned, the text stays as it was.
    body = utils::ReplaceLoneSurrogateEscapes(body).value_or(body);

    // Measures the raw bytes, because repair can lengthen the text: one bad byte becomes the three
    // bytes of U+FFFD. The size refusal also comes before anything about the content.
    if (raw.size() > rpc::MaxStatsReplyBytes) {
        FUZZ_CHECK(!info && info.error().message == rpc::StatsReplyTooLargeText(), "a body past the cap is refused");
        return 0;
    }
    // The limits are tested before validity, so a body that breaks one must be refused for it even
    // if it is also malformed.
    const FirstValue probe = ProbeFirstValue(body, false, rpc::MaxReplyDepth + 1);
    if (probe.depth > rpc::MaxReplyDepth || probe.entries > rpc::MaxReplyEntries ||
        probe.totalEntries > rpc::MaxReplyTotalEntries) {
        FUZZ_CHECK(!info, "too deep or too long");
        // The `min` keeps `substr` from throwing when the message is shorter than the prefix.
        const std::string reason = info.error().message.substr(std::min(DecodeErr.size(), info.error().message.size()));
        // One body can break several limits at once, so the text for any of the three is accepted.
        FUZZ_CHECK(reason.starts_with(fmt::format("回复嵌套超过 {} 层，已拒绝", rpc::MaxReplyDepth)) ||
                       reason.starts_with(fmt::format("回复格式错误：列表超过 {} 项，已拒绝", rpc::MaxReplyEntries)) ||
                       reason.starts_with(
                           fmt::format("回复格式错误：各列表合计超过 {} 项，已拒绝", rpc::MaxReplyTotalEntries)),
                   "the refusal names the limit");
        return 0;
    }
    if (!probe.valid) {
        expectDecodeError(info, "", "no JSON value");
        return 0;
    }
    json value;
    // Stream extraction reads one value and ignores what follows it, where `json::parse` would
    // refuse trailing bytes. It throws on bad JSON, hence the validity check first.
    std::istringstream stream(body);
    stream >> value;

    // Null must be handled before the object test: it expects the same text as a reply without
    // figures, not a format error.
    if (value.is_null()) {
        FUZZ_CHECK(!info && info.error().message == "GetBlockBaseRequest: 回复中没有 blockBaseInfo", "null reply");
        return 0;
    }
    if (!value.is_object()) {
        expectDecodeError(info, "回复格式错误：", "reply is no object");
        return 0;
    }
    // A reply without a code counts as code 0 and goes on to its figures.
    json code = int64_t{0};
    std::optional<json> figures;
    bool shapeError = false;
    // Members come in byte order of their keys. Where FoldEqual takes "Code" and "code" as one
    // name, {"Code":5,"code":0} ends with 0. A null member is skipped, so it does not clear an
    // earlier twin.
    for (auto member = value.begin(); member != value.end(); ++member) {
        if (member->is_null()) {
            continue;
        }
        if (FoldEqual(member.key(), "code")) {
            const std::optional<json> read = ExpectedMember(Kind::Signed, *member);
            // The error sticks: a later twin that reads well does not undo it.
            shapeError = shapeError || !read;
            code = read.value_or(code);
        } else if (FoldEqual(member.key(), "blockBaseInfo")) {
            const std::optional<json> read = ExpectedRecord(*member, BlockBaseSpec);
            shapeError = shapeError || !read;
            figures = read ? read : figures;
        }
    }
    // The order of these outcomes matters: a member of the wrong kind outranks a nonzero code, and
    // a nonzero code outranks missing figures.
    if (shapeError) {
        expectDecodeError(info, "回复格式错误：", "member of the wrong kind");
        return 0;
    }
    if (code != 0) {
        FUZZ_CHECK(!info && info.error().message == fmt::format("GetBlockBaseRequestErr Code:{}", code.get<int64_t>()),
                   "another code is named");
        return 0;
    }
    if (!figures) {
        FUZZ_CHECK(!info && info.error().message == "GetBlockBaseRequest: 回复中没有 blockBaseInfo", "no figures");
        return 0;
    }
    FUZZ_CHECK(info.has_value() && Actual(*info, BlockBaseSpec) == *figures, "the figures are the reply's");
    return 0;
}
