#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "core/error.h"
#include "core/records.h"
#include "rpc/client.h"
#include "store/store_types.h"
#include "ui/helpers/background.h"
#include "ui/models/history_store.h"
#include "ui/models/registry_reads.h"
#include "ui/panels/operations.h"
#include "ui/widgets/card.h"

class QFormLayout;
class QLineEdit;
class QProgressBar;

namespace stakeboard::ui {
class PeerModel;
class Select;
}  // namespace stakeboard::ui

// The kit every wallet panel of the detail page is built on: labelled rows, the tip, the confirm button,
// and node calls that run off the GUI thread with their results applied on it.
namespace stakeboard::ui::panels {

// The fee every panel proposes, in coins.
inline constexpr double defaultGas = 0.1;
// defaultGas as the fee entries show it: "0.1".
QString DefaultGasText();

// Failure texts in a tip are cut to this many characters (and "...").
inline constexpr int TipLimit = 60;

// Shown under a failure when the request reached the node but its answer did not reach us.
QString UnknownOutcomeText();

// Tip colours: success green, failure red; the unknown-outcome line is orange.
QColor SuccessColour();
QColor FailureColour();

// What a finished operation tells the operator.
struct Outcome {
    bool success = false;
    QString text;          // as shown: failures already cut to TipLimit
    bool unknown = false;  // the node may have carried out the operation although it failed here

    static Outcome Success(const QString& text);
    // The error's text in the window's language (CoreText), cut; `unknown` from the error's kind.
    static Outcome Failure(const Error& error);
    // A failure the window itself found before anything was sent: `text`, cut.
    static Outcome Refusal(const QString& text);
    // A failed lookup: the text, cut, and never an unknown outcome (a lookup changes nothing on the node).
    static Outcome LookupFailure(const Error& error);
};

// What the journal of wallet operations keeps of one operation: its name (OperationName), from, to or payload,
// amount and fee in base units, frozen height. The peer's endpoint and name are filled in when it is sent.
// Never the wallet password: the type has no place for it.
using JournalEntry = store::OperationStart;

// The entry of `operation` with its fields; the peer's are filled in when it is sent.
JournalEntry MakeJournalEntry(const char* operation, std::string from, std::string to, std::string payload,
                              uint64_t amount, uint64_t fee, std::optional<uint64_t> frozenHeight = std::nullopt);

// The journal's outcome of a finished operation: the node's answer as the operator read it (`shown`), its
// error in full, or "outcome unknown" when the request went out and no reply came back.
template <typename T>
store::OperationOutcome JournalOutcome(const T& result, const Outcome& shown) {
    if (result) {
        return store::OperationOutcome::Succeeded(shown.text.toStdString());
    }
    if (result.error().outcomeUnknown) {
        return store::OperationOutcome::Unknown();
    }
    return store::OperationOutcome::Failed(result.error().message);
}

// The tip under a panel's form: empty at rest in the theme's shadow colour, green for a success, red for a
// failure, with the unknown-outcome line in orange beneath a failure whose outcome is unknown. Texts are
// shown as they are (no markup) and wrap.
class Tip : public QWidget {
    Q_OBJECT
public:
    explicit Tip(QWidget* parent = nullptr);

    QString text() const { return text_->text(); }
    QColor colour() const { return colour_; }
    bool showsUnknownOutcome() const { return !unknown_->isHidden(); }
    QLabel* unknownLine() const { return unknown_; }

    void showOutcome(const Outcome& outcome);
    // A failure found before anything was sent: red, cut to TipLimit.
    void showRefusal(const QString& text);
    void clear();

private:
    void set(const QString& text, const QColor& colour, bool unknown);

    QLabel* text_;
    QLabel* unknown_;
    QColor colour_;
};

// A form of labelled rows whose rows can be replaced while their widgets are kept: a panel that shows other
// rows for another operation hands the same entries to the new rows. Each row's control is named for a
// screen reader by the row's label.
class PanelForm : public QWidget {
    Q_OBJECT
public:
    explicit PanelForm(QWidget* parent = nullptr);

