/*
 * Checks how the simulator's command line becomes a SimOptions value, and how fault specifications
 * are read on their own. ParseOptions is given argument lists without a program name and returns
 * either the filled options or an error whose message is compared by fragment. The fault option
 * takes MODE:NODES with an optional :DELAY, and the same syntax is tested directly through
 * ParseFaultSpec, ParseNodeList and ParseFaultMode. Node numbers start at 0 and are checked
 * against the node count, so a specification that is valid for one count can be refused for
 * another.
 */
#include <gtest/gtest.h>

#include "fault.h"
#include "options.h"

namespace stakeboard::sim {
namespace {

// Mixes both ways of writing a value, as the next argument and after an equals sign
// (--stats-port=29999). Repeating --fault adds to the list, in the order given, instead of
// replacing the earlier one.
TEST(SimOptionsParse, ReadsEveryOption) {
    const auto options = ParseOptions({"--nodes",
                                       "40",
                                       "--base-port",
                                       "30000",
                                       "--stats-port=29999",
                                       "--control-port",
                                       "0",
                                       "--rpc-user",
                                       "u",
                                       "--rpc-password",
                                       "p",
                                       "--wallet-password",
                                       "w",
                                       "--block-time",
                                       "0.25",
                                       "--seed",
                                       "99",
                                       "--accounts",
                                       "3-4",
                                       "--threads",
                                       "3",
                                       "--fault",
                                       "slow:1-2:150",
                                       "--fault",
                                       "down:39",
                                       "--write-profile",
                                       "/tmp/x",
                                       "--request-log",
                                       "39:/tmp/requests.log"});
    ASSERT_TRUE(options.has_value()) << options.error().message;
    EXPECT_EQ(options->nodes, 40u);
    EXPECT_EQ(options->basePort, 30000);
    EXPECT_EQ(options->statsPort, 29999);
    // A control port of 0 is accepted as a value and kept as it is.
    EXPECT_EQ(options->controlPort, 0);
    EXPECT_EQ(options->rpcUser, "u");
    EXPECT_EQ(options->rpcPassword, "p");
    EXPECT_EQ(options->walletPassword, "w");
    EXPECT_DOUBLE_EQ(options->blockTimeSeconds, 0.25);
    EXPECT_EQ(options->seed, 99u);
    EXPECT_EQ(options->minAccounts, 3u);
    EXPECT_EQ(options->maxAccounts, 4u);
    EXPECT_EQ(options->threads, 3u);
    ASSERT_EQ(options->faults.size(), 2u);
    EXPECT_EQ(options->faults[0].fault, (Fault{FaultMode::Slow, 150}));
    // The range 1-2 is stored as single node numbers, both ends included.
    EXPECT_EQ(options->faults[0].nodes, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(options->faults[1].fault.mode, FaultMode::Down);
    EXPECT_EQ(options->profileDir, "/tmp/x");
    // The argument is split into node and file. 39 is the last valid node of the 40 asked for
    // above.
    EXPECT_EQ(options->requestLogNode, 39u);
    EXPECT_EQ(options->requestLogPath, "/tmp/requests.log");
}

TEST(SimOptionsParse, RefusesBadValuesWithAMessageNamingTheOption) {
    // Each row pairs arguments with a fragment the message must contain. Some depend on sums: 1000
    // nodes from port 65000 would reach 65999, past 65535, and ten nodes from port 100 take 100 to
    // 109, which covers stats port 105. The down:10 row gives no --nodes, so it holds only while
    // the default count is ten or less. In the last row, two nodes are 0 and 1, so node 2 is
    // already out of range.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--nodes", "0"}, "--nodes"},
        {{"--nodes", "ten"}, "--nodes"},
        {{"--nodes", "30001"}, "--nodes"},
        {{"--base-port", "65000", "--nodes", "1000"}, "65535"},
        {{"--base-port", "100", "--nodes", "10", "--stats-port", "105"}, "--stats-port"},
        {{"--block-time", "0"}, "--block-time"},
        {{"--block-time", "nan"}, "--block-time"},
        {{"--accounts", "5-2"}, "--accounts"},
        {{"--fault", "melt:1"}, "unknown fault mode"},
        {{"--fault", "down:10"}, "node 10 does not exist"},
        {{"--fault", "down:3-1"}, "backwards"},
        {{"--fault", "down:1:50"}, "only slow"},
        {{"--seed"}, "needs a value"},
        {{"--frobnicate", "1"}, "unknown option"},
        {{"--request-log", "/tmp/log"}, "NODE:FILE"},
        {{"--request-log", "1:"}, "NODE:FILE"},
        {{"--request-log", "x:/tmp/log"}, "--request-log"},
        {{"--nodes", "2", "--request-log", "2:/tmp/log"}, "node 2 does not exist"},
    };
    for (const auto& [args, fragment] : cases) {
        const auto options = ParseOptions(args);
        // error() may be read only on a failed result, so an accepted row ends the test here.
        ASSERT_FALSE(options.has_value()) << args[0];
        EXPECT_NE(options.error().message.find(fragment), std::string::npos)
            << args[0] << ": " << options.error().message;
    }
}

TEST(SimOptionsParse, HelpNamesEveryOption) {
    const std::string help = HelpText();
    // The list is kept by hand: an option added to the parser is not checked against the help text
    // until it is named here too.
    for (const char* option : {"--nodes", "--base-port", "--stats-port", "--control-port", "--rpc-user",
                               "--rpc-password", "--wallet-password", "--block-time", "--seed", "--accounts",
                               "--threads", "--fault", "--write-profile", "--request-log", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(ParseOptions({"--help"})->help);
}

TEST(FaultSpecParse, NodeListsAndDelays) {
    // The second argument is the node count, so 9 is the highest number allowed with 10. Single
    // numbers and ranges mix, and 2-4 becomes 2, 3, 4.
    EXPECT_EQ(ParseNodeList("0,2-4,9", 10).value(), (std::vector<size_t>{0, 2, 3, 4, 9}));
    // The trailing comma leaves an empty item, which is an error and is not skipped.
    EXPECT_FALSE(ParseNodeList("1,", 10).has_value());
    // An empty list is refused; it means neither no nodes nor all of them.
    EXPECT_FALSE(ParseNodeList("", 10).has_value());
    // Slow without a third part gets the default delay, while freeze below keeps 0.
    EXPECT_EQ(ParseFaultSpec("slow:0", 1)->fault.delayMs, DefaultSlowDelayMs);
    EXPECT_EQ(ParseFaultSpec("getinfo-fails:0", 1)->fault.mode, FaultMode::GetinfoFails);
    EXPECT_EQ(ParseFaultSpec("empty-accounts:0", 1)->fault.mode, FaultMode::EmptyAccounts);
    EXPECT_EQ(ParseFaultSpec("freeze:1-2", 3)->fault, (Fault{FaultMode::Freeze, 0}));
    // A delay is refused for a mode that does not use it, even though the node is valid.
    EXPECT_FALSE(ParseFaultSpec("freeze:0:100", 1).has_value());
    // A well-formed number, but the delay has an upper limit.
    EXPECT_FALSE(ParseFaultSpec("slow:0:999999999", 1).has_value());
    // Round trip: the name printed for a mode must parse back to the same mode. The modes are
    // listed by hand, so a new one has to be added here to be covered.
    for (const FaultMode mode :
         {FaultMode::None, FaultMode::Down, FaultMode::Silent, FaultMode::Slow, FaultMode::GetinfoFails,
          FaultMode::EmptyAccounts, FaultMode::Error, FaultMode::Freeze}) {
        EXPECT_EQ(ParseFaultMode(FaultModeName(mode)).value(), mode);
    }
}

}  // namespace
}  // namespace stakeboard::sim
