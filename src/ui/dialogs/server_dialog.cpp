/*
 * Asks for the statistics server's address and tries it before keeping it. A confirmed form goes
 * from save() to a fetch on the background pool, back to finishTest() on the GUI thread and, when
 * the fetch succeeded, on to store(), which hands the address to SettingsModel. Incomplete
 * entries, a failed fetch and a store each close the dialog. Only store() leads to the page's
 * report, so the page hears nothing of an address that was refused.
 */
#include "ui/dialogs/server_dialog.h"

#include <QLineEdit>

#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/outside_text.h"
#include "ui/helpers/validators.h"
#include "ui/models/settings_model.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui {

namespace {

// The one server the dialog offers, first among its choices: the statistics server of the L1 chain.
constexpr int L1Choice = 0;

QString storedEndpoint() {
    return QString::fromStdString(SettingsModel().statisticsEndpoint());
}

}  // namespace

ServerDialog::ServerDialog(QWidget* window, QObject* receiver, std::function<void()> saved)
    : FormDialog(tr("配置服务器") + QString(26, QLatin1Char(' ')), tr("保存"), tr("取消"), window),
      window_(window),
      saved_{receiver, std::move(saved)},
      choice_(new Select(
          {tr("L1数据")}, [this](const QString&) { fillFromChoice(); }, this)),
      ip_(new QLineEdit(this)),
      port_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("serverDialog"));
    setMinimumWidth(420);
    // The callback given to Select uses ip_ and port_, which are initialised after choice_, so the
    // first selection waits for the constructor's body.
    choice_->setSelected(choice_->options().at(L1Choice));
    addRow(tr("服务器名称"), choice_);
    addRow(tr("IP地址"), ip_, InputValidateIP());
    addRow(tr("端口"), port_, InputValidatePort());
    // The form must stay open while the fetch runs; save(), finishTest() and store() close it
    // themselves with accept().
    setCloseOnConfirm(false);
    connect(this, &FormDialog::confirmed, this, &ServerDialog::save);
    // Leaving the dialog abandons a test fetch still under way; its result is never applied.
    connect(this, &FormDialog::dismissed, this, [this] { fetchStop_.request_stop(); });
}

ServerDialog::~ServerDialog() {
    fetchStop_.request_stop();
}

void ServerDialog::fillFromChoice() {
    ip_->clear();
    port_->clear();
    if (choice_->selectedIndex() != L1Choice) {
        return;
    }
    const QStringList pieces = storedEndpoint().split(QLatin1Char(':'));
    if (pieces.size() == 2) {
        ip_->setText(pieces[0]);
        port_->setText(pieces[1]);
    }
}

void ServerDialog::save() {
    if (ip_->text().isEmpty() || port_->text().isEmpty()) {
        // The form closes first, so the message opens over window_ and not over a dialog that is
        // going away.
        accept();
        ShowInformation(tr("错误"), tr("节点配置信息不完整！"), window_);
        return;
    }
    const QString endpoint = QStringLiteral("%1:%2").arg(ip_->text(), port_->text());
    if (choice_->selectedIndex() != L1Choice) {
        store(endpoint);
        return;
    }

    // The test fetch runs on the background pool; its result comes back here on the GUI thread, unless the
    // dialog has gone.
    setBusy(true, tr("正在连接服务器，请稍候…"));
    choice_->setEnabled(false);
    ip_->setReadOnly(true);
    port_->setReadOnly(true);
    RunThen(
        this,
        [target = endpoint.toStdString(), stop = fetchStop_.get_token()] { return rpc::GetBlockBase(target, stop); },
        [this, endpoint](const Result<rpc::L1BlockBaseInfo>& fetched) {
            // RunThen's own check covers a destroyed dialog; a dismissed one may still exist when
            // the result arrives, so the stop request is checked as well.
            if (!fetchStop_.stop_requested()) {
                finishTest(endpoint, fetched);
            }
        });
}

void ServerDialog::finishTest(const QString& endpoint, const Result<rpc::L1BlockBaseInfo>& fetched) {
    setBusy(false);
    if (!fetched) {
        accept();
        ShowInformation(tr("错误"), NodeText(fetched.error()), window_);
        return;
    }
    store(endpoint);
}

void ServerDialog::store(const QString& endpoint) {
    // The callback holds copies of the window pointer and the report instead of `this`, because
    // accept() below closes the dialog whether or not the save has ended.
    SettingsModel().setStatisticsEndpoint(endpoint.toStdString(),
                                          [window = window_, report = saved_](const Status& saved) {
                                              if (!saved) {
                                                  ShowInformation(tr("错误"), CoreText(saved.error()), window);
                                              }
                                              report();
                                          });
    accept();
}

ServerDialog* showEditServerDialog(QWidget* window, QObject* receiver, std::function<void()> saved) {
    auto* dialog = new ServerDialog(window, receiver, std::move(saved));
    dialog->open();
    return dialog;
}

}  // namespace stakeboard::ui