    // Appends a row: `label` beside `field`. `named` (the field itself when null) is the control a screen
    // reader names by the label and the label's buddy; a row holding two controls names the second itself.
    void addRow(const QString& label, QWidget* field, QWidget* named = nullptr);
    // Takes `fields` into the form's keeping, hidden until a row shows them: a panel hands its reusable
    // fields over as soon as it makes them, so none shows outside a row.
    void keep(std::initializer_list<QWidget*> fields);
    // Changes the label of the row holding `field` (and the name of its control).
    void setRowLabel(QWidget* field, const QString& label);
    // The control the keyboard reaches after the last row (the panel's confirm button).
    void setTabTail(QWidget* tail);
    // Puts the rows' controls in the keyboard's order, row by row, before the tail. Rows do it themselves;
    // a field that grows controls later (a new participant row) asks again.
    void refreshTabOrder();
    // Removes every row; the fields stay alive (hidden, owned by this form) for later rows. A field that
    // had the keyboard focus gets it back when a later row takes it again.
    void clear();

    int rowCount() const;
    QStringList labels() const;
    QWidget* fieldAt(int row) const;

private:
    QFormLayout* layout_;
    QPointer<QWidget> focusBeforeClear_;
    QPointer<QWidget> tabTail_;
};

// The node calls of one panel or dialog, tied to its tip, confirm button and busy sign. Calls run on the
// background pool with connection values read from the peer at the moment of the call; their results are
// applied on the GUI thread.
//
// - A lookup (query) belongs to the rows of the current generation: starting a new generation (another
//   operation chosen) or destroying the owner drops its result, and a lookup not started yet is skipped.
// - A wallet operation (transact) is first queued for the journal (ui/models/history_store.h); its
//   background task waits for the row to be written before the request leaves, and its outcome is queued
//   when the result is applied. It also clears the tip, disables the confirm button and the registered operation
//   select and shows the busy sign until it returns, so it is sent once however often the button is pressed.
//   Its result is never dropped: if the owner is gone by then, an information dialog over the window shows
//   it ("提示" for a success, "错误" for a failure, with the unknown-outcome line where it applies).
// - The confirm button is also disabled while a lookup of the current rows is still out.
// GUI thread only. Destroyed with its parent (the panel or dialog).
class OperationCalls : public QObject {
    Q_OBJECT
public:
    OperationCalls(QWidget* window, std::shared_ptr<Peer> peer, Tip* tip, QPushButton* confirm, QProgressBar* busy,
                   QObject* parent);
    ~OperationCalls() override;

    QWidget* mainWindow() const { return window_; }
    const std::shared_ptr<Peer>& peer() const { return peer_; }
    bool transactionRunning() const { return transacting_; }

    // The password entry emptied after every success.
    void setPasswordEntry(QLineEdit* entry);
    // The operation select, locked while a wallet operation is out.
    void setOperationSelect(QWidget* select);

    // The rows are about to be replaced: lookups still out for the old ones are dropped.
    void newGeneration();

    // Reads `read` of the peer under the registry lock (ReadPeer).
    template <typename Read>
    auto readPeer(Read read) const {
        return ReadPeer(*peer_, std::move(read));
    }
    // A connection record made from the peer's current endpoint and credentials.
    rpc::peerHTTPPolling client() const;

    // A lookup for the current rows: `call` runs in the background, `apply` gets its result on the GUI
    // thread unless the rows or the owner have gone since.
    template <typename T>
    void query(std::function<T(const rpc::peerHTTPPolling&)> call, std::function<void(T)> apply);

