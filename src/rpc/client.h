#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "rpc/records.h"

namespace stakeboard::rpc {

// A node's connection record: made afresh for every operation from a peer's current endpoint and
// credentials. Every method is one blocking call of at most 6 seconds; run them off the GUI thread.
// Amounts and fees are whole base units (10^8 to a coin), sent as JSON integers.
class peerHTTPPolling {
public:
    std::string endpoint;
    std::string rpcuser;
    std::string rpcpwd;
    // The trusted certificate of an "https://" endpoint (Peer::TlsPin); empty: the system's CAs decide.
    std::string tlsPin;
    // The peer's password waits on the desktop's keyring (Peer::PasswordAwaitsKeyring): every call fails at once,
    // nothing sent.
    bool passwordWithheld = false;

    // Queries.
    Result<RespGetInfo> GetInfo() const;
    Result<std::vector<RespListAccounts>> ListAccounts() const;
    Status GetNewAddress(const std::string& pwd, const std::string& name) const;
    Result<std::map<std::string, std::string>> GetPublicKey(const std::string& address) const;
    Result<std::vector<WitnessVO>> GetWitnessesList() const;
    Result<std::vector<CommunityAddrInfo>> GetAllCommunityAddr() const;
    // No record (and no error) when the node answers with a null result.
    Result<std::optional<RespCommunityInfo>> GetCommunityNodeDetail(const std::string& address) const;
    Result<std::optional<RespLightInfo>> GetLightNodeDetail(const std::string& address) const;
    Result<std::vector<Nameinfo>> GetNames() const;
    Result<Nameinfo> FindName(const std::string& name) const;

    // Transactions, signed by the node's wallet with `pwd`.
    // A frozen height of 0 means no freezing and travels as 7.
    Result<RespSendToAddress> SendToAddress(const std::string& srcAddr, const std::string& toAddr,
                                            const std::string& pwd, uint64_t frozenHighet, uint64_t amount,
                                            uint64_t gas) const;
    Status Depositin(const std::string& pwd, const std::string& payload, uint64_t amount, uint64_t gas,
                     double rate) const;
    Status Depositout(const std::string& witnessAddr, const std::string& pwd, uint64_t amount, uint64_t gas) const;
    Status VoteIn(uint16_t votetype, const std::string& address, const std::string& witness, const std::string& pwd,
                  uint64_t amount, uint64_t gas, double rate, const std::string& payload) const;
    Status VoteOut(uint16_t votetype, const std::string& address, const std::string& pwd, const std::string& payload,
                   uint64_t amount, uint64_t gas) const;
    Status CommunityDistribute(const std::string& srcaddress, const std::string& pwd, uint64_t gas) const;
    // `netids` and `addrcoins` are the comma-separated texts the operator typed.
    Status NameInReg(const std::string& address, const std::string& pwd, const std::string& name,
                     const std::string& netids, uint64_t amount, uint64_t gas, const std::string& addrcoins) const;
    Status NameInUpdate(const std::string& address, const std::string& pwd, const std::string& name,
                        const std::string& netids, uint64_t gas, const std::string& addrcoins) const;
    Status NameInRenew(const std::string& address, const std::string& pwd, const std::string& name, uint64_t gas) const;
    Status NameInTransfer(const std::string& address, const std::string& pwd, const std::string& name,
                          uint64_t gas) const;
    Status NameOut(const std::string& address, const std::string& pwd, const std::string& name, uint64_t gas) const;
    // The new address, when the node names it.
    Result<RespCreateMultsign> CreateMultsignAddress(const std::string& srcaddress, const std::string& pwd,
                                                     const std::string& name, uint64_t gas,
                                                     const std::vector<std::string>& puks) const;
};

peerHTTPPolling NewClient(const std::string& endpoint, const std::string& rpcUser, const std::string& rpcPwd,
                          const std::string& tlsPin = {});

// Whether a node answers "getinfo" with these credentials; the registry is not touched and no lock is
// taken. Up to 6 seconds: run it off the GUI thread. An "https://" endpoint's certificate is checked under
// `tlsPin` before the credentials are sent.
Status CheckPeerRpcPass(const std::string& endpoint, const std::string& rpcUser, const std::string& rpcPwd,
                        const std::string& tlsPin = {});

}  // namespace stakeboard::rpc
