// `stakeboard --import` and `--export` as a script runs them: one line per row, the console's own file, and a
// refusal while a console holds that file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

// Runs the built console binary as a child process with import and export arguments, then checks
// its exit status, its printed text and the files it leaves. Each test works in a temporary home
// of its own, which run() and the path helpers share, so nothing passes from one test to the next.
// One test also keeps a console running to see an import refused, then ends it and sees the same
// import accepted.
const std::string consoleBinary = STAKEBOARD_BINARY;

class FileCommandsTest : public ::testing::Test {
protected:
    std::string storage() const { return home.file(".config/network.vorn.stakeboard"); }
    std::string config() const { return storage() + "/configure.yaml"; }

    // Runs the console with `args` to its end; its status, standard output in `out`, standard error in `err`.
    int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
        // The output files are read only after waitFor returns, so the text of a command that has
        // ended is complete.
        test::ChildProcess command(consoleBinary, args, test::IsolatedEnvironment(home.path()), home.file("err.txt"),
                                   home.file("out.txt"));
        const std::optional<int> status = command.waitFor(20s);
        out = test::ReadTextFile(home.file("out.txt"));
        err = test::ReadTextFile(home.file("err.txt"));
        // A command without a status after 20 seconds gives -100, which matches none of the
        // statuses 0, 1 and 2 the tests expect.
        return status.value_or(-100);
    }

    test::TempDir home;
};

const std::string Table =
    "name,group,endpoint,rpc_user,rpc_password\n"
    "甲,主网,10.0.0.1:28011,u,p\n"
    "乙,,10.0.0.01:28011,u,p\n"
    "丙,,10.0.0.3,u,p\n";

TEST_F(FileCommandsTest, ImportPrintsALinePerRowAndDryRunWritesNothing) {
    test::WriteTextFile(home.file("fleet.csv"), Table);
    std::string out;
    std::string err;
    ASSERT_EQ(run({"--import", home.file("fleet.csv"), "--dry-run"}, out, err), 0) << err;
    EXPECT_EQ(out,
              "第2行：新增 “甲” 10.0.0.1:28011\n"
              "第3行：拒绝 “乙” 10.0.0.01:28011：节点已存在\n"
              "第4行：拒绝 “丙” 10.0.0.3：端口：端口格式错误\n"
              "试运行，未写入：新增 1，更新 0，跳过 0，拒绝 2\n");
    EXPECT_FALSE(std::filesystem::exists(config()));

    ASSERT_EQ(run({"--import", home.file("fleet.csv"), "--group", "备用"}, out, err), 0) << err;
    // The row for 甲 also contains 新增, so the search runs from the end to reach the summary line.
    EXPECT_EQ(out.substr(out.rfind("新增")), "新增 1，更新 0，跳过 0，拒绝 2\n");
    const std::string saved = test::ReadTextFile(config());
    // The group given on the command line wins over the 主网 written in the row.
    EXPECT_NE(saved.find("group: \"备用\"\n    name: \"甲\""), std::string::npos) << saved;
    EXPECT_EQ(run({"--import", home.file("fleet.csv"), "--update-duplicates"}, out, err), 0) << err;
    EXPECT_NE(out.find("第2行：重复，更新 “甲” 10.0.0.1:28011（已有节点“甲”）"), std::string::npos) << out;

    // Status 1 means the import itself failed, here on an absent file; status 2 means the
    // arguments are unusable.
    EXPECT_EQ(run({"--import", home.file("missing.csv")}, out, err), 1);
    EXPECT_NE(err.find("missing.csv"), std::string::npos) << err;
    EXPECT_EQ(run({"--import", home.file("fleet.csv"), "--with-passwords"}, out, err), 2);
    EXPECT_EQ(run({"--import"}, out, err), 2);
}

// The console holds its configuration directory's lock while it runs: an import is refused (a dry run is not),
// and goes through once the console has ended.
TEST_F(FileCommandsTest, ImportIsRefusedWhileAConsoleRunsOnTheSameFile) {
    test::WriteTextFile(home.file("fleet.csv"), Table);
    test::ChildProcess console(consoleBinary, {}, test::IsolatedEnvironment(home.path()), home.file("console.txt"));
    ASSERT_TRUE(console.started());
    bool up = false;
    // Tries for about 20 seconds at 50 ms a turn.
    for (int i = 0; i < 400 && !up; ++i) {
        httplib::Client client("127.0.0.1", 6061);
        client.set_connection_timeout(1);
        auto res = client.Get("/vars", {{"Host", "127.0.0.1:6061"}});
        up = res && res->status == 200 && res->body.find("\"groups\":1,") != std::string::npos;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(up) << test::ReadTextFile(home.file("console.txt"));

    std::string out;
    std::string err;
    EXPECT_EQ(run({"--import", home.file("fleet.csv")}, out, err), 1);
    EXPECT_NE(err.find("正被另一个控制台使用，请先关闭控制台再导入"), std::string::npos) << err;
    // A refusal leaves standard output empty, so a script reading it sees no rows.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(std::filesystem::exists(config()));
    EXPECT_EQ(run({"--import", home.file("fleet.csv"), "--dry-run"}, out, err), 0) << err;

    console.signal(SIGTERM);
    // An empty result from waitFor is unequal to 0, so a console that outlives the 5 seconds fails
    // here too.
    ASSERT_EQ(console.waitFor(5s), 0);
    EXPECT_EQ(run({"--import", home.file("fleet.csv")}, out, err), 0) << err;
    EXPECT_TRUE(std::filesystem::exists(config()));
}

TEST_F(FileCommandsTest, ExportWritesEveryNodeAndPasswordsOnlyWhenAskedInAnOwnerOnlyFile) {
    test::WriteTextFile(home.file("fleet.csv"), Table);
    std::string out;
    std::string err;
    ASSERT_EQ(run({"--import", home.file("fleet.csv")}, out, err), 0) << err;
    ASSERT_EQ(run({"--export", home.file("out.csv")}, out, err), 0) << err;
    EXPECT_EQ(out, "已导出 1 个节点（不含密码）\n");
    // The row was imported with password p, yet its column is left empty.
    EXPECT_EQ(test::ReadTextFile(home.file("out.csv")),
              "name,group,endpoint,rpc_user,rpc_password\n甲,主网,10.0.0.1:28011,u,\n");
    ASSERT_EQ(run({"--export", home.file("out.yaml"), "--with-passwords"}, out, err), 0) << err;
    EXPECT_EQ(out, "已导出 1 个节点（含密码，文件权限 0600）\n");
    struct stat status {};
    ASSERT_EQ(::stat(home.file("out.yaml").c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(test::ReadTextFile(home.file("out.yaml")).find("rpcpwd: \"p\""), std::string::npos);
}

}  // namespace
}  // namespace stakeboard