    // A wallet operation, journalled as `entry`: `call` runs in the background once the journal's row is
    // written; `describe` turns its result into what the operator reads (on the GUI thread, without touching
    // the owner) and the journal takes the outcome; then, while the owner lives, the tip shows it, the
    // password is emptied after a success, and `after` runs.
    template <typename T>
    void transact(JournalEntry entry, std::function<T(const rpc::peerHTTPPolling&)> call,
                  std::function<Outcome(const T&)> describe, std::function<void(const Outcome&)> after = {});

signals:
    // A wallet operation started (true) or ended (false); the page locks its address select meanwhile.
    void transactionStateChanged(bool running);

private:
    void beginQuery();
    bool endQuery(unsigned generation);
    void beginTransaction();
    // Queues `entry` for the journal, named by the peer as it is now. GUI thread; no disk.
    std::optional<store::OperationTicket> beginJournal(JournalEntry entry) const;
    void finishTransaction(const Outcome& outcome, const std::function<void(const Outcome&)>& after);
    void updateBusy();
    static void showOrphanedOutcome(const Outcome& outcome, QWidget* window);

    QPointer<QWidget> window_;
    std::shared_ptr<Peer> peer_;
    QPointer<Tip> tip_;
    QPointer<QPushButton> confirm_;
    QPointer<QProgressBar> busy_;
    QPointer<QLineEdit> password_;
    QPointer<QWidget> operationSelect_;
    unsigned generation_ = 0;
    int lookups_ = 0;  // lookups of the current generation still out
    bool transacting_ = false;
    // Where the keyboard focus went when the confirm button that had it was disabled; it goes back to the
    // button afterwards unless the operator has moved it meanwhile.
    bool confirmHadFocus_ = false;
    QPointer<QWidget> focusWhileOut_;
    std::stop_source generationStop_;
};

// A moving bar shown while a node call is out (hidden at first).
QProgressBar* MakeBusyBar(QWidget* parent);

// One wallet panel: a card holding the form, the tip, the busy sign and the confirm button, for one peer,
// with its node calls (OperationCalls) tied to them.
class OperationPanel : public Card {
    Q_OBJECT
public:
    OperationPanel(QWidget* window, PeerModel* model, const QString& confirmText, const QString& confirmIcon,
                   QWidget* parent = nullptr);

    QWidget* mainWindow() const { return calls_->mainWindow(); }
    const std::shared_ptr<Peer>& peer() const { return calls_->peer(); }
    OperationCalls* calls() const { return calls_; }
    PanelForm* form() const { return form_; }
    Tip* tip() const { return tip_; }
    QPushButton* confirmButton() const { return confirm_; }
    QProgressBar* busyBar() const { return busy_; }
    bool transactionRunning() const { return calls_->transactionRunning(); }

    void setPasswordEntry(QLineEdit* entry) { calls_->setPasswordEntry(entry); }
    void setOperationSelect(QWidget* select) { calls_->setOperationSelect(select); }
    void newGeneration() { calls_->newGeneration(); }

    // A figure the node sets (a deposit threshold, base units) that `label` shows and a deposit sends back
    // as shown. While it is followed, followPeer re-reads it with `read` (under the registry lock) and the
    // label follows; stopFollowing leaves the label to the panel's other texts.
    using ThresholdReader = uint64_t (*)(const Peer&);
    void followThreshold(QLabel* label, ThresholdReader read);
    void stopFollowing();
    bool followsThreshold() const { return !thresholdLabel_.isNull(); }
    // What a deposit sends: the figure the label shows now while it is followed; else the peer's figure of
    // the last reader followed, read now (0 when none was).
    uint64_t shownThreshold() const;
    // Brings the followed figure up to the peer's: the refresh loop calls it on every tick while the detail
    // page is shown. GUI thread.
    void followPeer();

    template <typename Read>
    auto readPeer(Read read) const {
        return calls_->readPeer(std::move(read));
    }
    rpc::peerHTTPPolling client() const { return calls_->client(); }

