#include "poll/status_poller.h"

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "core/log_line.h"
#include "core/open_files.h"
#include "core/peer_operations.h"
#include "core/registry.h"
#include "core/update_dur.h"
#include "core/utils/amount.h"
#include "poll/output_line.h"
#include "poll/peer_changes.h"
#include "poll/peer_history.h"
#include "poll/stall_watch.h"
#include "rpc/decode.h"
#include "rpc/socket_transport.h"
#include "rpc/requests.h"
#include "rpc/wire_format.h"

namespace stakeboard::peer {

namespace {

// Ticks a peer sits out after a failed account query.
constexpr int64_t BackoffTicks = 10;

// A queue of capacity one holding a peer's countdown: empty while the peer's update runs, so that one
// index never has two updates at once; 0 or less means due.
class Countdown {
public:
    std::optional<int64_t> TryTake() {
        std::lock_guard lock(mutex_);
        std::optional<int64_t> value = value_;
        value_.reset();
        return value;
    }
    void Put(int64_t value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }

private:
    std::mutex mutex_;
    std::optional<int64_t> value_;
};

// What an update started from. Its results are written only while the peer still has both, and the
// registry still holds the peer under that endpoint: an answer from the endpoint a peer had before an edit
// (or from a peer removed meanwhile) must never land in the peer's new live data.
struct Origin {
    std::string endpoint;
    std::shared_ptr<PeerData> data;
};

// Whether `peer` is still the registry's record at the endpoint the call went to, with the live data the call
// was for.
bool stillCurrent(const Peer& peer, const Origin& origin) REQUIRES(registryLock) {
    if (peer.Endpoint != origin.endpoint || peer.PeerData != origin.data) {
        return false;
    }
    const auto found = nodeManagement.PeerMap.find(origin.endpoint);
    return found != nodeManagement.PeerMap.end() && found->second.get() == &peer;
}

// Stale: the peer changed endpoint or left the registry while the call was out; nothing was written.
enum class AccountsOutcome { Failed, Empty, Stored, Stale };

// The picker's label of an account: its name and address, or the address alone.
std::string accountLabel(const rpc::RespListAccounts& account) {
    return account.Name.empty() ? account.AddrCoin : fmt::format("{}   {}", account.Name, account.AddrCoin);
}

// Whether the peer's addresses and labels are already what `accounts` makes of them.
bool holdsAccounts(const PeerData& data, const std::vector<rpc::RespListAccounts>& accounts) REQUIRES(registryLock) {
    if (data.Addresses.size() != accounts.size() || data.AddressNameListOut.size() != accounts.size()) {
        return false;
    }
    constexpr std::string_view Gap = "   ";
    for (size_t i = 0; i < accounts.size(); ++i) {
        const rpc::RespListAccounts& account = accounts[i];
        const AddressInfo* address = data.Addresses[i].get();
        const AddressNameOut* label = data.AddressNameListOut[i].get();
        if (address == nullptr || label == nullptr || address->Index != static_cast<int64_t>(i) ||
            address->Name != account.Name || address->Address != account.AddrCoin ||
            address->MainAddrCoin != account.MainAddrCoin || address->PeerType != account.Type ||
            address->Balance != utils::AmountDivCV(account.Value) ||
            address->BalanceFrozen != utils::AmountDivCV(account.ValueFrozen) ||
            address->BalanceLockup != utils::AmountDivCV(account.ValueLockup) || label->Address != account.AddrCoin) {
            return false;
        }
        const std::string_view text = label->Label;
        const bool labelHolds = account.Name.empty()
                                    ? text == account.AddrCoin
                                    : text.size() == account.Name.size() + Gap.size() + account.AddrCoin.size() &&
                                          text.starts_with(account.Name) &&
                                          text.substr(account.Name.size(), Gap.size()) == Gap &&
                                          text.ends_with(account.AddrCoin);
        if (!labelHolds) {
            return false;
        }
    }
    return true;
}

// Until an address is chosen the node's first one is the peer's default address; a choice once made is the
// detail page's to change. Called with the registry lock held.
void chooseFirstIfNone(PeerData& data) {
    if ((!data.DefaultAddress || data.DefaultAddress->Address.empty()) && !data.Addresses.empty()) {
        data.DefaultAddress = data.Addresses.front();
    }
}

// An update's duration as the card shows it, rounded up: a loopback node answers in well under a millisecond,
// and a time of 0 is what the card shows as "not measured" (blank).
int64_t usedMilliseconds(rpc::EventTransport::OnWire onWire) {
    return std::chrono::ceil<std::chrono::milliseconds>(onWire).count();
}

// Reads the account list into the peer: addresses, labels and total under the lock in one step. When the
// update ends here (a failure, no account) the same step writes its duration, `used` milliseconds.
AccountsOutcome storeAccounts(Peer& peer, const Origin& origin, const Result<rpc::HttpOutcome>& reply, int64_t used,
                              std::string& error) {
    Result<std::vector<rpc::RespListAccounts>> accounts =
        reply ? rpc::InterpretListAccounts(*reply) : std::unexpected(reply.error());
    if (!accounts) {
        error = accounts.error().message;
        MutexLock lock(registryLock);
        if (!stillCurrent(peer, origin)) {
            return AccountsOutcome::Stale;
        }
        peer.Error = error;
        if (error.find("Offline") != std::string::npos) {
            peer.PeerData->Online = false;
        }
        peer.PeerData->CertificateRefusal = reply && reply->certificateRefused ? reply->error : Text();
        peer.POSTUsedTime = used;
        return AccountsOutcome::Failed;
    }
    if (accounts->empty()) {
        MutexLock lock(registryLock);
        if (!stillCurrent(peer, origin)) {
            return AccountsOutcome::Stale;
        }
        peer.Error = QT_TRANSLATE_NOOP("CoreText", "缺省地址为空");
        peer.PeerData->CertificateRefusal = Text();
        peer.POSTUsedTime = used;
        return AccountsOutcome::Empty;
    }
    // Summed in base units and turned into coins once: a sum of coin doubles shows rounding noise
    // (46559.042488600004 for 4,655,904,248,860 units).
    uint64_t totalUnits = 0;
    for (const rpc::RespListAccounts& account : *accounts) {
        if (__builtin_add_overflow(totalUnits, account.Value, &totalUnits)) {
            totalUnits = UINT64_MAX;
        }
    }
    // A node polled twice a second mostly tells the same accounts again: then the records the peer holds
    // stay, and the update allocates nothing for them.
    {
        MutexLock lock(registryLock);
        if (!stillCurrent(peer, origin)) {
            return AccountsOutcome::Stale;
        }
        PeerData& data = *peer.PeerData;
        if (holdsAccounts(data, *accounts)) {
            data.TotalBalance = utils::AmountDivCV(totalUnits);
            data.Online = true;
            data.CertificateRefusal = Text();
            chooseFirstIfNone(data);
            return AccountsOutcome::Stored;
        }
    }
    std::vector<std::shared_ptr<AddressInfo>> addresses;
    std::vector<std::shared_ptr<AddressNameOut>> labels;
    addresses.reserve(accounts->size());
    labels.reserve(accounts->size());
    for (size_t i = 0; i < accounts->size(); ++i) {
        const rpc::RespListAccounts& account = (*accounts)[i];
        auto address = std::make_shared<AddressInfo>();
        address->Index = static_cast<int64_t>(i);
        address->Name = account.Name;
        address->Address = account.AddrCoin;
        address->MainAddrCoin = account.MainAddrCoin;
        address->PeerType = account.Type;
        address->Balance = utils::AmountDivCV(account.Value);
        address->BalanceFrozen = utils::AmountDivCV(account.ValueFrozen);
        address->BalanceLockup = utils::AmountDivCV(account.ValueLockup);
        auto label = std::make_shared<AddressNameOut>();
        label->Address = account.AddrCoin;
        label->Label = accountLabel(account);
        addresses.push_back(std::move(address));
        labels.push_back(std::move(label));
    }
    MutexLock lock(registryLock);
    if (!stillCurrent(peer, origin)) {
        return AccountsOutcome::Stale;
    }
    PeerData& data = *peer.PeerData;
    data.Addresses = std::move(addresses);
    data.AddressNameListOut = std::move(labels);
    data.TotalBalance = utils::AmountDivCV(totalUnits);
    data.Online = true;
    data.CertificateRefusal = Text();
    chooseFirstIfNone(data);
    return AccountsOutcome::Stored;
}

// Reads the chain state into the peer, with the update's duration (`used` milliseconds), in one step; a
// failure only leaves its text in `Error`.
void storeChainState(Peer& peer, const Origin& origin, const Result<rpc::HttpOutcome>& reply, int64_t used) {
    Result<rpc::RespGetInfo> info = reply ? rpc::InterpretGetInfo(*reply) : std::unexpected(reply.error());
    MutexLock lock(registryLock);
    if (!stillCurrent(peer, origin)) {
        return;
    }
    peer.POSTUsedTime = used;
    if (!info) {
        peer.Error = info.error().message;
        return;
    }
    PeerData& data = *peer.PeerData;
    data.BlockHeight = info->CurrentBlock;
    data.HighestBlock = info->HighestBlock;
    data.SnapshotHeight = info->SnapshotHeight;
    data.LightPeerMiningDeposit = info->LightNode;
    data.CommunityPeerMiningDeposit = info->CommunityNode;
    data.WitnessPeerMiningDeposit = info->WitnessNode;
    data.NameDepositMin = info->NameDepositMin;
    data.BlockTime = info->BlockTime;
    data.UpdatedAt =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
}

// One status update of one peer: "listaccounts", then "getinfo", each reply handled on the transport's
// thread as it arrives. Holds the peer alive until it is done, even if the registry lets go of it. Its
// duration is the node's: the sum of its calls' times on the wire (rpc/event_transport.h), so that the time
// a call waits in this process behind the rest of a large fleet never reads as the node's latency.
class Update : public std::enable_shared_from_this<Update> {
public:
    Update(std::shared_ptr<Peer> peer, std::shared_ptr<Countdown> countdown, rpc::SocketTransport& transport,
           std::stop_token stop)
        : peer_(std::move(peer)), countdown_(std::move(countdown)), transport_(transport), stop_(std::move(stop)) {}

