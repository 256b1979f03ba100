/*
 * Builds the JSON request for each node method as a plain value, without sending it or checking
 * its arguments. Each builder passes a method name, and usually a braced list of key and value
 * pairs, to one of the two call helpers, which nlohmann::json turns into an object. The keys are
 * the node's wire names and often differ from the C++ parameter names, so renaming a parameter is
 * harmless while changing a key changes the protocol. The functions share no state and can be
 * called in any order.
 */
#include "rpc/requests.h"

#include <cstdint>

namespace stakeboard::rpc::requests {

namespace {

using nlohmann::json;

// For methods without parameters: the "params" key is left out altogether, not sent as null or {}.
json call(const char* method) {
    return json{{"method", method}};
}

// Takes params by value so that the braced lists below convert to a JSON object here and are then
// moved into the request.
json call(const char* method, json params) {
    return json{{"method", method}, {"params", std::move(params)}};
}

// A rate travels as the double the panel gives (the wire writer prints whole values without a point).
json number(double value) {
    return json(value);
}

}  // namespace

// Cuts at each comma and keeps empty pieces, so there is always one piece more than there are
// commas: "a,,b" gives "a", "" and "b", and "a," gives "a" and "". Only empty text gives no
// pieces.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> pieces;
    // Without this check the loop would return one empty piece for empty text.
    if (text.empty()) {
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            // After a trailing comma start equals the text's length, which substr accepts, giving
            // an empty last piece.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        // The second argument is a length, not an end position: for "ab,cd,e" the second round has
        // start 3 and comma 5, so it takes 2 characters, "cd".
        pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// Sends an explicit empty "params" object, unlike the methods that use the one-argument helper.
json GetInfo() {
    return call("getinfo", json::object());
}

// Asks for page 1 with a page size of 100 and nothing beyond it; a caller that needs later pages
// needs another request.
json ListAccounts() {
    return call("listaccounts", {{"page", 1}, {"page_size", 100}});
}

// The password goes under "password" here, while the builders below use "pwd".
json GetNewAddress(const std::string& pwd, const std::string& name) {
    return call("getnewaddress", {{"password", pwd}, {"name", name}});
}

json GetPublicKey(const std::string& address) {
    return call("getpublickey", {{"address", address}});
}

json GetWitnessesList() {
    return call("getwitnesslist");
}

json GetAllCommunityAddr() {
    return call("getallcommunityaddr");
}

// The page is fixed too: page 1 with a page size of 10.
json GetCommunityNodeDetail(const std::string& address) {
    return call("getcommunitynodedetail", {{"address", address}, {"page", 1}, {"page_size", 10}});
}

json GetLightNodeDetail(const std::string& address) {
    return call("getlightnodedetail", {{"address", address}});
}

json GetNames() {
    return call("getnames");
}

json FindName(const std::string& name) {
    return call("findname", {{"name", name}});
}

// The source address is sent twice, as "srcaddress" and as "changeaddress", while "address" is the
// destination. A frozenHighet of 0 is replaced by 7, so a caller cannot send 0; 100 goes out as
// 100. The literal is a uint64_t so that the height stays an unsigned integer, like the amounts.
json SendToAddress(const std::string& srcAddr, const std::string& toAddr, const std::string& pwd, uint64_t frozenHighet,
                   uint64_t amount, uint64_t gas) {
    return call("sendtoaddress", {{"srcaddress", srcAddr},
                                  {"address", toAddr},
                                  {"changeaddress", srcAddr},
                                  {"amount", amount},
                                  {"gas", gas},
                                  {"frozen_height", frozenHighet == 0 ? uint64_t{7} : frozenHighet},
                                  {"pwd", pwd}});
}

json Depositin(const std::string& pwd, const std::string& payload, uint64_t amount, uint64_t gas, double rate) {
    return call("depositin",
                {{"amount", amount}, {"gas", gas}, {"pwd", pwd}, {"rate", number(rate)}, {"payload", payload}});
}

// Names the witness by address and carries neither the rate nor the payload that Depositin sends.
json Depositout(const std::string& witnessAddr, const std::string& pwd, uint64_t amount, uint64_t gas) {
    return call("depositout", {{"witness", witnessAddr}, {"amount", amount}, {"gas", gas}, {"pwd", pwd}});
}

// Address and witness are both strings and sit side by side, so swapping them compiles; each must
// match its key.
json VoteIn(uint16_t votetype, const std::string& address, const std::string& witness, const std::string& pwd,
            uint64_t amount, uint64_t gas, double rate, const std::string& payload) {
    return call("votein", {{"votetype", votetype},
                           {"address", address},
                           {"witness", witness},
                           {"amount", amount},
                           {"gas", gas},
                           {"pwd", pwd},
                           {"rate", number(rate)},
                           {"payload", payload}});
}

// The counterpart of VoteIn without a witness or a rate. Here payload comes before amount in the
// argument list, unlike in VoteIn.
json VoteOut(uint16_t votetype, const std::string& address, const std::string& pwd, const std::string& payload,
             uint64_t amount, uint64_t gas) {
    return call("voteout", {{"votetype", votetype},
                            {"address", address},
                            {"amount", amount},
                            {"gas", gas},
                            {"pwd", pwd},
                            {"payload", payload}});
}

json CommunityDistribute(const std::string& srcaddress, const std::string& pwd, uint64_t gas) {
    return call("communitydistribute", {{"srcaddress", srcaddress}, {"gas", gas}, {"pwd", pwd}});
}

// netids and addrcoins arrive as comma-separated text and leave as JSON arrays: "x,y" becomes
// ["x","y"], and empty text becomes [], with the key still present.
json NameInReg(const std::string& address, const std::string& pwd, const std::string& name, const std::string& netids,
               uint64_t amount, uint64_t gas, const std::string& addrcoins) {
    return call("namesinreg", {{"address", address},
                               {"amount", amount},
                               {"gas", gas},
                               {"pwd", pwd},
                               {"name", name},
                               {"netids", SplitList(netids)},
                               {"addrcoins", SplitList(addrcoins)}});
}

// Splits both lists as NameInReg does but sends no amount. Empty text still sends an empty array,
// so it is not the same as leaving the field out.
json NameInUpdate(const std::string& address, const std::string& pwd, const std::string& name,
                  const std::string& netids, uint64_t gas, const std::string& addrcoins) {
    return call("namesinupdate", {{"address", address},
                                  {"gas", gas},
                                  {"pwd", pwd},
                                  {"name", name},
                                  {"netids", SplitList(netids)},
                                  {"addrcoins", SplitList(addrcoins)}});
}

json NameInRenew(const std::string& address, const std::string& pwd, const std::string& name, uint64_t gas) {
    return call("namesinrenew", {{"address", address}, {"gas", gas}, {"pwd", pwd}, {"name", name}});
}

json NameInTransfer(const std::string& address, const std::string& pwd, const std::string& name, uint64_t gas) {
    return call("namesintansfer", {{"address", address}, {"name", name}, {"gas", gas}, {"pwd", pwd}});
}

// Has the same parameters as NameInRenew; only the method name tells the two requests apart.
json NameOut(const std::string& address, const std::string& pwd, const std::string& name, uint64_t gas) {
    return call("namesout", {{"address", address}, {"gas", gas}, {"pwd", pwd}, {"name", name}});
}

// puks is already a list and becomes a JSON array in the given order, with duplicates kept and an
// empty list sent as [].
json CreateMultsignAddress(const std::string& srcaddress, const std::string& pwd, const std::string& name, uint64_t gas,
                           const std::vector<std::string>& puks) {
    return call("createmultsign",
                {{"name", name}, {"srcaddress", srcaddress}, {"gas", gas}, {"pwd", pwd}, {"puks", puks}});
}

}  // namespace stakeboard::rpc::requests
