#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The request object of every node method: {"method": name} plus, for most, {"params": {...}}. Amounts and
// fees are whole base units (10^8 to a coin) and leave as JSON integers; rates, heights and vote types are
// sent as given.
namespace stakeboard::rpc::requests {

// The comma-separated text an operator typed, as a list: "" gives none; otherwise every piece between
// commas, empty pieces and blanks kept as they are.
std::vector<std::string> SplitList(const std::string& text);

nlohmann::json GetInfo();
nlohmann::json ListAccounts();
nlohmann::json GetNewAddress(const std::string& pwd, const std::string& name);
nlohmann::json GetPublicKey(const std::string& address);
nlohmann::json GetWitnessesList();
nlohmann::json GetAllCommunityAddr();
nlohmann::json GetCommunityNodeDetail(const std::string& address);
nlohmann::json GetLightNodeDetail(const std::string& address);
nlohmann::json GetNames();
nlohmann::json FindName(const std::string& name);

nlohmann::json SendToAddress(const std::string& srcAddr, const std::string& toAddr, const std::string& pwd,
                             uint64_t frozenHighet, uint64_t amount, uint64_t gas);
nlohmann::json Depositin(const std::string& pwd, const std::string& payload, uint64_t amount, uint64_t gas,
                         double rate);
nlohmann::json Depositout(const std::string& witnessAddr, const std::string& pwd, uint64_t amount, uint64_t gas);
nlohmann::json VoteIn(uint16_t votetype, const std::string& address, const std::string& witness, const std::string& pwd,
                      uint64_t amount, uint64_t gas, double rate, const std::string& payload);
nlohmann::json VoteOut(uint16_t votetype, const std::string& address, const std::string& pwd,
                       const std::string& payload, uint64_t amount, uint64_t gas);
nlohmann::json CommunityDistribute(const std::string& srcaddress, const std::string& pwd, uint64_t gas);
nlohmann::json NameInReg(const std::string& address, const std::string& pwd, const std::string& name,
                         const std::string& netids, uint64_t amount, uint64_t gas, const std::string& addrcoins);
nlohmann::json NameInUpdate(const std::string& address, const std::string& pwd, const std::string& name,
                            const std::string& netids, uint64_t gas, const std::string& addrcoins);
nlohmann::json NameInRenew(const std::string& address, const std::string& pwd, const std::string& name, uint64_t gas);
nlohmann::json NameInTransfer(const std::string& address, const std::string& pwd, const std::string& name,
                              uint64_t gas);
nlohmann::json NameOut(const std::string& address, const std::string& pwd, const std::string& name, uint64_t gas);
nlohmann::json CreateMultsignAddress(const std::string& srcaddress, const std::string& pwd, const std::string& name,
                                     uint64_t gas, const std::vector<std::string>& puks);

}  // namespace stakeboard::rpc::requests
