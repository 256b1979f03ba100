/*
 * Turns typed calls on a node into single JSON requests and typed answers. Each method pairs a
 * builder from requests:: with a decoder and hands both to callAndDecode, or hands the builder
 * alone to callOnly, which goes through callAndDecode too. That one path holds the keyring check,
 * the blocking Post and the forwarding of errors, so a method added here should take it as well.
 * The methods are const and keep nothing between calls; what they need is in the connection record
 * and their arguments.
 */
#include "rpc/client.h"

#include <nlohmann/json.hpp>

#include "rpc/decode.h"
#include "rpc/post.h"
#include "rpc/requests.h"

namespace stakeboard::rpc {

namespace {

// QT_TRANSLATE_NOOP only marks the literal for translation in the "CoreText" context and yields it
// unchanged, so the error carries the source text.
Error WithheldRefusal() {
    return Text(QT_TRANSLATE_NOOP("CoreText", "该节点的密码保存在系统钥匙串中，钥匙串尚不可用，未发送请求"));
}

// Sends `request` and reads the result with `decode`; an error of either step comes back unchanged.
template <typename Decode>
auto callAndDecode(const peerHTTPPolling& client, const nlohmann::json& request, Decode decode)
    -> decltype(decode(nlohmann::json{})) {
    // Must come before Post: it keeps a request with a missing password off the network, and as
    // every method passes here, one flag stops them all.
    if (client.passwordWithheld) {
        return std::unexpected(WithheldRefusal());
    }
    Result<PostResult> reply = Post(client.endpoint, client.rpcuser, client.rpcpwd, request, client.tlsPin);
    if (!reply) {
        // The error is wrapped anew because Result<PostResult> is not the return type, which is
        // whatever `decode` returns; std::unexpected converts to that for any value type.
        return std::unexpected(reply.error());
    }
    // A decoding error arises after Post has succeeded, so for a transaction it does not mean that
    // the node refused it.
    return decode(reply->Result);
}

// For methods whose result nobody reads: success once the node said 2000.
Status callOnly(const peerHTTPPolling& client, const nlohmann::json& request) {
    // The lambda must name Status, since `return {}` gives no type to deduce. Errors from Post
    // still reach the caller; only the result is dropped.
    return callAndDecode(client, request, [](const nlohmann::json&) -> Status { return {}; });
}

}  // namespace

peerHTTPPolling NewClient(const std::string& endpoint, const std::string& rpcUser, const std::string& rpcPwd,
                          const std::string& tlsPin) {
    // Filled by position: the four strings must follow the order of the fields in the class, and
    // swapping two would still compile. passwordWithheld stays false, so the caller sets it
    // afterwards for a peer whose password is awaited.
    return peerHTTPPolling{endpoint, rpcUser, rpcPwd, tlsPin};
}

Status CheckPeerRpcPass(const std::string& endpoint, const std::string& rpcUser, const std::string& rpcPwd,
                        const std::string& tlsPin) {
    // Success needs a reply that DecodeGetInfo accepts, not just a connection. The temporary
    // client has passwordWithheld false, so the request is attempted with the password as given.
    Result<RespGetInfo> info = NewClient(endpoint, rpcUser, rpcPwd, tlsPin).GetInfo();
    if (!info) {
        return std::unexpected(info.error());
    }
    return {};
}

Result<RespGetInfo> peerHTTPPolling::GetInfo() const {
    return callAndDecode(*this, requests::GetInfo(), DecodeGetInfo);
}

Result<std::vector<RespListAccounts>> peerHTTPPolling::ListAccounts() const {
    return callAndDecode(*this, requests::ListAccounts(), DecodeListAccounts);
}

// Reports success or failure only; an address in the node's reply is not handed back.
Status peerHTTPPolling::GetNewAddress(const std::string& pwd, const std::string& name) const {
    return callOnly(*this, requests::GetNewAddress(pwd, name));
}

Result<std::map<std::string, std::string>> peerHTTPPolling::GetPublicKey(const std::string& address) const {
    return callAndDecode(*this, requests::GetPublicKey(address), DecodeTextMap);
}

Result<std::vector<WitnessVO>> peerHTTPPolling::GetWitnessesList() const {
    return callAndDecode(*this, requests::GetWitnessesList(), DecodeWitnessList);
}

Result<std::vector<CommunityAddrInfo>> peerHTTPPolling::GetAllCommunityAddr() const {
    return callAndDecode(*this, requests::GetAllCommunityAddr(), DecodeCommunityAddrList);
}

// Three outcomes: an error, success without a record, and success with one. Callers test the
// Result first, then the optional inside it.
Result<std::optional<RespCommunityInfo>> peerHTTPPolling::GetCommunityNodeDetail(const std::string& address) const {
    return callAndDecode(*this, requests::GetCommunityNodeDetail(address), DecodeCommunityInfo);
}

Result<std::optional<RespLightInfo>> peerHTTPPolling::GetLightNodeDetail(const std::string& address) const {
    return callAndDecode(*this, requests::GetLightNodeDetail(address), DecodeLightInfo);
}

Result<std::vector<Nameinfo>> peerHTTPPolling::GetNames() const {
    return callAndDecode(*this, requests::GetNames(), DecodeNameList);
}

Result<Nameinfo> peerHTTPPolling::FindName(const std::string& name) const {
    return callAndDecode(*this, requests::FindName(name), DecodeNameinfo);
}

Result<RespSendToAddress> peerHTTPPolling::SendToAddress(const std::string& srcAddr, const std::string& toAddr,
                                                         const std::string& pwd, uint64_t frozenHighet, uint64_t amount,
                                                         uint64_t gas) const {
    return callAndDecode(*this, requests::SendToAddress(srcAddr, toAddr, pwd, frozenHighet, amount, gas),
                         DecodeSendToAddress);
}

Status peerHTTPPolling::Depositin(const std::string& pwd, const std::string& payload, uint64_t amount, uint64_t gas,
                                  double rate) const {
    return callOnly(*this, requests::Depositin(pwd, payload, amount, gas, rate));
}

// The password comes second here but first in Depositin; both neighbours are strings, so the
// compiler will not catch a mix-up.
Status peerHTTPPolling::Depositout(const std::string& witnessAddr, const std::string& pwd, uint64_t amount,
                                   uint64_t gas) const {
    return callOnly(*this, requests::Depositout(witnessAddr, pwd, amount, gas));
}

Status peerHTTPPolling::VoteIn(uint16_t votetype, const std::string& address, const std::string& witness,
                               const std::string& pwd, uint64_t amount, uint64_t gas, double rate,
                               const std::string& payload) const {
    return callOnly(*this, requests::VoteIn(votetype, address, witness, pwd, amount, gas, rate, payload));
}

// `payload` precedes the amounts here, while VoteIn takes it last.
Status peerHTTPPolling::VoteOut(uint16_t votetype, const std::string& address, const std::string& pwd,
                                const std::string& payload, uint64_t amount, uint64_t gas) const {
    return callOnly(*this, requests::VoteOut(votetype, address, pwd, payload, amount, gas));
}

Status peerHTTPPolling::CommunityDistribute(const std::string& srcaddress, const std::string& pwd, uint64_t gas) const {
    return callOnly(*this, requests::CommunityDistribute(srcaddress, pwd, gas));
}

Status peerHTTPPolling::NameInReg(const std::string& address, const std::string& pwd, const std::string& name,
                                  const std::string& netids, uint64_t amount, uint64_t gas,
                                  const std::string& addrcoins) const {
    return callOnly(*this, requests::NameInReg(address, pwd, name, netids, amount, gas, addrcoins));
}

// Takes no amount, unlike NameInReg, so `gas` directly follows `netids`.
Status peerHTTPPolling::NameInUpdate(const std::string& address, const std::string& pwd, const std::string& name,
                                     const std::string& netids, uint64_t gas, const std::string& addrcoins) const {
    return callOnly(*this, requests::NameInUpdate(address, pwd, name, netids, gas, addrcoins));
}

Status peerHTTPPolling::NameInRenew(const std::string& address, const std::string& pwd, const std::string& name,
                                    uint64_t gas) const {
    return callOnly(*this, requests::NameInRenew(address, pwd, name, gas));
}

// NameInRenew, NameInTransfer and NameOut have identical parameter lists; only the builder called
// tells them apart.
Status peerHTTPPolling::NameInTransfer(const std::string& address, const std::string& pwd, const std::string& name,
                                       uint64_t gas) const {
    return callOnly(*this, requests::NameInTransfer(address, pwd, name, gas));
}

Status peerHTTPPolling::NameOut(const std::string& address, const std::string& pwd, const std::string& name,
                                uint64_t gas) const {
    return callOnly(*this, requests::NameOut(address, pwd, name, gas));
}

// Uses callAndDecode rather than callOnly because the reply is read. `puks` goes to the builder in
// the caller's order.
Result<RespCreateMultsign> peerHTTPPolling::CreateMultsignAddress(const std::string& srcaddress, const std::string& pwd,
                                                                  const std::string& name, uint64_t gas,
                                                                  const std::vector<std::string>& puks) const {
    return callAndDecode(*this, requests::CreateMultsignAddress(srcaddress, pwd, name, gas, puks),
                         DecodeCreateMultsign);
}

}  // namespace stakeboard::rpc
