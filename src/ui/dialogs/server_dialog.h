#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <stop_token>

#include "core/error.h"
#include "rpc/stats_client.h"
#include "ui/helpers/page_report.h"
#include "ui/widgets/form_dialog.h"

class QLineEdit;

namespace stakeboard::ui {

class Select;

// The statistics server's address. Saving first fetches the figures from the new address in the
// background (the dialog stays responsive, its save button disabled and a moving bar shown); only a server
// that answers is stored and saved. Dismissing the dialog meanwhile abandons the fetch and stores nothing.
class ServerDialog : public FormDialog {
    Q_OBJECT
public:
    // `saved` runs after the save, whether it failed or not, while `receiver` (the page) lives.
    ServerDialog(QWidget* window, QObject* receiver, std::function<void()> saved);
    ~ServerDialog() override;

    Select* serverChoice() const { return choice_; }
    QLineEdit* ipEntry() const { return ip_; }
    QLineEdit* portEntry() const { return port_; }

private:
    // Fills the address entries from the chosen server (the stored L1 address), or empties them.
    void fillFromChoice();
    void save();
    void finishTest(const QString& endpoint, const Result<rpc::L1BlockBaseInfo>& fetched);
    void store(const QString& endpoint);

    QPointer<QWidget> window_;
    PageReport saved_;
    Select* choice_;
    QLineEdit* ip_;
    QLineEdit* port_;
    std::stop_source fetchStop_;
};

// Opens the statistics server dialog over `window`.
ServerDialog* showEditServerDialog(QWidget* window, QObject* receiver, std::function<void()> saved);

}  // namespace stakeboard::ui
