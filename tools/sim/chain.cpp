/*
 * Keeps the ledger of a simulated network in memory and answers the node's RPC methods from it.
 * Call finds the handler by name, takes the lock, works out the height from the clock and runs the
 * handler with that one height. Handlers parse their parameters, check password, role and funds,
 * and charge the account only after those checks. Frozen credits and rewards are not advanced by a
 * timer: settle and accrue bring them up to date when a handler touches them. Fees and payments to
 * unknown addresses go to state_.outside, so that BlockBase can still add up the whole supply.
 */
#include "chain.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "wire_records.h"

namespace stakeboard::sim {

using nlohmann::json;

namespace {

using ParamError = std::unexpected<CallError>;

// Returns a bare std::unexpected, which converts to an expected of any value type. That is why the
// parsers and the handlers can share it.
ParamError fail(int64_t code, std::string message) {
    return std::unexpected(CallError{code, std::move(message)});
}

// Returns null both for a missing key and for params that are not an object, such as the null of a
// call without parameters. A key that is present with a JSON null gives a pointer, so callers
// report a wrong type and not a missing parameter. The pointer leads into params and lasts no
// longer than it.
const json* member(const json& params, const char* key) {
    if (!params.is_object()) {
        return nullptr;
    }
    const auto it = params.find(key);
    return it == params.end() ? nullptr : &*it;
}

// An empty string passes; handlers that need content check for it themselves, and depositOut gives
// the empty string a meaning of its own.
std::expected<std::string, CallError> text(const json& params, const char* key) {
    const json* value = member(params, key);
    if (value == nullptr) {
        return fail(codes::BadRequest, fmt::format("missing parameter \"{}\"", key));
    }
    if (!value->is_string()) {
        return fail(codes::BadRequest, fmt::format("parameter \"{}\" must be a string", key));
    }
    return value->get<std::string>();
}

// A count of base units. Senders scale coins by 100,000,000 as a double, so a fraction of a unit is rounded
// away: 28999999.999999996 is 29000000.
std::expected<uint64_t, CallError> amount(const json& params, const char* key) {
    const json* value = member(params, key);
    if (value == nullptr) {
        return fail(codes::BadRequest, fmt::format("missing parameter \"{}\"", key));
    }
    // Whole numbers are taken as integers before the floating-point branch, since a double cannot
    // hold every value above 2^53 exactly.
    if (value->is_number_unsigned()) {
        return value->get<uint64_t>();
    }
    if (value->is_number_integer()) {
        if (value->get<int64_t>() < 0) {
            return fail(codes::BadRequest, fmt::format("parameter \"{}\" must not be negative", key));
        }
        return static_cast<uint64_t>(value->get<int64_t>());
    }
    if (value->is_number_float()) {
        // Rounding comes before the range check, so 0.4 becomes 0 and is accepted as an amount of
        // zero.
        const double number = std::nearbyint(value->get<double>());
        // The limit is 2^64. UINT64_MAX itself would round up to that as a double, so the test has
        // to be >=; casting a value outside the range would be undefined behaviour.
        if (!std::isfinite(number) || number < 0 || number >= 18446744073709551616.0) {
            return fail(codes::BadRequest, fmt::format("parameter \"{}\" is out of range", key));
        }
        return static_cast<uint64_t>(number);
    }
    return fail(codes::BadRequest, fmt::format("parameter \"{}\" must be a number", key));
}

// Stricter than amount: a floating-point value is refused even when it is whole, so 3.0 fails here
// while amount takes it as 3.
std::expected<uint64_t, CallError> integer(const json& params, const char* key) {
    const json* value = member(params, key);
    if (value == nullptr) {
        return fail(codes::BadRequest, fmt::format("missing parameter \"{}\"", key));
    }
    if (!value->is_number_integer() || (!value->is_number_unsigned() && value->get<int64_t>() < 0)) {
        return fail(codes::BadRequest, fmt::format("parameter \"{}\" must be a whole number", key));
    }
    return value->is_number_unsigned() ? value->get<uint64_t>() : static_cast<uint64_t>(value->get<int64_t>());
}

// Both ends, 0 and 100, are allowed, and so are fractions. The finite check is needed because a
// NaN compares false with both limits and would slip through.
std::expected<double, CallError> rate(const json& params, const char* key) {
    const json* value = member(params, key);
    if (value == nullptr) {
        return fail(codes::BadRequest, fmt::format("missing parameter \"{}\"", key));
    }
    if (!value->is_number() || !std::isfinite(value->get<double>()) || value->get<double>() < 0 ||
        value->get<double>() > 100) {
        return fail(codes::BadRequest, fmt::format("parameter \"{}\" must be a number from 0 to 100", key));
    }
    return value->get<double>();
}

// An empty list is accepted, and callers that need entries check the size. One bad entry rejects
// the whole list, so no partial result gets out.
std::expected<std::vector<std::string>, CallError> textList(const json& params, const char* key) {
    const json* value = member(params, key);
    if (value == nullptr) {
        return fail(codes::BadRequest, fmt::format("missing parameter \"{}\"", key));
    }
    if (!value->is_array()) {
        return fail(codes::BadRequest, fmt::format("parameter \"{}\" must be a list of strings", key));
    }
    std::vector<std::string> items;
    for (const json& item : *value) {
        if (!item.is_string()) {
            return fail(codes::BadRequest, fmt::format("parameter \"{}\" must be a list of strings", key));
        }
        if (item.get_ref<const std::string&>().empty()) {
            return fail(codes::BadRequest, fmt::format("parameter \"{}\" holds an empty entry", key));
        }
        items.push_back(item.get<std::string>());
    }
    return items;
}

// The remainder is padded to eight digits, so with 100,000,000 units to the coin 150000000 reads
// "1.50000000" and 1 reads "0.00000001". It uses integers throughout, so no digit is lost.
std::string coinsText(uint64_t units) {
    return fmt::format("{}.{:08}", units / CoinUnits, units % CoinUnits);
}

// Takes what there is first and what is needed second, both in base units; swapped arguments would
// compile and give a misleading message.
ParamError notEnough(uint64_t have, uint64_t need) {
    return fail(codes::NotEnough,
                fmt::format("balance not enough: {} available, {} needed", coinsText(have), coinsText(need)));
}

// The result carries its article because callers place it in a sentence such as "address X is a
// witness". A type it does not know reads as an ordinary address.
std::string_view roleName(int64_t type) {
    switch (type) {
    case RoleWitness:
        return "a witness";
    case RoleCommunity:
        return "a community node";
    case RoleLight:
        return "a light node";
    default:
        return "an ordinary address";
    }
}

// Adds up each credit still in the list, including one that is already due, so a caller that
// reports frozen and free money apart must call settle first.
uint64_t frozenOf(const Account& account) {
    uint64_t sum = 0;
    for (const auto& credit : account.frozen) {
        sum += credit.amount;
    }
    return sum;
}

// A hash of fixed definition, which gives the same keys and addresses for the same input on each
// platform; std::hash makes no such promise. Reading the bytes as unsigned char keeps a non-ASCII
// byte from being sign-extended.
uint64_t fnv1a(std::string_view bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const unsigned char c : bytes) {
        hash = (hash ^ c) * 0x100000001B3ull;
    }
    return hash;
}

// Unwraps an expected value or returns its error from the enclosing handler.
#define SIM_TRY(var, expr)                                      \
    auto var##Result = (expr);                                  \
    if (!var##Result) {                                         \
        return std::unexpected(std::move(var##Result.error())); \
    }                                                           \
    auto& var = *var##Result

// Returns the error of a check from the enclosing handler.
#define SIM_CHECK(expr)                                     \
    if (auto checked = (expr); !checked) {                  \
        return std::unexpected(std::move(checked.error())); \
    }

}  // namespace

// Replaces an absent clock and an unusable block time with defaults, builds the starting ledger,
// and indexes its addresses. The clock yields the time elapsed since the start, not a time of day;
// startedAt_ holds the wall-clock second for the timestamps in replies.
Chain::Chain(ChainConfig config, Clock clock)
    : config_(std::move(config)),
      clock_(std::move(clock)),
      startedAt_(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                     .count()) {
    if (!clock_) {
        // The lambda copies the start time, so elapsed time begins at about zero for each Chain,
        // and changes to the system time do not move the height.
        const auto start = std::chrono::steady_clock::now();
        clock_ = [start] { return std::chrono::steady_clock::now() - start; };
    }
    // heightLocked divides by the block time, so zero must not get through, and a negative one
    // would make the height meaningless.
    if (config_.blockTime.count() <= 0) {
        config_.blockTime = std::chrono::seconds(1);
    }
    state_ = BuildGenesis(GenesisParams{config_.seed, config_.nodes, config_.minAccounts, config_.maxAccounts});
    for (size_t node = 0; node < state_.wallets.size(); ++node) {
        const auto& accounts = state_.wallets[node].accounts;
        for (size_t index = 0; index < accounts.size(); ++index) {
            // The book stores positions and not pointers, because adding an account may move the
            // vector's storage. Positions hold because new accounts are appended at the end.
            addressBook_.emplace(accounts[index].address, Location{node, index});
        }
    }
}

// The caller must hold lock_. The division drops the unfinished block: with blocks of 1 second,
// 2.5 seconds after the start the height is genesisHeight + 2. A clock that reports a negative
// time counts as zero, so the height never falls below genesis.
uint64_t Chain::heightLocked() const {
    const auto elapsed = std::max(clock_(), std::chrono::nanoseconds(0));
    return state_.genesisHeight + static_cast<uint64_t>(elapsed / config_.blockTime);
}

uint64_t Chain::Height() const {
    std::lock_guard guard(lock_);
    return heightLocked();
}

// Gives the last height at which none of this node's frozen credits has come due: with credits
// until 120 and 150 the answer is 119. Without credits, or for an unknown node, it is UINT64_MAX.
// A credit that is due but not yet settled still counts, so the result can lie below the current
// height.
uint64_t Chain::AccountsStandThrough(size_t node) const {
    std::lock_guard guard(lock_);
    uint64_t through = UINT64_MAX;
    if (node < state_.wallets.size()) {
        for (const Account& account : state_.wallets[node].accounts) {
            for (const FrozenCredit& credit : account.frozen) {
                through = std::min(through, credit.untilHeight - 1);
            }
        }
    }
    return through;
}

void Chain::FreezeHeight(size_t node, bool frozen) {
    std::lock_guard guard(lock_);
    if (frozen) {
        // try_emplace keeps an existing entry, so freezing a node twice leaves it at the first
        // height. The frozen height is what getInfo reports as the node's own; transactions go on
        // at the real height.
        frozenHeights_.try_emplace(node, heightLocked());
    } else {
        frozenHeights_.erase(node);
    }
    // Raised because the next getinfo reply may differ although no transaction took place.
    version_.fetch_add(1, std::memory_order_release);
}

// The one way into the handlers. Parameters are checked for shape before the method is looked up,
// so a bad "params" is reported even for an unknown method.
CallResult Chain::Call(size_t node, std::string_view method, const json& params) {
    static const std::pair<std::string_view, Handler> handlers[] = {
        {"getinfo", &Chain::getInfo},
        {"listaccounts", &Chain::listAccounts},
        {"getnewaddress", &Chain::getNewAddress},
        {"getpublickey", &Chain::getPublicKey},
        {"getwitnesslist", &Chain::getWitnessList},
        {"getallcommunityaddr", &Chain::getAllCommunityAddr},
        {"getcommunitynodedetail", &Chain::getCommunityNodeDetail},
        {"getlightnodedetail", &Chain::getLightNodeDetail},
        {"getnames", &Chain::getNames},
        {"findname", &Chain::findName},
        {"sendtoaddress", &Chain::sendToAddress},
        {"depositin", &Chain::depositIn},
        {"depositout", &Chain::depositOut},
        {"votein", &Chain::voteIn},
        {"voteout", &Chain::voteOut},
        {"communitydistribute", &Chain::communityDistribute},
        {"namesinreg", &Chain::nameRegister},
        {"namesinupdate", &Chain::nameUpdate},
        {"namesinrenew", &Chain::nameRenew},
        {"namesintansfer", &Chain::nameTransfer},
        {"namesout", &Chain::nameCancel},
        {"createmultsign", &Chain::createMultisign},
    };
    // Null is allowed, for methods that take no parameters; member then finds no key, and a
    // handler that needs one reports it as missing.
    if (!params.is_null() && !params.is_object()) {
        return fail(codes::BadRequest, "\"params\" must be an object");
    }
    for (const auto& [name, handler] : handlers) {
        if (name == method) {
            // The lock is held until the handler returns, so handlers must not take lock_ again
            // and must use heightLocked's result and not Height().
            std::lock_guard guard(lock_);
            if (node >= state_.wallets.size()) {
                return fail(codes::NotFound, "no such node");
            }
            // The two status queries change nothing a reply shows (settling is the same at any one height).
            if (method != "getinfo" && method != "listaccounts") {
                // Raised before the handler runs, so a call that is then refused counts as well,
                // and so do lookups such as findname. A reader may see a needless change but does
                // not miss one.
                version_.fetch_add(1, std::memory_order_release);
            }
            // The height is read once here, so each step of a handler settles and accrues at the
            // same block even if time moves on.
            return (this->*handler)(node, params, heightLocked());
        }
    }
    return fail(codes::UnknownMethod, fmt::format("method \"{}\" not found", method));
}

// ---- helpers ----

std::expected<void, CallError> Chain::checkPassword(const json& params, const char* key) const {
    // SIM_TRY leaves the name as a reference to the value inside a local result object. It
    // therefore lives as long as the enclosing scope and may be moved from.
    SIM_TRY(password, text(params, key));
    if (password != config_.walletPassword) {
        return fail(codes::WrongPassword, "wallet password is wrong");
    }
    return {};
}

// An address held by another wallet gets the same answer as an unknown one. The pointer leads into
// the accounts vector, so it must not be used after an account has been added to that wallet.
std::expected<Account*, CallError> Chain::walletAccount(size_t node, const std::string& address) {
    const auto it = addressBook_.find(address);
    if (it == addressBook_.end() || it->second.node != node) {
        return fail(codes::NotFound, fmt::format("address {} is not in this wallet", address));
    }
    return &state_.wallets[node].accounts[it->second.index];
}

// Null is an ordinary result here: it means that the address lies outside the simulated wallets,
// and callers then count the money in state_.outside.
Account* Chain::anyAccount(const std::string& address) {
    const auto it = addressBook_.find(address);
    if (it == addressBook_.end()) {
        return nullptr;
    }
    return &state_.wallets[it->second.node].accounts[it->second.index];
}

std::string Chain::newAddress(uint64_t entropy) {
    for (;;) {
        // created_ goes up at each attempt. A collision therefore leads to a different address on
        // the next turn, and two calls with the same entropy give two addresses.
        std::string address = MakeAddress(Mix(Mix(config_.seed, entropy), ++created_));
        if (!addressBook_.contains(address)) {
            return address;
        }
    }
}

// Moves due credits from frozen to spendable. A credit until 120 stays frozen at 119 and is
// released at 120. The predicate adds the amount in the same step that removes the entry, so a
// second call at the same height changes nothing. Handlers call it before they compare funds.
void Chain::settle(Account& account, uint64_t height) {
    std::erase_if(account.frozen, [&](const FrozenCredit& credit) {
        if (credit.untilHeight > height) {
            return false;
        }
        account.value += credit.amount;
        return true;
    });
}

// Adds the reward for the blocks since accruedTo: from 100 to 103 that is three times
// CommunityRewardPerBlock. A repeated call at the same height adds nothing, so callers need not
// track whether it has run.
void Chain::accrue(CommunityEntry& community, uint64_t height) {
    if (height > community.accruedTo) {
        community.accrued += (height - community.accruedTo) * CommunityRewardPerBlock;
        community.accruedTo = height;
    }
}

// A light node earns while it has votes, and the reward does not depend on how many.
void Chain::accrue(LightEntry& light, uint64_t height) {
    if (height > light.accruedTo) {
        if (light.votes > 0) {
            light.accrued += (height - light.accruedTo) * LightRewardPerBlock;
        }
        // The mark moves on even without votes. Otherwise the first vote would later be paid for
        // all the blocks before it.
        light.accruedTo = height;
    }
}

// Pays an address without charging anyone; the sender must have been debited already. A height
// that is not above the current one, such as 0, makes the money spendable at once. Money for an
// address outside the wallets is not frozen but just counted.
void Chain::credit(const std::string& address, uint64_t amount, uint64_t untilHeight, uint64_t height) {
    Account* account = anyAccount(address);
    if (account == nullptr) {
        state_.outside += amount;
    } else if (untilHeight > height) {
        account->frozen.push_back(FrozenCredit{amount, untilHeight});
    } else {
        account->value += amount;
    }
}

// A community node that goes away gives its light nodes their votes back.
void Chain::releaseVotesFor(const std::string& community, uint64_t height) {
    for (auto& [address, light] : state_.lights) {
        if (light.community != community) {
            continue;
        }
        // This has to come before the votes are cleared, because accrue pays nothing for a light
        // node without votes, and the reward up to this block would be lost.
        accrue(light, height);
        if (Account* account = anyAccount(address)) {
            // The votes move from locked to spendable, so the account's total stays the same. A
            // light node outside the wallets has no account to correct.
            account->lockup -= light.votes;
            account->value += light.votes;
        }
        light.votes = 0;
        light.community.clear();
    }
}

// ---- queries ----

CallResult Chain::getInfo(size_t node, const json&, uint64_t height) {
    rpc::RespGetInfo info;
    for (Account& account : state_.wallets[node].accounts) {
        // Settling first puts money that has just come due under Balance and not under
        // BalanceFrozen.
        settle(account, height);
        info.Balance += account.value;
        info.BalanceFrozen += frozenOf(account);
        info.BalanceLockup += account.lockup;
    }
    // Now and then the node has heard of a block or two it has not taken in yet.
    const uint64_t mix = Mix(Mix(config_.seed, node), height);
    // In about one case out of six the node claims to be 1 to 3 blocks behind; otherwise ahead is
    // 0. The value depends on seed, node and height alone, so repeated calls at one height agree.
    const uint64_t ahead = mix % 6 == 0 ? 1 + (mix >> 8) % 3 : 0;
    info.StartingBlock = state_.genesisHeight;
    info.StartBlockTime = static_cast<uint64_t>(startedAt_);
    info.HighestBlock = height + ahead;
    const auto frozen = frozenHeights_.find(node);
    // A frozen node keeps its old block number while HighestBlock moves on, so it looks like a
    // node that has stopped syncing.
    const uint64_t own = frozen == frozenHeights_.end() ? height : frozen->second;
    info.CurrentBlock = own;
    info.PulledStates = own;
    // Rounds down to a full hundred: at block 1234 the snapshot height is 1200.
    info.SnapshotHeight = own - own % 100;
    info.LightNode = state_.thresholds.light;
    info.CommunityNode = state_.thresholds.community;
    info.WitnessNode = state_.thresholds.witness;
    info.NameDepositMin = state_.thresholds.name;
    info.BlockTime = static_cast<uint64_t>(config_.blockTime.count());
    return ToJson(info);
}

// Both paging parameters are optional; without them the first 100 accounts come back. A page past
// the end gives an empty list and no error.
CallResult Chain::listAccounts(size_t node, const json& params, uint64_t height) {
    uint64_t page = 1;
    uint64_t pageSize = 100;
    if (member(params, "page") != nullptr) {
        SIM_TRY(value, integer(params, "page"));
        page = value;
    }
    if (member(params, "page_size") != nullptr) {
        SIM_TRY(value, integer(params, "page_size"));
        pageSize = value;
    }
    if (page == 0 || pageSize == 0 || pageSize > MaxAccountsPerWallet) {
        return fail(codes::BadRequest, "page starts at 1 and page_size runs from 1 to 1000");
    }
    auto& accounts = state_.wallets[node].accounts;
    json list = json::array();
    // Page 2 with a size of 100 covers indexes 100 to 199; the test against accounts.size() cuts
    // the last page short.
    for (uint64_t i = (page - 1) * pageSize; i < accounts.size() && i < page * pageSize; ++i) {
        Account& account = accounts[i];
        settle(account, height);
        rpc::RespListAccounts entry;
        // The index counts within the whole wallet and not within the page, so it stays the same
        // for any page size.
        entry.Index = static_cast<int64_t>(i);
        entry.Name = account.name;
        entry.AddrCoin = account.address;
        entry.Value = account.value;
        entry.ValueFrozen = frozenOf(account);
        entry.ValueLockup = account.lockup;
        entry.Type = account.type;
        // The first account is the wallet's main address, the same one that depositIn turns into a
        // witness.
        entry.MainAddrCoin = accounts[0].address;
        list.push_back(ToJson(entry));
    }
    return list;
}

// The name may be empty, as it is just a label. This method expects its password under "password",
// while the paying methods use "pwd".
CallResult Chain::getNewAddress(size_t node, const json& params, uint64_t) {
    SIM_TRY(name, text(params, "name"));
    SIM_CHECK(checkPassword(params, "password"));
    auto& accounts = state_.wallets[node].accounts;
    if (accounts.size() >= MaxAccountsPerWallet) {
        return fail(codes::WalletFull, fmt::format("the wallet already holds {} addresses", accounts.size()));
    }
    Account account;
    account.name = name;
    account.address = newAddress(node);
    // Must come before push_back: the size at this moment is the index that the new account is
    // about to get.
    addressBook_.emplace(account.address, Location{node, accounts.size()});
    accounts.push_back(account);
    return account.address;
}

CallResult Chain::getPublicKey(size_t node, const json& params, uint64_t) {
    SIM_TRY(address, text(params, "address"));
    SIM_TRY(account, walletAccount(node, address));
    // The key is made from the address and the seed, with no key pair behind it, so an address has
    // the same key at each call.
    uint64_t state = fnv1a(account->address) ^ config_.seed;
    std::string key = "02";
    // Each round feeds the previous state back in and prints 16 hex digits, so the key has 2 + 4 *
    // 16 = 66 characters.
    for (int i = 0; i < 4; ++i) {
        state = Mix(state, i);
        key += fmt::format("{:016x}", state);
    }
    return json{{"puk", key}};
}

// Works upwards through the levels: votes of light nodes are summed for each community, then
// communities for each witness, and the witnesses are listed last.
CallResult Chain::getWitnessList(size_t, const json&, uint64_t) {
    std::map<std::string, std::pair<uint64_t, uint64_t>> backing;  // witness -> (community nodes, votes)
    std::map<std::string, uint64_t> lightVotes;
    for (const auto& [address, light] : state_.lights) {
        lightVotes[light.community] += light.votes;
    }
    for (const auto& [address, community] : state_.communities) {
        auto& [count, votes] = backing[community.witness];
        ++count;
        // A community backs its witness with its own deposit plus the votes cast for it. The
        // deposits of the light nodes are not part of this.
        votes += community.deposit + lightVotes[address];
    }
    json list = json::array();
    for (const auto& [address, witness] : state_.witnesses) {
        // For a witness that no community backs, the lookup creates a pair of zeros, so it is
        // still listed, with no votes.
        const auto& [count, votes] = backing[address];
        rpc::WitnessVO vo;
        vo.Addr = address;
        vo.Payload = witness.name;
        // One point for each whole coin of deposit and 100 for each community: a deposit of 500
        // coins with 3 communities scores 800.
        vo.Score = witness.deposit / CoinUnits + count * 100;
        vo.Vote = votes;
        vo.CreateBlockTime = witness.createdAt;
        list.push_back(ToJson(vo));
    }
    return list;
}

CallResult Chain::getAllCommunityAddr(size_t, const json&, uint64_t) {
    json list = json::array();
    for (const auto& [address, community] : state_.communities) {
        list.push_back(ToJson(rpc::CommunityAddrInfo{community.name, address}));
    }
    return list;
}

// An address that is no community node is not an error: the reply is a JSON null, which callers
// can tell from a failed call.
CallResult Chain::getCommunityNodeDetail(size_t, const json& params, uint64_t height) {
    SIM_TRY(address, text(params, "address"));
    const auto it = state_.communities.find(address);
    if (it == state_.communities.end()) {
        return json();
    }
    CommunityEntry& community = it->second;
    // The query updates the entry so that the frozen reward is right for this height. The amount
    // does not depend on how often anyone asks.
    accrue(community, height);
    rpc::RespCommunityInfo info;
    for (const auto& [lightAddress, light] : state_.lights) {
        if (light.community == address) {
            info.Vote += light.votes;
            ++info.LightCount;
        }
    }
    info.Deposit = community.deposit;
    info.RewardRatio = community.rate;
    info.Reward = community.paid;
    // A community keeps its witness's address when that witness has withdrawn, so the lookup can
    // fail; the name then stays empty.
    if (const auto witness = state_.witnesses.find(community.witness); witness != state_.witnesses.end()) {
        info.WitnessName = witness->second.name;
    }
    info.WitnessAddr = community.witness;
    info.StartHeight = community.startHeight;
    // FrozenReward is what has built up and is still unpaid, while Reward above is the sum already
    // paid out.
    info.FrozenReward = community.accrued;
    info.Name = community.name;
    return ToJson(info);
}

// Like the community query, this gives null for an address that is no light node and brings the
// reward up to date first.
CallResult Chain::getLightNodeDetail(size_t, const json& params, uint64_t height) {
    SIM_TRY(address, text(params, "address"));
    const auto it = state_.lights.find(address);
    if (it == state_.lights.end()) {
        return json();
    }
    LightEntry& light = it->second;
    accrue(light, height);
    rpc::RespLightInfo info;
    info.CommunityAddr = light.community;
    // A light node that votes for no one finds no community here, and the name is left empty.
    if (const auto community = state_.communities.find(light.community); community != state_.communities.end()) {
        info.CommunityName = community->second.name;
    }
    info.Vote = light.votes;
    info.FrozenReward = light.accrued;
    info.LightAddr = address;
    info.Name = light.name;
    return ToJson(info);
}

namespace {

rpc::Nameinfo nameInfo(const std::string& name, const NameEntry& entry) {
    return rpc::Nameinfo{name, entry.owner, entry.netIds, entry.addrCoins, entry.height, entry.validity, entry.deposit};
}

}  // namespace

// Lists the names owned by any address of this wallet. Lapsed registrations are included until
// someone registers the name anew.
CallResult Chain::getNames(size_t node, const json&, uint64_t) {
    json list = json::array();
    for (const auto& [name, entry] : state_.names) {
        const auto owner = addressBook_.find(entry.owner);
        if (owner != addressBook_.end() && owner->second.node == node) {
            list.push_back(ToJson(nameInfo(name, entry)));
        }
    }
    return list;
}

// Finds a name whoever owns it, even after it has lapsed; an unregistered name gives null. The
// reply carries height and validity, from which a caller can work out whether it still holds.
CallResult Chain::findName(size_t, const json& params, uint64_t) {
    SIM_TRY(name, text(params, "name"));
    const auto it = state_.names.find(name);
    if (it == state_.names.end()) {
        return json();
    }
    return ToJson(nameInfo(it->first, it->second));
}

// ---- transactions ----

CallResult Chain::sendToAddress(size_t node, const json& params, uint64_t height) {
    SIM_TRY(source, text(params, "srcaddress"));
    SIM_TRY(target, text(params, "address"));
    SIM_TRY(change, text(params, "changeaddress"));
    SIM_TRY(units, amount(params, "amount"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(frozenHeight, integer(params, "frozen_height"));
    SIM_CHECK(checkPassword(params, "pwd"));
    SIM_TRY(account, walletAccount(node, source));
    // The change address just has to belong to the wallet. Balances are kept for each account, so
    // whatever is left stays with the source.
    if (change != source) {
        SIM_TRY(changeAccount, walletAccount(node, change));
        (void)changeAccount;
    }
    if (target.empty()) {
        return fail(codes::BadRequest, "the receiving address is empty");
    }
    if (units == 0) {
        return fail(codes::BadRequest, "the amount must be above zero");
    }
    settle(*account, height);
    // The two-step test avoids adding units and gas: a sum of two huge amounts could wrap around
    // to a small number and pass. The first half also keeps the subtraction from going below zero.
    if (account->value < units || account->value - units < gas) {
        return notEnough(account->value, units + gas);
    }
    account->value -= units + gas;
    // The fee leaves the wallets but not the total, so BlockBase finds the same supply before and
    // after a transfer.
    state_.outside += gas;
    // Runs after the debit, which makes a transfer to the source itself come out right: the units
    // are taken off and added again, and just the fee is gone.
    credit(target, units, frozenHeight, height);
    rpc::RespSendToAddress sent;
    sent.G = gas;
    sent.Vot.push_back(rpc::Vout{units});
    return ToJson(sent);
}

// Turns the wallet's main address into a witness. The caller names no address: accounts[0] is
// used, so funds on the other addresses do not count.
CallResult Chain::depositIn(size_t node, const json& params, uint64_t height) {
    SIM_TRY(units, amount(params, "amount"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(share, rate(params, "rate"));
    SIM_TRY(payload, text(params, "payload"));
    SIM_CHECK(checkPassword(params, "pwd"));
    auto& accounts = state_.wallets[node].accounts;
    // The whole wallet is searched, not just the main address, because a wallet may hold one
    // witness at most.
    for (const Account& account : accounts) {
        if (account.type == RoleWitness) {
            return fail(codes::RoleRefused, fmt::format("this wallet is already a witness ({})", account.address));
        }
    }
    Account& main = accounts[0];
    if (main.type != RoleOrdinary) {
        return fail(codes::RoleRefused, fmt::format("main address {} is {} and cannot become a witness", main.address,
                                                    roleName(main.type)));
    }
    if (payload.empty()) {
        return fail(codes::BadRequest, "the witness name is empty");
    }
    if (units < state_.thresholds.witness) {
        return fail(codes::BadRequest,
                    fmt::format("a witness deposit is at least {}", coinsText(state_.thresholds.witness)));
    }
    settle(main, height);
    if (main.value < units || main.value - units < gas) {
        return notEnough(main.value, units + gas);
    }
    main.value -= units + gas;
    // The deposit stays with the account as lockup; the witness entry records the same amount and
    // is not a second pot of money.
    main.lockup += units;
    main.type = RoleWitness;
    state_.outside += gas;
    // The creation time is derived from the block: after 90 blocks of 500 ms it is startedAt_ plus
    // 45 seconds. It multiplies before dividing, since dividing a block time below one second
    // first would give 0.
    state_.witnesses[main.address] = WitnessEntry{
        payload, units, share,
        startedAt_ + static_cast<int64_t>((height - state_.genesisHeight) *
                                          static_cast<uint64_t>(config_.blockTime.count()) / 1'000'000'000)};
    return json();
}

// Ends the witness role. With an empty "witness" the wallet's own witness is meant; a given
// address must be in the wallet and hold that role.
CallResult Chain::depositOut(size_t node, const json& params, uint64_t height) {
    SIM_TRY(witnessAddress, text(params, "witness"));
    SIM_TRY(units, amount(params, "amount"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_CHECK(checkPassword(params, "pwd"));
    (void)units;  // the whole deposit comes back
    Account* witness = nullptr;
    if (witnessAddress.empty()) {
        for (Account& account : state_.wallets[node].accounts) {
            if (account.type == RoleWitness) {
                witness = &account;
            }
        }
        if (witness == nullptr) {
            return fail(codes::RoleRefused, "this wallet is not a witness");
        }
    } else {
        SIM_TRY(account, walletAccount(node, witnessAddress));
        if (account->type != RoleWitness) {
            return fail(codes::RoleRefused, fmt::format("address {} is not a witness", witnessAddress));
        }
        witness = account;
    }
    const auto entry = state_.witnesses.find(witness->address);
    // Copied by value, because the entry is erased further down. An account marked as a witness
    // without an entry gets no deposit back, but its role is still cleared.
    const uint64_t deposit = entry == state_.witnesses.end() ? 0 : entry->second.deposit;
    settle(*witness, height);
    // The deposit that is coming back counts towards the fee, so a witness with nothing spendable
    // can still withdraw.
    if (witness->value + deposit < gas) {
        return notEnough(witness->value + deposit, gas);
    }
    witness->lockup -= deposit;
    witness->value = witness->value + deposit - gas;
    witness->type = RoleOrdinary;
    state_.outside += gas;
    if (entry != state_.witnesses.end()) {
        state_.witnesses.erase(entry);
    }
    return json();
}

// Three operations share this method: type 1 makes an ordinary address a community node under a
// witness, type 3 makes it a light node, and type 2 lets a light node vote for a community. The
// parameters are the same for all three and each must be present, though "rate" takes effect for
// type 1 alone.
CallResult Chain::voteIn(size_t node, const json& params, uint64_t height) {
    SIM_TRY(voteType, integer(params, "votetype"));
    SIM_TRY(address, text(params, "address"));
    SIM_TRY(target, text(params, "witness"));
    SIM_TRY(units, amount(params, "amount"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(share, rate(params, "rate"));
    SIM_TRY(payload, text(params, "payload"));
    SIM_CHECK(checkPassword(params, "pwd"));
    SIM_TRY(account, walletAccount(node, address));
    if (voteType != 1 && voteType != 2 && voteType != 3) {
        return fail(codes::BadRequest, fmt::format("unknown vote type {}", voteType));
    }
    if (voteType == 2) {
        if (account->type != RoleLight) {
            return fail(codes::RoleRefused,
                        fmt::format("address {} is {}; only a light node votes", address, roleName(account->type)));
        }
        if (!state_.communities.contains(target)) {
            return fail(codes::NotFound, fmt::format("community node {} not found", target));
        }
        LightEntry& light = state_.lights[address];
        // A light node backs one community at a time. More votes for the same one are added up;
        // another one needs the old votes withdrawn first.
        if (light.votes > 0 && light.community != target) {
            return fail(codes::RoleRefused,
                        fmt::format("the light node votes for {}; withdraw those votes first", light.community));
        }
        if (units == 0) {
            return fail(codes::BadRequest, "the number of votes must be above zero");
        }
    } else {
        if (account->type != RoleOrdinary) {
            return fail(codes::RoleRefused, fmt::format("address {} is already {}", address, roleName(account->type)));
        }
        if (payload.empty()) {
            return fail(codes::BadRequest, "the name is empty");
        }
        // A community must name an existing witness. For type 3 the target is neither checked nor
        // stored.
        if (voteType == 1 && !state_.witnesses.contains(target)) {
            return fail(codes::NotFound, fmt::format("witness {} not found", target));
        }
        const uint64_t needed = voteType == 1 ? state_.thresholds.community : state_.thresholds.light;
        if (units < needed) {
            return fail(codes::BadRequest, fmt::format("the deposit is at least {}", coinsText(needed)));
        }
    }
    settle(*account, height);
    if (account->value < units || account->value - units < gas) {
        return notEnough(account->value, units + gas);
    }
    account->value -= units + gas;
    // Deposits and votes are both kept as lockup, so voteOut has to take the same sums off again.
    account->lockup += units;
    state_.outside += gas;
    if (voteType == 1) {
        account->type = RoleCommunity;
        // The current height goes in twice, as the start and as the point up to which rewards are
        // counted, so the first reward falls due one block later.
        state_.communities[address] = CommunityEntry{payload, target, units, share, height, 0, 0, height};
    } else if (voteType == 3) {
        account->type = RoleLight;
        state_.lights[address] = LightEntry{payload, "", units, 0, 0, 0, height};
    } else {
        LightEntry& light = state_.lights[address];
        // Must run before the votes change. A light node counted up to block 100 that first votes
        // at 150 gets its mark moved to 150 without reward; with the votes added first it would be
        // paid for those 50 blocks.
        accrue(light, height);
        light.votes += units;
        light.community = target;
    }
    return json();
}

// The reverse of voteIn, with the same type numbers. Types 1 and 3 give up the role and return
// everything, so "amount" matters for type 2 alone, yet it must be present each time.
CallResult Chain::voteOut(size_t node, const json& params, uint64_t height) {
    SIM_TRY(voteType, integer(params, "votetype"));
    SIM_TRY(address, text(params, "address"));
    SIM_TRY(units, amount(params, "amount"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(payload, text(params, "payload"));
    SIM_CHECK(checkPassword(params, "pwd"));
    (void)payload;
    SIM_TRY(account, walletAccount(node, address));
    if (voteType != 1 && voteType != 2 && voteType != 3) {
        return fail(codes::BadRequest, fmt::format("unknown vote type {}", voteType));
    }
    settle(*account, height);
    if (voteType == 1) {
        if (account->type != RoleCommunity) {
            return fail(codes::RoleRefused,
                        fmt::format("address {} is {}, not a community node", address, roleName(account->type)));
        }
        CommunityEntry& community = state_.communities[address];
        accrue(community, height);
        // The unpaid reward goes out together with the deposit, since it would vanish with the
        // entry.
        const uint64_t back = community.deposit + community.accrued;
        if (account->value + back < gas) {
            return notEnough(account->value + back, gas);
        }
        // Just the deposit was locked up. The accrued reward was never part of any balance, so it
        // is added to value without being taken off lockup.
        account->lockup -= community.deposit;
        account->value = account->value + back - gas;
        account->type = RoleOrdinary;
        state_.outside += gas;
        state_.communities.erase(address);
        // The light nodes keep their role and deposit; they merely lose this target and may vote
        // for another community.
        releaseVotesFor(address, height);
        return json();
    }
    // From here on both remaining types concern a light node, so one check and one accrue serve
    // them.
    if (account->type != RoleLight) {
        return fail(codes::RoleRefused,
                    fmt::format("address {} is {}, not a light node", address, roleName(account->type)));
    }
    LightEntry& light = state_.lights[address];
    // The reward is counted before the votes go down, because without votes the blocks up to now
    // would not be paid.
    accrue(light, height);
    if (voteType == 2) {
        if (light.votes == 0) {
            return fail(codes::NotEnough, "the light node has cast no votes");
        }
        if (units == 0 || units > light.votes) {
            return fail(codes::NotEnough,
                        fmt::format("votes to withdraw run from 1 unit to {}", coinsText(light.votes)));
        }
        if (account->value + units < gas) {
            return notEnough(account->value + units, gas);
        }
        light.votes -= units;
        // With no votes left the node belongs to no community, which also takes it out of that
        // community's count of light nodes.
        if (light.votes == 0) {
            light.community.clear();
        }
        account->lockup -= units;
        account->value = account->value + units - gas;
        state_.outside += gas;
        return json();
    }
    // Votes that are still cast come back too, so a light node can give up its role without
    // withdrawing them first.
    const uint64_t back = light.deposit + light.votes + light.accrued;
    if (account->value + back < gas) {
        return notEnough(account->value + back, gas);
    }
    account->lockup -= light.deposit + light.votes;
    account->value = account->value + back - gas;
    account->type = RoleOrdinary;
    state_.outside += gas;
    state_.lights.erase(address);
    return json();
}

// Pays the unpaid reward of a community or light node to that same address. A community's payout
// does not reach its light nodes; they collect their own through this method.
CallResult Chain::communityDistribute(size_t node, const json& params, uint64_t height) {
    SIM_TRY(address, text(params, "srcaddress"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_CHECK(checkPassword(params, "pwd"));
    SIM_TRY(account, walletAccount(node, address));
    // The two pointers pick the counters of the right entry, so that the payout below is written
    // once for both roles.
    uint64_t* accrued = nullptr;
    uint64_t* paid = nullptr;
    if (account->type == RoleCommunity) {
        CommunityEntry& community = state_.communities[address];
        accrue(community, height);
        accrued = &community.accrued;
        paid = &community.paid;
    } else if (account->type == RoleLight) {
        LightEntry& light = state_.lights[address];
        accrue(light, height);
        accrued = &light.accrued;
        paid = &light.paid;
    } else {
        return fail(codes::RoleRefused,
                    fmt::format("address {} is {} and has no reward", address, roleName(account->type)));
    }
    if (*accrued == 0) {
        return fail(codes::NotEnough, "there is no frozen reward to distribute");
    }
    settle(*account, height);
    // The reward can cover the fee, so an address without spendable money is able to collect.
    if (account->value + *accrued < gas) {
        return notEnough(account->value + *accrued, gas);
    }
    // The reward has to be added before the counter is set to zero below; it then moves on to the
    // sum already paid.
    account->value = account->value + *accrued - gas;
    state_.outside += gas;
    *paid += *accrued;
    *accrued = 0;
    return json();
}

// Registers a free or lapsed name for an address of the wallet and locks the deposit. The lists of
// network ids and coin addresses may be empty.
CallResult Chain::nameRegister(size_t node, const json& params, uint64_t height) {
    SIM_TRY(address, text(params, "address"));
    SIM_TRY(units, amount(params, "amount"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(name, text(params, "name"));
    SIM_TRY(netIds, textList(params, "netids"));
    SIM_TRY(addrCoins, textList(params, "addrcoins"));
    SIM_CHECK(checkPassword(params, "pwd"));
    SIM_TRY(account, walletAccount(node, address));
    // The limit is in bytes, so a name in Chinese characters, at three bytes each in UTF-8, holds
    // 21 of them.
    if (name.empty() || name.size() > 64) {
        return fail(codes::BadRequest, "a name has 1 to 64 bytes");
    }
    const auto existing = state_.names.find(name);
    // The last block of the term still belongs to the owner: registered at 1000 with a validity of
    // 500, a name is held at 1500 and free at 1501.
    const bool expired = existing != state_.names.end() && existing->second.height + existing->second.validity < height;
    if (existing != state_.names.end() && !expired) {
        return fail(codes::NameTaken, fmt::format("name {} is already registered", name));
    }
    if (units < state_.thresholds.name) {
        return fail(codes::BadRequest, fmt::format("a name deposit is at least {}", coinsText(state_.thresholds.name)));
    }
    settle(*account, height);
    // This comes before the refund below, so an owner who registers a lapsed name again needs the
    // new deposit in full beside the old one.
    if (account->value < units || account->value - units < gas) {
        return notEnough(account->value, units + gas);
    }
    if (expired) {
        // The lapsed registration's deposit goes back to its owner.
        // (An owner outside every wallet has it counted outside already.)
        if (Account* owner = anyAccount(existing->second.owner)) {
            owner->lockup -= existing->second.deposit;
            owner->value += existing->second.deposit;
        }
    }
    account->value -= units + gas;
    account->lockup += units;
    state_.outside += gas;
    // Assigning replaces a lapsed entry as a whole, so nothing of the former owner's data is
    // carried over.
    state_.names[name] = NameEntry{address, std::move(netIds), std::move(addrCoins), height, NameValidityBlocks, units};
    return json();
}

namespace {

// The name's entry when `address`, an address of this wallet, owns it.
std::expected<NameEntry*, CallError> ownedName(std::map<std::string, NameEntry>& names, const std::string& name,
                                               const std::string& address) {
    // The pointer that comes back leads into the map, so a caller that erases the name must be
    // done with it by then. A lapsed name still counts as owned.
    const auto it = names.find(name);
    if (it == names.end()) {
        return fail(codes::NotFound, fmt::format("name {} is not registered", name));
    }
    if (it->second.owner != address) {
        return fail(codes::RoleRefused, fmt::format("name {} is not owned by {}", name, address));
    }
    return &it->second;
}

}  // namespace

// Replaces both lists as a whole: an entry left out is gone, and empty lists clear the name's
// data. The deposit and the term stay, and only the fee is charged.
CallResult Chain::nameUpdate(size_t node, const json& params, uint64_t height) {
    SIM_TRY(address, text(params, "address"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(name, text(params, "name"));
    SIM_TRY(netIds, textList(params, "netids"));
    SIM_TRY(addrCoins, textList(params, "addrcoins"));
    SIM_CHECK(checkPassword(params, "pwd"));
    SIM_TRY(account, walletAccount(node, address));
    SIM_TRY(entry, ownedName(state_.names, name, address));
    settle(*account, height);
    if (account->value < gas) {
        return notEnough(account->value, gas);
    }
    account->value -= gas;
    state_.outside += gas;
    entry->netIds = std::move(netIds);
    entry->addrCoins = std::move(addrCoins);
    return json();
}

// Sets the term anew without asking for another deposit. Blocks left of the old term are not
// added: a name renewed early runs from this height. A lapsed name can be renewed too, as long as
// no one else has registered it.
CallResult Chain::nameRenew(size_t node, const json& params, uint64_t height) {
    SIM_TRY(address, text(params, "address"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(name, text(params, "name"));
    SIM_CHECK(checkPassword(params, "pwd"));
    SIM_TRY(account, walletAccount(node, address));
    SIM_TRY(entry, ownedName(state_.names, name, address));
    settle(*account, height);
    if (account->value < gas) {
        return notEnough(account->value, gas);
    }
    account->value -= gas;
    state_.outside += gas;
    entry->height = height;  // a full validity period from now
    entry->validity = NameValidityBlocks;
    return json();
}

// Here "address" is the receiver, unlike in the other name methods. The present owner is taken
// from the entry and must belong to this wallet; it is that account that pays the fee.
CallResult Chain::nameTransfer(size_t node, const json& params, uint64_t height) {
    SIM_TRY(address, text(params, "address"));
    SIM_TRY(name, text(params, "name"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_CHECK(checkPassword(params, "pwd"));
    const auto it = state_.names.find(name);
    if (it == state_.names.end()) {
        return fail(codes::NotFound, fmt::format("name {} is not registered", name));
    }
    NameEntry& entry = it->second;
    const auto owner = addressBook_.find(entry.owner);
    if (owner == addressBook_.end() || owner->second.node != node) {
        return fail(codes::RoleRefused, fmt::format("name {} is not owned by this wallet", name));
    }
    // Refusing the present owner as receiver saves a fee for a transfer that would change nothing.
    if (address.empty() || address == entry.owner) {
        return fail(codes::BadRequest, "the receiving address is empty or already owns the name");
    }
    Account& from = state_.wallets[node].accounts[owner->second.index];
    settle(from, height);
    if (from.value < gas) {
        return notEnough(from.value, gas);
    }
    from.value -= gas;
    state_.outside += gas;
    // The deposit travels with the name.
    from.lockup -= entry.deposit;
    if (Account* to = anyAccount(address)) {
        to->lockup += entry.deposit;
    } else {
        // The deposit stays in the supply as outside money. This is also why nameRegister pays no
        // refund when such a name lapses.
        state_.outside += entry.deposit;
    }
    entry.owner = address;
    return json();
}

// Gives up a name and returns its deposit, out of which the fee may be paid.
CallResult Chain::nameCancel(size_t node, const json& params, uint64_t height) {
    SIM_TRY(address, text(params, "address"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(name, text(params, "name"));
    SIM_CHECK(checkPassword(params, "pwd"));
    SIM_TRY(account, walletAccount(node, address));
    SIM_TRY(entry, ownedName(state_.names, name, address));
    settle(*account, height);
    if (account->value + entry->deposit < gas) {
        return notEnough(account->value + entry->deposit, gas);
    }
    account->lockup -= entry->deposit;
    account->value = account->value + entry->deposit - gas;
    state_.outside += gas;
    // Comes last, because entry points into the map element that is erased here.
    state_.names.erase(name);
    return json();
}

// Adds a new account to the wallet, addressed from the given keys. The keys must be at least two
// but are not compared with each other or with known addresses.
CallResult Chain::createMultisign(size_t node, const json& params, uint64_t height) {
    SIM_TRY(name, text(params, "name"));
    SIM_TRY(source, text(params, "srcaddress"));
    SIM_TRY(gas, amount(params, "gas"));
    SIM_TRY(keys, textList(params, "puks"));
    SIM_CHECK(checkPassword(params, "pwd"));
    SIM_TRY(account, walletAccount(node, source));
    if (keys.size() < 2) {
        return fail(codes::BadRequest, "a multi-signature address needs at least two public keys");
    }
    auto& accounts = state_.wallets[node].accounts;
    if (accounts.size() >= MaxAccountsPerWallet) {
        return fail(codes::WalletFull, fmt::format("the wallet already holds {} addresses", accounts.size()));
    }
    settle(*account, height);
    if (account->value < gas) {
        return notEnough(account->value, gas);
    }
    // The fee is charged before the new account is added, since push_back may move the vector and
    // leave the account pointer dangling.
    account->value -= gas;
    state_.outside += gas;
    std::string joined;
    for (const auto& key : keys) {
        joined += key;
        // The separator keeps lists apart that would otherwise join to the same text, such as
        // "ab", "c" and "a", "bc".
        joined += ',';
    }
    Account multisign;
    multisign.name = name;
    // newAddress mixes in its own counter, so the same keys give a new address each time.
    multisign.address = newAddress(fnv1a(joined));
    addressBook_.emplace(multisign.address, Location{node, accounts.size()});
    accounts.push_back(multisign);
    return json{{"mult_address", multisign.address}};
}

// ---- statistics ----

json Chain::BlockBase() {
    // This method is called directly and not through Call, so it takes the lock itself before
    // heightLocked.
    std::lock_guard guard(lock_);
    const uint64_t height = heightLocked();
    uint64_t supply = state_.outside;
    for (const Wallet& wallet : state_.wallets) {
        for (const Account& account : wallet.accounts) {
            // No settle is needed: a due credit counts the same whether it still sits in the
            // frozen list or already in value.
            supply += account.value + frozenOf(account) + account.lockup;
        }
    }
    uint64_t staked = 0;
    for (auto& [address, witness] : state_.witnesses) {
        staked += witness.deposit;
        // A witness in a wallet has its deposit in that account's lockup, which was added above;
        // adding it again would count it twice. Just those outside the wallets are added here.
        if (!addressBook_.contains(address)) {
            supply += witness.deposit;
        }
    }
    for (auto& [address, community] : state_.communities) {
        // Rewards that are not paid out are in no balance yet, so they are brought up to this
        // height and added. The supply therefore grows with each block.
        accrue(community, height);
        staked += community.deposit;
        supply += community.accrued;
        if (!addressBook_.contains(address)) {
            supply += community.deposit;
        }
    }
    for (auto& [address, light] : state_.lights) {
        accrue(light, height);
        // The votes count as staked beside the deposit, because both are locked up.
        staked += light.deposit + light.votes;
        supply += light.accrued;
    }
    return json{{"bc", supply},
                {"wn", state_.witnesses.size()},
                {"cn", state_.communities.size()},
                {"ln", state_.lights.size()},
                {"pt", staked}};
}

}  // namespace stakeboard::sim