    // The peer's chosen (default) address as it is now; empty when the peer has none. Every read of the
    // chosen address and of its role by a panel goes through here. Takes the registry lock briefly.
    std::optional<AddressInfo> chosenAddress() const;
    // The chosen address's address ("" when there is none).
    std::string chosenAddressText() const;
    // The chosen address's role (None when there is none).
    Role role() const;

    // The role check of every panel, at `moment`, of the operation `entry` of `table` for `role`: true when
    // the role may go on. A refused choice puts `select` back to the rule's fallback (silently while
    // choosing; as a new choice, whose rows and lookups follow, when confirming) and then shows the refusal
    // in "提示" over the window; a confirmation refused for its role alone keeps the choice.
    template <typename Send>
    bool roleAllows(const OperationTable<Send>& table, const OperationEntry<Send>& entry, Role role, Moment moment,
                    Select* select) {
        return roleAllows(entry.rule, role, moment, select, table.at(entry.rule.fallback).text);
    }

    // Empties the form and gives it `rows`, or, with none (a choice outside the table), one empty row.
    void showRows(const std::vector<FormRow>* rows);

    template <typename T>
    void query(std::function<T(const rpc::peerHTTPPolling&)> call, std::function<void(T)> apply) {
        calls_->query<T>(std::move(call), std::move(apply));
    }
    template <typename T>
    void transact(JournalEntry entry, std::function<T(const rpc::peerHTTPPolling&)> call,
                  std::function<Outcome(const T&)> describe, std::function<void(const Outcome&)> after = {}) {
        calls_->transact<T>(std::move(entry), std::move(call), std::move(describe), std::move(after));
    }

signals:
    // A wallet operation started (true) or ended (false); the page locks its address select meanwhile.
    void transactionStateChanged(bool running);

private:
    bool roleAllows(const RoleRule& rule, Role role, Moment moment, Select* select, const QString& fallbackText);

    PanelForm* form_;
    Tip* tip_;
    QPushButton* confirm_;
    QProgressBar* busy_;
    OperationCalls* calls_;
    QPointer<PeerModel> model_;        // the visit's peer model: the owner of the chosen address
    QPointer<QLabel> thresholdLabel_;  // null while nothing is followed
    ThresholdReader thresholdRead_ = nullptr;
    uint64_t shownThreshold_ = 0;
};

template <typename T>
void OperationCalls::query(std::function<T(const rpc::peerHTTPPolling&)> call, std::function<void(T)> apply) {
    beginQuery();
    const unsigned generation = generation_;
    RunThen(
        this,
        [call = std::move(call), node = client(), stop = generationStop_.get_token()]() -> std::optional<T> {
            if (stop.stop_requested()) {
                return std::nullopt;  // the rows it was for are gone: not worth a node call
            }
            return call(node);
        },
        [this, generation, apply = std::move(apply)](std::optional<T> result) {
            if (endQuery(generation) && result) {
                apply(std::move(*result));
            }
        });
}

template <typename T>
void OperationCalls::transact(JournalEntry entry, std::function<T(const rpc::peerHTTPPolling&)> call,
                              std::function<Outcome(const T&)> describe, std::function<void(const Outcome&)> after) {
    beginTransaction();
    const auto ticket = std::make_shared<const std::optional<store::OperationTicket>>(beginJournal(std::move(entry)));
    QPointer<OperationCalls> owner(this);
    QPointer<QWidget> window = window_;
    // The application takes the result, so that it is shown even when the owner has gone meanwhile.
    RunThen(
        QCoreApplication::instance(),
        [call = std::move(call), node = client(), ticket] {
            AwaitJournalRow(*ticket);  // the journal has it before the node does
            return call(node);
        },
        [owner, window, ticket, describe = std::move(describe), after = std::move(after)](T result) {
            const Outcome outcome = describe(result);
            FinishJournal(*ticket, JournalOutcome(result, outcome));
            if (owner) {
                owner->finishTransaction(outcome, after);
            } else {
                showOrphanedOutcome(outcome, window);
            }
        });
}

}  // namespace stakeboard::ui::panels