    void Start() {
        {
            MutexLock lock(registryLock);
            origin_ = Origin{peer_->Endpoint, peer_->PeerData};
            user_ = peer_->RpcUser;
            password_ = peer_->RpcPwd;
            tlsPin_ = peer_->TlsPin;
            if (peer_->PasswordAwaitsKeyring) {
                // The keyring has not given the password yet: nothing is sent, least of all a blank password. The
                // peer stays offline and is looked at again after the back-off (core/keyring_passwords.h).
                peer_->PeerData->Online = false;
                lock.unlock();
                SetActived(peer_);
                countdown_->Put(BackoffTicks);
                return;
            }
        }
        call(listAccountsBody(), &Update::onAccounts);
    }

private:
    using Step = void (Update::*)(const Result<rpc::HttpOutcome>&);

    // The two requests never change: their bodies are written once.
    static const std::string& listAccountsBody() {
        static const std::string body = rpc::WriteRequestBody(rpc::requests::ListAccounts()).value();
        return body;
    }
    static const std::string& getInfoBody() {
        static const std::string body = rpc::WriteRequestBody(rpc::requests::GetInfo()).value();
        return body;
    }

    void call(const std::string& body, Step next) {
        // The replies are read straight into their records (rpc::InterpretListAccounts, InterpretGetInfo).
        transport_.SubmitRaw(
            rpc::RpcCall{origin_.endpoint, user_, password_, body, tlsPin_},
            rpc::EventTransport::OutcomeDone(
                [self = shared_from_this(), next](Result<rpc::HttpOutcome> reply, rpc::EventTransport::OnWire onWire) {
                    if (self->stop_.stop_requested()) {
                        return;  // the console is closing: nothing more is written
                    }
                    self->onWire_ += onWire;
                    ((*self).*next)(reply);
                }));
    }

