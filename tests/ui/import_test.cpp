// Import with the add form's own checks: a CSV table of every kind of row judged as the preview shows it and
// the file afterwards; the import and export dialogs on the node page, cancelled and confirmed.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/peer_import.h"
#include "core/registry.h"
#include "peer_page_fixture.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/dialogs/import_dialog.h"
#include "ui/helpers/peer_form_check.h"

namespace stakeboard::ui {
namespace {

// "line verdict" per row: N new, D duplicate, R:reason.
std::vector<std::string> verdicts(const std::vector<JudgedRow>& rows) {
    // The result has one entry per row in the order given, so a test can compare the whole list at
    // once and see a missing, extra or reordered row.
    std::vector<std::string> out;
    for (const JudgedRow& row : rows) {
        const std::string line = std::to_string(row.row.line) + " ";
        switch (row.verdict) {
        case ImportVerdict::New:
            out.push_back(line + "N");
            break;
        case ImportVerdict::Duplicate:
            // The name is that of the peer already registered, not the one in the file: row 4 is
            // called "写法不同" but gives "4 D 已有".
            out.push_back(line + "D " + row.existingName);
            break;
        case ImportVerdict::Refused:
            out.push_back(line + "R " + row.reason.message);
            break;
        }
    }
    return out;
}

class ImportTest : public test::PeerPageTest {
protected:
    void SetUp() override {
        test::PeerPageTest::SetUp();
        addPeer("已有", "10.0.0.1:28011");
        std::lock_guard lock(registryLock);
        // Saved here so that the file already lists the peer before a test counts saves or
        // compares the file's text.
        ASSERT_TRUE(nodeManagement.Save());
    }

