// Silences across restarts of the real console: set through the same core operations the window's silence
// dialog saves with, then read by console processes started one after the other, as their /metrics page shows.
#include <gtest/gtest.h>

#include <signal.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "core/notice_keys.h"
#include "core/notice_settings.h"
#include "core/registry.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

const std::string consoleBinary = STAKEBOARD_BINARY;

// stakeboard_peer_silenced per peer name from the running console's /metrics, once it serves its peers.
std::map<std::string, int> silencedPeers(test::ChildProcess& console) {
    const std::regex sample(R"re(stakeboard_peer_silenced\{group="[^"]*",peer="([^"]*)",ordinal="0"\} ([01]))re");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && !console.waitFor(0ms)) {
        httplib::Client client("127.0.0.1", 6061);
        client.set_connection_timeout(1);
        const auto res = client.Get("/metrics", {{"Host", "127.0.0.1:6061"}});
        if (res && res->status == 200 && res->body.find("stakeboard_peer_silenced{") != std::string::npos) {
            std::map<std::string, int> found;
            for (std::sregex_iterator it(res->body.begin(), res->body.end(), sample), end; it != end; ++it) {
                found[(*it)[1]] = std::stoi((*it)[2]);
            }
            return found;
        }
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

TEST(SilenceRestartTest, SilencesOutliveTheConsoleAndAnEndedOneIsDroppedAtLoad) {
    test::TempDir home;
    const std::string storage = home.file(".config/network.vorn.stakeboard");
    std::filesystem::create_directories(storage);
    PeerRecordFile = storage + "/configure.yaml";
    test::WriteTextFile(PeerRecordFile,
                        "peer_group:\n- {name: 默认分组, show: true}\n- {name: 机房, show: true}\n"
                        "peer_list:\n"
                        "- {group: 默认分组, name: upgrading, endpoint: \"127.0.0.1:1\", rpcuser: u, rpcpwd: p}\n"
                        "- {group: 默认分组, name: ended, endpoint: \"127.0.0.1:2\", rpcuser: u, rpcpwd: p}\n"
                        "- {group: 默认分组, name: soon, endpoint: \"127.0.0.1:3\", rpcuser: u, rpcpwd: p}\n"
                        "- {group: 机房, name: racked, endpoint: \"127.0.0.1:4\", rpcuser: u, rpcpwd: p}\n"
                        "- {group: 默认分组, name: loud, endpoint: \"127.0.0.1:5\", rpcuser: u, rpcpwd: p}\n");
    ASSERT_TRUE(LoadNodeManagement());
    const int64_t now = NowUnixSeconds();
    ASSERT_TRUE(SetPeerSilence("127.0.0.1:1", Silence{now + 3600, "升级中"}));
    ASSERT_TRUE(SetPeerSilence("127.0.0.1:2", Silence{now - 5, "ended"}));
    ASSERT_TRUE(SetPeerSilence("127.0.0.1:3", Silence{now + 8, ""}));
    ASSERT_TRUE(SetGroupSilence("机房", Silence{std::nullopt, ""}));
    const std::string saved = test::ReadTextFile(PeerRecordFile);
    ASSERT_NE(saved.find("until: \"" + FormatUtcTime(now + 3600) + "\""), std::string::npos) << saved;

    const std::map<std::string, int> silenced{{"upgrading", 1}, {"ended", 0}, {"soon", 1}, {"racked", 1}, {"loud", 0}};
    for (int run = 0; run < 2; ++run) {
        test::ChildProcess console(consoleBinary, {}, test::IsolatedEnvironment(home.path()), home.file("stderr.txt"));
        EXPECT_EQ(silencedPeers(console), silenced) << "run " << run;
        console.signal(SIGTERM);
        EXPECT_EQ(console.waitFor(5s), 0) << "run " << run;
        // The console wrote nothing: what it read is what the next one reads.
        EXPECT_EQ(test::ReadTextFile(PeerRecordFile), saved);
    }
    // A third start once "soon" has ended: dropped at load like "ended", the others still hold.
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::seconds(now + 9)));
    test::ChildProcess console(consoleBinary, {}, test::IsolatedEnvironment(home.path()), home.file("stderr.txt"));
    std::map<std::string, int> later = silenced;
    later["soon"] = 0;
    EXPECT_EQ(silencedPeers(console), later);
    console.signal(SIGTERM);
    EXPECT_EQ(console.waitFor(5s), 0);
    // Ended silences go from the file with the next save of this process's registry.
    ASSERT_TRUE(LoadNodeManagement());
    ASSERT_TRUE(SetCloseToTray(false));
    const std::string rewritten = test::ReadTextFile(PeerRecordFile);
    EXPECT_EQ(rewritten.find("note: \"ended\""), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find(FormatUtcTime(now + 8)), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("note: \"升级中\""), std::string::npos) << rewritten;
}

}  // namespace
}  // namespace stakeboard
