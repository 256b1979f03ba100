#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "ui/models/role.h"

class QWidget;

// What the wallet panels offer, who may do it, and the rows it shows: the tables the panels are driven by.
// GUI thread only.
namespace stakeboard::ui::panels {

// The role of an address and the role of a node's code (decided by the models).
using ui::Role;
using ui::RoleFromCode;

// A set of roles.
class Roles {
public:
    constexpr Roles(std::initializer_list<Role> roles) {
        for (Role role : roles) {
            bits_ |= bit(role);
        }
    }
    // Every role, None among them.
    static constexpr Roles Any() { return Roles(AllBits); }

    constexpr bool contains(Role role) const { return (bits_ & bit(role)) != 0; }
    constexpr Roles except(Role role) const { return Roles(bits_ & ~bit(role)); }

private:
    static constexpr unsigned AllBits = 0x1f;
    static constexpr unsigned bit(Role role) { return 1u << static_cast<unsigned>(role); }
    constexpr explicit Roles(unsigned bits) : bits_(bits) {}

    unsigned bits_ = 0;
};

// Every operation of every wallet panel.
enum class Operation {
    WitnessDeposit,
    WitnessWithdraw,
    CommunityDeposit,
    CommunityWithdraw,
    CommunityReward,
    LightDeposit,
    LightWithdraw,
    LightVote,
    LightUnvote,
    LightReward,
    NamesList,
    NamesRegister,
    NamesCancel,
    NamesTransfer,
    MultSignCreate,
};

// The operation's name as the journal of wallet operations keeps it ("witness_deposit", "light_vote", …):
// the same in every language and every version.
const char* OperationName(Operation operation);

// What "votein" and "voteout" are about.
enum class VoteType : uint16_t {
    CommunityNode = 1,  // a community node's deposit
    Vote = 2,           // a light node's votes for a community node
    LightNode = 3,      // a light node's deposit
};

// The operation texts the staking panels share, in the window's language; each panel names its other
// operations in its table.
QString DepositText();
QString WithdrawText();
QString RewardText();

// `source`, a text marked with QT_TRANSLATE_NOOP in `context`, in the window's language.
QString Translated(const char* context, const QString& source);

// Who may do an operation. A role outside `mayChoose` cannot choose it: the select goes back to `fallback`
// and `choiceRefusal` is shown. A role that may choose it but is outside `mayConfirm` keeps the choice and
// is refused with `confirmRefusal` when it confirms.
struct RoleRule {
    Roles mayChoose = Roles::Any();
    Operation fallback{};
    QString choiceRefusal{};
    Roles mayConfirm = Roles::Any();
    QString confirmRefusal{};
};

// When a role check runs: on a choice of operation, or on a press of the confirm button.
enum class Moment { Choosing, Confirming };

// The verdict of a role check: empty when `role` may go on; else the refusal text and whether the choice
// itself is refused (the select goes back to the rule's fallback).
struct RoleRefusal {
    QString text;
    bool choiceRefused = false;
};
std::optional<RoleRefusal> CheckRole(const RoleRule& rule, Role role, Moment moment);

// One row of a panel's form: `label` beside `field`. A row whose label changes while the panel lives (the
// reward share) reads it from `liveLabel`, owned by the panel. `named` is the control the label names when
// the field is a container (PanelForm::addRow).
struct FormRow {
    QString label;
    QWidget* field = nullptr;
    const QString* liveLabel = nullptr;
    QWidget* named = nullptr;

    QString text() const { return liveLabel != nullptr ? *liveLabel : label; }
};

// One operation of a panel: its text in the select, who may do it, its rows, and `send`, the node call its
// confirmation makes (a callable of the panel's own signature).
template <typename Send>
struct OperationEntry {
    Operation operation;
    QString text;
    RoleRule rule;
    std::vector<FormRow> rows;
    Send send;
};

// A panel's operations in the order its select offers them. The select's options are the table's texts in
// this order, and a choice is found by its position, never by its text: the texts are translated.
template <typename Send>
class OperationTable {
public:
    using Entry = OperationEntry<Send>;

    explicit OperationTable(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    QStringList texts() const {
        QStringList list;
        for (const Entry& entry : entries_) {
            list << entry.text;
        }
        return list;
    }
    // The operation offered at `index`; null outside the table (-1: the select's placeholder).
    const Entry* entryAt(int index) const {
        return index >= 0 && static_cast<size_t>(index) < entries_.size() ? &entries_[static_cast<size_t>(index)]
                                                                          : nullptr;
    }
    // The position of `operation`, which the table must hold.
    int indexOf(Operation operation) const {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].operation == operation) {
                return static_cast<int>(i);
            }
        }
        return 0;
    }
    // `operation`, which the table must hold.
    const Entry& at(Operation operation) const {
        for (const Entry& entry : entries_) {
            if (entry.operation == operation) {
                return entry;
            }
        }
        return entries_.front();
    }

private:
    std::vector<Entry> entries_;
};

}  // namespace stakeboard::ui::panels