    void onAccounts(const Result<rpc::HttpOutcome>& reply) {
        std::string error;
        switch (storeAccounts(*peer_, origin_, reply, usedMilliseconds(onWire_), error)) {
        case AccountsOutcome::Failed:
            finish(error);
            return;
        case AccountsOutcome::Empty:
        case AccountsOutcome::Stale:
            finish(std::nullopt);
            return;
        case AccountsOutcome::Stored:
            call(getInfoBody(), &Update::onChainState);
            return;
        }
    }

    void onChainState(const Result<rpc::HttpOutcome>& reply) {
        storeChainState(*peer_, origin_, reply, usedMilliseconds(onWire_));
        finish(std::nullopt);
    }

    // The update's end: its duration is already written with its last step, under the lock it took anyway
    // (one registry lookup per step, none more at the end). The peer's switch is left as it is: an update
    // never switches a peer on or off (SetActived would keep it as it found it).
    void finish(const std::optional<std::string>& error) {
        if (error) {
            PrintLine("updata: " + *error);
            countdown_->Put(BackoffTicks);
        } else {
            countdown_->Put(0);
        }
    }

    std::shared_ptr<Peer> peer_;
    std::shared_ptr<Countdown> countdown_;
    rpc::SocketTransport& transport_;
    std::stop_token stop_;
    Origin origin_;
    std::string user_;
    std::string password_;
    std::string tlsPin_;
    rpc::EventTransport::OnWire onWire_{0};  // of the calls so far
};

// Says once, on standard error, that the switched-on fleet needs more open files than the process may
// have; the peers are still polled, in turns (rpc/socket_transport.h).
void warnIfShortOfFiles(size_t activePeers, uint64_t limit, bool& warned) {
    if (warned) {
        return;
    }
    const std::string text = OpenFilesShortText(activePeers, limit).original();
    if (text.empty()) {
        return;
    }
    warned = true;
    const std::string line = FormatLogLine(text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The starts of a tick's updates are spread over the first two thirds of the wait for the next tick, in
// waves 2 ms apart, each peer at the same place in every tick. All at once, a fleet of 5,000 sent 5,000
// requests in one burst: the node side (on a shared machine, the simulator; on a network, the path) served
// them in turn, and the last of the burst waited ~50 ms before its node even read it, which the card then
// showed as the node's latency and which made the slowest updates miss the next tick. Spread, a wave of at
// most a few dozen requests is served before the next one comes. Each peer's update still starts once per
// tick (its countdown is looked at in its own wave), so a node that answers within a tick is updated at
// every tick wherever its wave lies.
constexpr auto WaveSpacing = std::chrono::milliseconds(2);
constexpr auto WaveSpread = UpdateDur * 9 / 10 * 2 / 3;
constexpr size_t MaxWaves = static_cast<size_t>(WaveSpread / WaveSpacing);

// The countdowns of the peers switched on, by index, and the start of their updates.
class Starter {
public:
    Starter(rpc::SocketTransport& transport, std::stop_token stop) : transport_(transport), stop_(std::move(stop)) {}

    // Looks at the peers of `active` from position `from` to `to`: starts those due, counts the others
    // down. A peer switched off since the list was taken is left alone. The wave's switches and indexes are
    // read under one hold of the registry lock, not one per peer.
    void Visit(const std::vector<std::shared_ptr<Peer>>& active, size_t from, size_t to) {
        const size_t count = to - from;
        if (indexes_.size() < count) {
            indexes_.resize(count);
            on_.resize(count);
        }
        {
            MutexLock lock(registryLock);
            for (size_t i = 0; i < count; ++i) {
                const Peer& peer = *active[from + i];
                on_[i] = peer.Actived;
                if (peer.Actived) {
                    indexes_[i] = peer.Index;  // assigned into a kept string: nothing allocated once grown
                }
            }
        }
        for (size_t i = 0; i < count; ++i) {
            if (!on_[i]) {
                continue;
            }
            const std::shared_ptr<Peer>& peer = active[from + i];
            auto found = countdowns_.find(indexes_[i]);
            if (found == countdowns_.end()) {
                found = countdowns_.emplace(indexes_[i], std::make_shared<Countdown>()).first;
                found->second->Put(0);
            }
            const std::shared_ptr<Countdown>& countdown = found->second;
            const std::optional<int64_t> value = countdown->TryTake();
            if (!value) {
                continue;  // its update is still running
            }
            if (*value <= 0) {
                std::make_shared<Update>(peer, countdown, transport_, stop_)->Start();
            } else {
                countdown->Put(*value - 1);
            }
        }
    }

private:
    rpc::SocketTransport& transport_;
    std::stop_token stop_;
    std::unordered_map<std::string, std::shared_ptr<Countdown>> countdowns_;
    std::vector<std::string> indexes_;  // of the wave being visited, reused
    std::vector<char> on_;              // whether each of them was switched on
};

}  // namespace

void Run(std::stop_token stop, std::atomic<uint64_t>* ticks, StallClock clock) {
    rpc::SocketTransport transport;
    const uint64_t fileLimit = CurrentOpenFileLimits().soft;
    bool warnedOfFiles = false;
    Starter starter(transport, stop);
    std::mutex mutex;
    std::condition_variable_any wakeup;
    // Waits until `at`; false when the console is closing.
    auto waitUntil = [&](std::chrono::steady_clock::time_point at) {
        std::unique_lock lock(mutex);
        wakeup.wait_until(lock, stop, at, [] { return false; });
        return !stop.stop_requested();
    };
    PeerChangeWatch changeWatch;
    std::vector<std::shared_ptr<Peer>> active;
    size_t waves = 0;     // of the last tick
    size_t nextWave = 0;  // the first of them not started yet
    std::chrono::steady_clock::time_point tickStart;
    for (;;) {
        // The rest of the last tick's waves, then the next tick.
        const auto nextTick = std::chrono::steady_clock::now() + UpdateDur * 9 / 10;
        for (; nextWave < waves; ++nextWave) {
            const size_t from = active.size() * nextWave / waves;
            const size_t to = active.size() * (nextWave + 1) / waves;
            if (from == to) {
                continue;
            }
            if (!waitUntil(tickStart + WaveSpacing * static_cast<int64_t>(nextWave))) {
                return;
            }
            starter.Visit(active, from, to);
        }
        if (!waitUntil(nextTick)) {
            return;  // the transport ends the calls in flight; their updates write nothing more
        }
        if (ticks != nullptr) {
            ++*ticks;
        }
        tickStart = std::chrono::steady_clock::now();
        active = ListActived();
        warnIfShortOfFiles(active.size(), fileLimit, warnedOfFiles);
        ReserveDescriptorTable(OpenFilesNeeded(active.size()));
        waves = std::min(active.size(), MaxWaves);
        nextWave = 1;
        if (waves > 0) {
            starter.Visit(active, 0, active.size() / waves);
        }
        const SteadyClock::time_point now = clock ? clock() : SteadyClock::now();
        for (const std::string& line : DetectStalls(now)) {
            PrintLine(line);
        }
        // After the stall watch, so that a stall it starts is posted in the same tick; then the history.
        PostPeerChanges(changeWatch.Pass());
        PostFleetCounts(changeWatch.Counts());
        FleetHistory().Tick(now, WallClock::now());
    }
}

}  // namespace stakeboard::peer