    // Returns the file from "peer_list:" to its end, which leaves out the groups written ahead of
    // it. If the key is missing, find gives npos and substr throws std::out_of_range, so the test
    // fails instead of comparing an empty text.
    std::string peersInFile() const {
        const std::string text = test::ReadTextFile(configFile());
        return text.substr(text.find("peer_list:"));
    }
};

TEST_F(ImportTest, ACsvTableIsJudgedAsTheAddFormWouldAndImportedInOneSave) {
    // The byte order mark sits before the header and must not become part of the first column's
    // name. The numbers beside the rows are the line numbers expected in the verdicts.
    const std::string csv =
        "\xEF\xBB\xBF"
        "name,group,endpoint,rpc_user,rpc_password\n"
        "新甲,新分组,10.0.0.2:28011,u,p\n"             // 2: new, into a group that does not exist
        "\"带, 逗号\",,10.0.0.3:28011,u,\"p\"\"q\"\n"  // 3: quoted fields
        "写法不同,,010.000.000.001:28011,u,p\n"        // 4: a duplicate written differently
        "坏地址,,10.0.0.4:28011/rpc,u,p\n"             // 5: the port's validator
        "坏IP,,10.0.0:28011,u,p\n"                     // 6: the IP validator
        "控制\x01符,,10.0.0.5:28011,u,p\n"             // 7: a control character in the name
        "空密码,,10.0.0.6:28011,u,\n"                  // 8: an empty password
        "-开头,,10.0.0.7:28011,u,p\n"                  // 9: the name's first character
        "已有,,10.0.0.8:28011,u,p\n"                   // 10: a name the registry holds
        "乙,,10.0.0.9:28011,u\tx,p\n"                  // 11: a tab in the user (comma table)
        "丙,,10.0.0.10:0,u,p\n"                        // 12: port 0
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一,,10.0.0.11:28011,u,p\n";  // 13: 31 characters
    // Reading only splits the table into rows. Rows with bad values still come through, which is
    // why all twelve can be judged below.
    Result<std::vector<ImportRow>> rows = ReadCsvImport(csv);
    ASSERT_TRUE(rows) << rows.error().message;
    const std::vector<std::string> expected = {
        "2 N",
        "3 N",
        "4 D 已有",
        "5 R 端口：端口格式错误",
        "6 R IP地址：ip格式不对",
        "7 R 名称：不能包含控制字符",
        "8 R RPC密码：不能为空",
        "9 R 名称：以字母、数字或中文开头",
        "10 R 节点名称已存在",
        "11 R RPC账号：不能包含控制字符",
        "12 R 端口：端口格式错误",
        "13 R 名称：不超过30个字符",
    };
    EXPECT_EQ(verdicts(JudgeImport(*rows, {}, PeerFormRefusal)), expected);

    const uint64_t saves = CommittedSaves();
    // Takes the rows and the form's check again, not the verdicts from above. Only rows 2 and 3
    // are new, and both peers and the new group must arrive in a single save.
    Result<ImportOutcome> outcome = ApplyImport(*rows, {}, PeerFormRefusal);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(CommittedSaves(), saves + 1);
    // With the default options the duplicate in row 4 changes nothing: "已有" keeps its name, user
    // and password. Row 3 has no group and lands in "默认分组", and its password p"q is escaped in the
    // file.
    EXPECT_EQ(peersInFile(),
              "peer_list:\n"
              "  - group: \"默认分组\"\n    name: \"已有\"\n    endpoint: \"10.0.0.1:28011\"\n    rpcuser: \"user\"\n"
              "    rpcpwd: \"pwd\"\n"
              "  - group: \"新分组\"\n    name: \"新甲\"\n    endpoint: \"10.0.0.2:28011\"\n    rpcuser: \"u\"\n"
              "    rpcpwd: \"p\"\n"
              "  - group: \"默认分组\"\n    name: \"带, 逗号\"\n    endpoint: \"10.0.0.3:28011\"\n    rpcuser: \"u\"\n"
              "    rpcpwd: \"p\\\"q\"\n"
              "all_network:\n  l1:\n    endpoint: \"\"\n");
    // Searched in the whole file because the groups stand before "peer_list:". A group created by
    // an import is shown from the start.
    EXPECT_NE(test::ReadTextFile(configFile()).find("name: \"新分组\"\n    show: true"), std::string::npos);

    // A tab table reads the same; a table of 10 MiB and one byte and one with a stray byte are refused whole.
    Result<std::vector<ImportRow>> tabs =
        ReadCsvImport("name\tendpoint\trpc_user\trpc_password\n丁\t10.0.0.12:28011\tu\tp\n");
    ASSERT_TRUE(tabs);
    // This table has no group column at all, and its row is still accepted as new.
    EXPECT_EQ(verdicts(JudgeImport(*tabs, {}, PeerFormRefusal)), std::vector<std::string>{"2 N"});
    // A node over TLS as an export writes it: judged as the edit form shows it, "https://" and the host, then
    // the port.
    Result<std::vector<ImportRow>> tls = ReadCsvImport(
        "name,endpoint,rpc_user,rpc_password\n戊,https://node.example:28443,u,p\n己,https://10.0.0.13:0,u,p\n");
    ASSERT_TRUE(tls);
    EXPECT_EQ(verdicts(JudgeImport(*tls, {}, PeerFormRefusal)),
              (std::vector<std::string>{"2 N", "3 R 端口：端口格式错误"}));
    // The text has no usable header either, yet the error is about its size.
    EXPECT_EQ(ReadCsvImport(std::string(MaxImportBytes + 1, 'a')).error().message, "导入文件过大：超过 10 MiB");
    // The byte 0xFF never occurs in UTF-8. It stands at the start of the second line, and the
    // message names that line.
    EXPECT_EQ(ReadCsvImport("name,endpoint\n\xff,1.2.3.4:5\n").error().message, "导入文件第2行不是有效的 UTF-8 文本");
}

TEST_F(ImportTest, TheDialogPreviewsWritesNothingOnCancelAndSavesOnceOnConfirm) {
    const std::string file = dir_.file("fleet.csv");
    test::WriteTextFile(file,
                        "name,group,endpoint,rpc_user,rpc_password\n"
                        "新,远方,10.0.0.2:28011,u,p\n"
                        "改名,,10.0.0.01:28011,nu,np\n"
                        "坏,,nowhere,u,p\n");
    build();
    const std::string before = test::ReadTextFile(configFile());
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        listPage_->findChild<QPushButton*>(QStringLiteral("importPeers"))->click();
        QDialog* dialog = test::FindTopLevel<QDialog>(QStringLiteral("importDialog"));
        ASSERT_NE(dialog, nullptr);
        // Entering the path is enough to have the file previewed; no button is pressed. The rows
        // are then waited for, since they need not be there at once.
        dialog->findChild<QLineEdit*>(QString::fromLatin1(peerui::ImportPathEntry))
            ->setText(QString::fromStdString(file));
        dialog->findChild<QCheckBox*>(QString::fromLatin1(peerui::ImportUpdateDuplicates))->setChecked(true);
        auto* preview = dialog->findChild<QTableView*>(QString::fromLatin1(peerui::ImportPreviewTable));
        ASSERT_TRUE(test::WaitUntil([preview] { return preview->model()->rowCount() == 3; }));
        EXPECT_EQ(preview->model()->index(0, 4).data().toString(), QStringLiteral("新增"));
        EXPECT_EQ(preview->model()->index(1, 4).data().toString(), QStringLiteral("重复，将更新“已有”"));
        EXPECT_EQ(preview->model()->index(2, 4).data().toString(), QStringLiteral("拒绝：IP地址：ip格式不对"));
        // The accessible text puts the column's heading before the value, so a screen reader user
        // hears which column the cell belongs to.
        EXPECT_EQ(preview->model()->index(2, 3).data(Qt::AccessibleTextRole).toString(),
                  QStringLiteral("地址：nowhere"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QString::fromLatin1(peerui::ImportSummary))->text(),
                  QStringLiteral("新增 1 · 重复 1 · 拒绝 1"));
        const uint64_t saves = CommittedSaves();
        if (!confirm) {
            test::DialogButton(dialog, QStringLiteral("取消"))->click();
            // Pending saves are settled before the checks, so that a write wrongly started by the
            // cancel would be noticed.
            test::SettleSaves();
            EXPECT_EQ(CommittedSaves(), saves);
            EXPECT_EQ(test::ReadTextFile(configFile()), before);
            continue;
        }
        dialog->findChild<QPushButton*>(QString::fromLatin1(peerui::ImportConfirm))->click();
        test::SettleSaves();
        // The four counts add up to the three rows of the file. The refused row does not hold back
        // the other two.
        test::ExpectInformation(QStringLiteral("导入节点"), QStringLiteral("已导入：新增 1，更新 1，跳过 0，拒绝 1"));
        EXPECT_EQ(CommittedSaves(), saves + 1);
        // Two cards: the peer from the set-up, updated in place, and the new one.
        ASSERT_TRUE(
            test::WaitUntil([this] { return table_->cardCount() == 2 || listPage_->table()->cardCount() == 2; }));
        std::lock_guard lock(registryLock);
        EXPECT_EQ(nodeManagement.PeerMap.at("10.0.0.1:28011")->Name, "改名");
        EXPECT_FALSE(nodeManagement.PeerMap.at("10.0.0.2:28011")->Actived) << "switched off unless asked";
        // The new group is added at the end of the list.
        EXPECT_EQ(nodeManagement.PeerGroup.back()->Name, "远方");
    }
}

TEST_F(ImportTest, TheExportDialogSaysWhenTheFileHoldsPasswordsAndMakesItOwnerOnly) {
    build();
    // One flag drives the format, the file name and the password choice, so the passes cover YAML
    // with passwords and the other format without.
    for (const bool passwords : {false, true}) {
        SCOPED_TRACE(passwords ? "with passwords" : "without");
        const std::string file = dir_.file(passwords ? "with.yaml" : "without.csv");
        listPage_->findChild<QPushButton*>(QStringLiteral("exportPeers"))->click();
        QDialog* dialog = test::FindTopLevel<QDialog>(QStringLiteral("exportDialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QRadioButton*>(QString::fromLatin1(peerui::ExportYaml))->setChecked(passwords);
        dialog->findChild<QLineEdit*>(QString::fromLatin1(peerui::ExportPathEntry))
            ->setText(QString::fromStdString(file));
        dialog->findChild<QCheckBox*>(QString::fromLatin1(peerui::ExportPasswords))->setChecked(passwords);
        // The note on the file's permissions must be visible before the export is confirmed, and
        // only when passwords are included.
        EXPECT_EQ(dialog->findChild<QLabel*>(QString::fromLatin1(peerui::ExportModeNote))->isVisible(), passwords);
        dialog->findChild<QPushButton*>(QString::fromLatin1(peerui::ExportConfirm))->click();
        test::SettleSaves();
        const QString told =
            QStringLiteral("已导出 1 个节点到 %1。").arg(QString::fromStdString(file)) +
            (passwords ? QStringLiteral("文件含有密码，权限为 0600，只有您本人可以读写。") : QString());
        test::ExpectInformation(QStringLiteral("导出节点"), told);
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // The mask drops the file type bits from st_mode and keeps the permissions: owner only
        // with passwords, readable by others without.
        EXPECT_EQ(status.st_mode & 0777, passwords ? 0600u : 0644u);
        // "pwd" is the password of the peer from the set-up, so finding it must agree with the
        // choice made in the dialog.
        EXPECT_EQ(test::ReadTextFile(file).find("pwd") != std::string::npos, passwords);
    }
}

}  // namespace
}  // namespace stakeboard::ui
