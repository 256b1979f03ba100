/*
 * Turns the simulator's command line into one options value, or into an error message for the
 * first thing found wrong. Arguments are read left to right and each value is checked as it is
 * met, using a shared parser for whole numbers. Checks that depend on several options, such as
 * fault node lists, the request log's node and port clashes, wait until the loop has ended, so
 * options may come in any order. A request for help skips those later checks.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace stakeboard::sim {

namespace {

// Accepts the text only if from_chars consumes all of it: "12x" stops at the x and is refused, as
// are a sign, a leading space and an empty string. A number too large for 64 bits sets `ec`, so it
// fails rather than wrapping. Both bounds are inclusive, and callers rely on them when they narrow
// the result.
Result<uint64_t> wholeNumber(std::string_view option, std::string_view text, uint64_t low, uint64_t high) {
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return Fail(fmt::format("{} wants a whole number from {} to {}, not \"{}\"", option, low, high, text));
    }
    return value;
}

}  // namespace

// The ranges and defaults here are plain text, not taken from the checks in ParseOptions, so a
// changed limit (the 16 threads, say) has to be changed in both places.
std::string HelpText() {
    return R"(Usage: stakeboard-sim [OPTIONS]

Plays a network of Vorn nodes and the statistics server on 127.0.0.1, in one process.

  --nodes N              number of nodes (1 to 30000; default 10)
  --base-port P          node i listens on port P+i (default 21000)
  --stats-port P         statistics server, GET /v1/GetBlockBase (default 20999)
  --control-port P       control endpoint for faults and status; 0 turns it off (default 20998)
  --rpc-user U           RPC user name every node expects in the "user" header (default vorn)
  --rpc-password W       RPC password every node expects in the "password" header (default vorn)
  --wallet-password W    password of every node's wallet (default 123456)
  --block-time SECONDS   seconds between blocks, fractions allowed (default 1)
  --seed S               seed of the generated wallets; the same seed gives the same wallets (default 1)
  --accounts MIN-MAX     accounts per wallet at start (default 2-6)
  --threads T            I/O threads serving all nodes (1 to 16; default 2)
  --fault MODE:NODES[:MS]
                         start nodes with a fault; repeatable. MODE is down, silent, slow, getinfo-fails,
                         empty-accounts, error or freeze; NODES a list of indexes such as 3 or 0-4,7; slow
                         takes a delay in milliseconds (default 2000), e.g. --fault slow:2-3:1500
  --write-profile DIR    write DIR/network.vorn.stakeboard/configure.yaml listing every node (in groups)
                         and the statistics server, then serve; run the console with XDG_CONFIG_HOME=DIR
  --request-log NODE:FILE
                         append every request node NODE receives to FILE, as it came (head and body), each
                         after a line "--- request": what the node sees of a client, for comparisons
  --help                 show this text and exit

Control endpoint (when on):
  GET  /status                               height, node count, ports
  GET  /faults                               the nodes that have a fault
  POST /faults?nodes=NODES&mode=MODE[&delay_ms=MS]
                                             set the fault of NODES; mode=none clears it
)";
}

// Repeating an option replaces its earlier value, except for --fault, which adds one more entry
// each time.
Result<SimOptions> ParseOptions(const std::vector<std::string>& args) {
    SimOptions options;
    std::vector<std::string> faultTexts;
    // Optional so that node 0 can be told apart from no request log at all.
    std::optional<uint64_t> requestLogNode;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        // Kept apart from `value` because "--rpc-user=" supplies an empty value; testing for
        // emptiness would wrongly swallow the next argument.
        bool hasValue = false;
        // Only the first '=' splits, so "--rpc-password=a=b" yields the value "a=b".
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // Parsing goes on after this, so a bad option later on the line is still reported instead
        // of the help.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        // Advances the loop's own index when the value is a separate argument, so that argument is
        // not then read as an option. It is taken whatever it looks like, even if it begins with
        // "--".
        auto next = [&]() -> Result<std::string> {
            if (hasValue) {
                return value;
            }
            if (i + 1 >= args.size()) {
                return Fail(fmt::format("{} needs a value", name));
            }
            return args[++i];
        };
        auto text = next();
        // Tested before the missing value is, so a mistyped option at the end of the line is
        // reported as unknown rather than as needing a value.
        if (name != "--nodes" && name != "--base-port" && name != "--stats-port" && name != "--control-port" &&
            name != "--rpc-user" && name != "--rpc-password" && name != "--wallet-password" && name != "--block-time" &&
            name != "--seed" && name != "--accounts" && name != "--threads" && name != "--fault" &&
            name != "--write-profile" && name != "--request-log") {
            return Fail(fmt::format("unknown option \"{}\" (see --help)", name));
        }
        if (!text) {
            return std::unexpected(text.error());
        }
        const std::string& v = *text;
        if (name == "--nodes") {
            auto n = wholeNumber(name, v, 1, MaxNodes);
            if (!n)
                return std::unexpected(n.error());
            options.nodes = *n;
        } else if (name == "--base-port" || name == "--stats-port" || name == "--control-port") {
            // Only the control port may be 0, which turns that endpoint off. The upper bound makes
            // the cast to 16 bits lossless.
            auto port = wholeNumber(name, v, name == "--control-port" ? 0 : 1, 65535);
            if (!port)
                return std::unexpected(port.error());
            (name == "--base-port"    ? options.basePort
             : name == "--stats-port" ? options.statsPort
                                      : options.controlPort) = static_cast<uint16_t>(*port);
        } else if (name == "--rpc-user") {
            options.rpcUser = v;
        } else if (name == "--rpc-password") {
            options.rpcPassword = v;
        } else if (name == "--wallet-password") {
            options.walletPassword = v;
        } else if (name == "--block-time") {
            double seconds = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            // from_chars also reads "nan" and "inf". NaN compares false with both limits, so the
            // range test alone would let it through.
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(seconds) ||
                seconds < 0.001 || seconds > 86400) {
                return Fail(fmt::format("--block-time wants seconds from 0.001 to 86400, not \"{}\"", v));
            }
            options.blockTimeSeconds = seconds;
        } else if (name == "--seed") {
            auto seed = wholeNumber(name, v, 0, UINT64_MAX);
            if (!seed)
                return std::unexpected(seed.error());
            options.seed = *seed;
        } else if (name == "--accounts") {
            const size_t dash = v.find('-');
            // Without a dash, substr takes the whole text and `low` serves as both ends: "4" means
            // 4 to 4. With one, the minimum becomes the lower bound of the second number, so "6-2"
            // is refused.
            auto low = wholeNumber(name, v.substr(0, dash), 1, 100);
            if (!low)
                return std::unexpected(low.error());
            auto high = dash == std::string::npos ? low : wholeNumber(name, v.substr(dash + 1), *low, 100);
            if (!high)
                return std::unexpected(high.error());
            options.minAccounts = *low;
            options.maxAccounts = *high;
        } else if (name == "--threads") {
            auto threads = wholeNumber(name, v, 1, 16);
            if (!threads)
                return std::unexpected(threads.error());
            options.threads = *threads;
        } else if (name == "--fault") {
            faultTexts.push_back(v);
        } else if (name == "--write-profile") {
            if (v.empty()) {
                return Fail("--write-profile needs a directory");
            }
            options.profileDir = v;
        } else if (name == "--request-log") {
            // The first colon ends the node number, so the file path may contain colons itself.
            const size_t colon = v.find(':');
            if (colon == std::string::npos || colon + 1 == v.size()) {
                return Fail(fmt::format("--request-log wants NODE:FILE, not \"{}\"", v));
            }
            // A first bound only; the node is compared with the actual count after the loop, since
            // --nodes may still follow.
            auto node = wholeNumber(name, v.substr(0, colon), 0, MaxNodes - 1);
            if (!node)
                return std::unexpected(node.error());
            requestLogNode = *node;
            options.requestLogPath = v.substr(colon + 1);
        }
    }
    if (options.help) {
        return options;
    }
    // Faults name nodes, so they are read once the node count is known.
    for (const auto& text : faultTexts) {
        auto parsed = ParseFaultSpec(text, options.nodes);
        if (!parsed) {
            return Fail(fmt::format("--fault {}: {}", text, parsed.error().message));
        }
        options.faults.push_back(std::move(*parsed));
    }
    if (requestLogNode) {
        if (*requestLogNode >= options.nodes) {
            return Fail(
                fmt::format("--request-log: node {} does not exist ({} nodes)", *requestLogNode, options.nodes));
        }
        options.requestLogNode = *requestLogNode;
    }
    // Computed in 64 bits so the sum cannot wrap at 65536: 10 nodes from port 65530 give 65539,
    // which is refused, while 6 nodes end exactly at 65535.
    const uint64_t lastPort = uint64_t{options.basePort} + options.nodes - 1;
    if (lastPort > 65535) {
        return Fail(fmt::format("{} nodes from port {} would run past port 65535", options.nodes, options.basePort));
    }
    // Both ends count as taken. Ten nodes from port 20990 occupy 20990 to 20999, so a statistics
    // port of 20999 clashes.
    auto inNodeRange = [&](uint16_t port) { return port >= options.basePort && port <= lastPort; };
    if (inNodeRange(options.statsPort)) {
        return Fail(fmt::format("--stats-port {} lies inside the node ports {}-{}", options.statsPort, options.basePort,
                                lastPort));
    }
    if (options.controlPort != 0 && inNodeRange(options.controlPort)) {
        return Fail(fmt::format("--control-port {} lies inside the node ports {}-{}", options.controlPort,
                                options.basePort, lastPort));
    }
    if (options.controlPort != 0 && options.controlPort == options.statsPort) {
        return Fail("--control-port and --stats-port must differ");
    }
    return options;
}

}  // namespace stakeboard::sim
