/*
 * Runs a Simulator inside the test process and gives tests RPC access to its nodes. A run of free
 * loopback ports is probed first, and the options derive each port from its base. RunningSim
 * builds those options, then the simulator on a clock the test moves, and account queries go
 * through a client requested anew for the chosen node. Failures are recorded through gtest while a
 * fallback value is returned, so the calling test keeps running after one.
 */
#include "sim_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace stakeboard::sim::test {

namespace {

bool canBind(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Lets the probe bind although old connections on this port linger in TIME_WAIT; otherwise
    // such a port would count as taken.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<uint16_t> FindFreePortRange(size_t count) {
    std::mt19937 random(std::random_device{}());
    // Below the kernel's ephemeral range (32768 and up), so outgoing connections do not take them meanwhile.
    std::uniform_int_distribution<int> start(20000, 32000 - static_cast<int>(count));
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto base = static_cast<uint16_t>(start(random));
        bool free = true;
        for (size_t i = 0; i < count && free; ++i) {
            free = canBind(static_cast<uint16_t>(base + i));
        }
        if (free) {
            return base;
        }
    }
    return std::nullopt;
}

SimOptions OptionsOnFreePorts(size_t nodes) {
    SimOptions options;
    // Three nodes on base 21000 take 21000 to 21002, statistics 21003 and control 21004, hence the
    // two extra ports.
    const auto base = FindFreePortRange(nodes + 2);
    EXPECT_TRUE(base.has_value()) << "no free range of " << nodes + 2 << " loopback ports";
    options.nodes = nodes;
    // EXPECT_TRUE does not leave the function, so an empty result still needs a usable value here.
    options.basePort = base.value_or(20000);
    options.statsPort = static_cast<uint16_t>(options.basePort + nodes);
    options.controlPort = static_cast<uint16_t>(options.basePort + nodes + 1);
    options.rpcUser = "operator";
    options.rpcPassword = "rpc-secret";
    options.walletPassword = "wallet-secret";
    options.seed = 7;
    return options;
}

std::string Endpoint(uint16_t port) {
    return "127.0.0.1:" + std::to_string(port);
}

RunningSim::RunningSim(size_t nodes) : options_(OptionsOnFreePorts(nodes)) {
    // The clock function points back at clock_, which is declared before sim_ and therefore
    // destroyed after it.
    sim_ = std::make_unique<Simulator>(options_, clock_.clock());
    const Status status = sim_->Start();
    started_ = status.has_value();
    // The streamed text is evaluated only when the expectation fails, so error() is not read after
    // a successful start.
    EXPECT_TRUE(started_) << status.error().message;
}

RunningSim::~RunningSim() {
    sim_->Stop();
}

rpc::peerHTTPPolling RunningSim::Client(size_t node) const {
    // The node index must be below options_.nodes: the next port up belongs to the statistics
    // server.
    return rpc::NewClient(Endpoint(static_cast<uint16_t>(options_.basePort + node)), options_.rpcUser,
                          options_.rpcPassword);
}

std::vector<rpc::RespListAccounts> RunningSim::Accounts(size_t node) const {
    auto accounts = Client(node).ListAccounts();
    EXPECT_TRUE(accounts.has_value()) << accounts.error().message;
    return accounts.value_or(std::vector<rpc::RespListAccounts>{});
}

rpc::RespListAccounts RunningSim::Account(size_t node, const std::string& address) const {
    for (const auto& account : Accounts(node)) {
        if (account.AddrCoin == address) {
            return account;
        }
    }
    ADD_FAILURE() << "node " << node << " has no address " << address;
    return {};
}

size_t RunningSim::PlainNode() const {
    for (size_t node = 0; node < options_.nodes; ++node) {
        const auto accounts = Accounts(node);
        // Checking for an empty list before indexing also skips a node whose listing failed.
        if (!accounts.empty() && accounts[0].Type == 4 && accounts[0].ValueLockup == 0) {
            return node;
        }
    }
    ADD_FAILURE() << "no node with a plain main address";
    // 0 is a valid node index too; only the recorded failure tells the two cases apart.
    return 0;
}

}  // namespace stakeboard::sim::test
