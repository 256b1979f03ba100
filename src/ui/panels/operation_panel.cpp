#include "ui/panels/operation_panel.h"

#include "ui/models/peer_model.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/utils/amount.h"
#include "core/utils/text.h"
#include "ui/custom_theme.h"
#include "ui/helpers/core_text.h"
#include "ui/panels/panel_parts.h"
#include "ui/widgets/button.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

QString DefaultGasText() {
    return QString::fromStdString(utils::FormatFloat(defaultGas));
}

QString UnknownOutcomeText() {
    return OperationPanel::tr("请求已发出但未收到回复，操作可能已经执行：请先核对余额，再决定是否重试");
}

QColor SuccessColour() {
    return {139, 195, 74, 255};
}

QColor FailureColour() {
    return {244, 67, 54, 255};
}

Outcome Outcome::Success(const QString& text) {
    return Outcome{true, text, false};
}

namespace {

// `text` cut to TipLimit characters.
QString cutForTip(const QString& text) {
    return QString::fromStdString(utils::TruncateRightString(text.toStdString(), TipLimit));
}

}  // namespace

Outcome Outcome::Failure(const Error& error) {
    return Outcome{false, cutForTip(CoreText(error)), error.outcomeUnknown};
}

Outcome Outcome::Refusal(const QString& text) {
    return Outcome{false, cutForTip(text), false};
}

Outcome Outcome::LookupFailure(const Error& error) {
    Error lookup = error;
    lookup.outcomeUnknown = false;
    return Failure(lookup);
}

namespace {

// The plain format matters because these labels show error messages: QLabel's default would
// interpret a text that looks like markup.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

Tip::Tip(QWidget* parent) : QWidget(parent), text_(plainLabel(this)), unknown_(plainLabel(this)) {
    setObjectName(QStringLiteral("tip"));
    text_->setObjectName(QStringLiteral("tipText"));
    unknown_->setObjectName(QStringLiteral("unknownOutcome"));
    unknown_->setText(UnknownOutcomeText());
    setTextColour(unknown_, CustomTheme::Color(QStringLiteral("warning")));
    unknown_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(text_);
    layout->addWidget(unknown_);
    set(QString(), CustomTheme::Color(QStringLiteral("shadow")), false);
}

void Tip::showOutcome(const Outcome& outcome) {
    set(outcome.text, outcome.success ? SuccessColour() : FailureColour(), !outcome.success && outcome.unknown);
}

void Tip::showRefusal(const QString& text) {
    showOutcome(Outcome::Refusal(text));
}

void Tip::clear() {
    set(QString(), CustomTheme::Color(QStringLiteral("shadow")), false);
}

// Each change of the tip ends here, so text, colour and the unknown-outcome line change together.
// An empty text hides its label, which then takes no room in the layout.
void Tip::set(const QString& text, const QColor& colour, bool unknown) {
    colour_ = colour;
    text_->setText(text);
    text_->setVisible(!text.isEmpty());
    setTextColour(text_, colour);
    unknown_->setVisible(unknown);
}

PanelForm::PanelForm(QWidget* parent) : QWidget(parent), layout_(new QFormLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void PanelForm::addRow(const QString& label, QWidget* field, QWidget* named) {
    auto* caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    QWidget* control = named != nullptr ? named : field;
    caption->setBuddy(control);
    control->setAccessibleName(label);
    field->setParent(this);
    layout_->addRow(caption, field);
    // keep and clear hide fields explicitly, and such a widget stays hidden when it joins a
    // layout, so the row has to show it.
    field->show();
    if (focusBeforeClear_ && (focusBeforeClear_ == field || field->isAncestorOf(focusBeforeClear_))) {
        focusBeforeClear_->setFocus();
        focusBeforeClear_ = nullptr;
    }
    refreshTabOrder();
}

void PanelForm::setTabTail(QWidget* tail) {
    tabTail_ = tail;
    refreshTabOrder();
}

void PanelForm::refreshTabOrder() {
    // Widgets join the keyboard's order as they are made; panels make their buttons before their fields.
    QWidget* previous = nullptr;
    // Links a control to the one before it; the first call has no predecessor and only records
    // itself. A select, an entry and the confirm button as tail give two links: select to entry,
    // entry to button.
    const auto chain = [&previous](QWidget* next) {
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, next);
        }
        previous = next;
    };
    for (int row = 0; row < layout_->rowCount(); ++row) {
        QWidget* field = fieldAt(row);
        if (field == nullptr) {
            continue;
        }
        if (field->focusPolicy() & Qt::TabFocus) {
            chain(field);
        }
        // Inside a container, the controls themselves, not the parts a control is made of (a combo box's
        // line edit and popup).
        for (QWidget* inner : field->findChildren<QWidget*>()) {
            bool partOfControl = false;
            // Walks from the inner widget up to, but not including, the field. A focusable widget
            // on the way means the inner one is only a part: the line edit of a combo box in a
            // container meets the combo box and is passed over.
            for (QWidget* up = inner->parentWidget(); up != nullptr && up != field; up = up->parentWidget()) {
                partOfControl = partOfControl || (up->focusPolicy() & Qt::TabFocus);
            }
            if ((inner->focusPolicy() & Qt::TabFocus) && !partOfControl && !inner->isWindow() &&
                !(field->focusPolicy() & Qt::TabFocus)) {
                chain(inner);
            }
        }
    }
    if (tabTail_) {
        chain(tabTail_);
    }
}

void PanelForm::keep(std::initializer_list<QWidget*> fields) {
    for (QWidget* field : fields) {
        field->setParent(this);
        field->hide();
    }
}

void PanelForm::setRowLabel(QWidget* field, const QString& label) {
    auto* caption = qobject_cast<QLabel*>(layout_->labelForField(field));
    if (caption == nullptr) {
        return;
    }
    caption->setText(label);
    if (QWidget* control = caption->buddy()) {
        control->setAccessibleName(label);
    }
}

void PanelForm::clear() {
    // Read before any field is hidden, since hiding the focused widget makes Qt move the focus.
    // Focus outside the form is not remembered, so rebuilding the rows does not take it from
    // another control.
    QWidget* focused = QApplication::focusWidget();
    focusBeforeClear_ = focused != nullptr && isAncestorOf(focused) ? focused : nullptr;
    while (layout_->rowCount() > 0) {
        // takeRow detaches a row without deleting its widgets, where removeRow would destroy the
        // reusable fields. The layout items now belong to this loop: the caption is deleted along
        // with its item, the field is only hidden.
        const QFormLayout::TakeRowResult row = layout_->takeRow(0);
        if (row.labelItem != nullptr) {
            delete row.labelItem->widget();
            delete row.labelItem;
        }
        if (row.fieldItem != nullptr) {
            if (QWidget* field = row.fieldItem->widget()) {
                field->hide();
            }
            delete row.fieldItem;
        }
    }
}

int PanelForm::rowCount() const {
    return layout_->rowCount();
}

QStringList PanelForm::labels() const {
    QStringList texts;
    for (int row = 0; row < layout_->rowCount(); ++row) {
        QLayoutItem* item = layout_->itemAt(row, QFormLayout::LabelRole);
        auto* caption = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        texts << (caption != nullptr ? caption->text() : QString());
    }
    return texts;
}

QWidget* PanelForm::fieldAt(int row) const {
    QLayoutItem* item = layout_->itemAt(row, QFormLayout::FieldRole);
    return item != nullptr ? item->widget() : nullptr;
}

QProgressBar* MakeBusyBar(QWidget* parent) {
    auto* busy = new QProgressBar(parent);
    busy->setObjectName(QStringLiteral("busy"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedHeight(6);
    busy->setAccessibleName(OperationPanel::tr("正在等待节点回复"));
    busy->hide();
    return busy;
}

OperationCalls::OperationCalls(QWidget* window, std::shared_ptr<Peer> peer, Tip* tip, QPushButton* confirm,
                               QProgressBar* busy, QObject* parent)
    : QObject(parent), window_(window), peer_(std::move(peer)), tip_(tip), confirm_(confirm), busy_(busy) {}

// Lookups that have not begun see the stop request through their token and skip the node call; one
// already inside its call is not interrupted by it.
OperationCalls::~OperationCalls() {
    generationStop_.request_stop();
}

void OperationCalls::setPasswordEntry(QLineEdit* entry) {
    password_ = entry;
}

void OperationCalls::setOperationSelect(QWidget* select) {
    operationSelect_ = select;
}

rpc::peerHTTPPolling OperationCalls::client() const {
    return PeerClient(*peer_);
}

// With generation 3 and two lookups out, this moves to 4 and sets the count to 0. When the two old
// results arrive, endQuery(3) sees the mismatch and leaves the count alone; otherwise it would
// fall to -2. A running transaction is not affected.
void OperationCalls::newGeneration() {
    ++generation_;
    generationStop_.request_stop();
    // A stop request cannot be withdrawn, so without a fresh source the lookups of the new
    // generation would be skipped at once.
    generationStop_ = std::stop_source();
    lookups_ = 0;
    updateBusy();
}

void OperationCalls::beginQuery() {
    ++lookups_;
    updateBusy();
}

bool OperationCalls::endQuery(unsigned generation) {
    if (generation != generation_) {
        return false;
    }
    --lookups_;
    updateBusy();
    return true;
}

void OperationCalls::beginTransaction() {
    // The tip of an earlier operation would read as this one's while it is out.
    if (tip_) {
        tip_->clear();
    }
    // Must be read before updateBusy, because disabling the button takes its focus away;
    // focusWhileOut_ must be read after it, to record where the focus went.
    confirmHadFocus_ = confirm_ && confirm_->hasFocus();
    transacting_ = true;
    updateBusy();
    focusWhileOut_ = QApplication::focusWidget();
    emit transactionStateChanged(true);
}

JournalEntry MakeJournalEntry(const char* operation, std::string from, std::string to, std::string payload,
                              uint64_t amount, uint64_t fee, std::optional<uint64_t> frozenHeight) {
    JournalEntry entry;
    entry.operation = operation;
    entry.from = std::move(from);
    entry.to = std::move(to);
    entry.payload = std::move(payload);
    entry.amount = amount;
    entry.fee = fee;
    entry.frozenHeight = frozenHeight;
    return entry;
}

std::optional<store::OperationTicket> OperationCalls::beginJournal(JournalEntry entry) const {
    const auto [endpoint, name] =
        readPeer([](const Peer& stored) { return std::make_pair(stored.Index, stored.Name); });
    entry.endpoint = endpoint;
    entry.name = name;
    return BeginJournal(std::move(entry));
}

void OperationCalls::finishTransaction(const Outcome& outcome, const std::function<void(const Outcome&)>& after) {
    if (tip_) {
        tip_->showOutcome(outcome);
    }
    if (outcome.success && password_) {
        password_->clear();
    }
    // `after` runs while transacting_ is still true, so a lookup it starts is already counted at
    // the next updateBusy and the confirm button is not enabled in between.
    if (after) {
        after(outcome);
    }
    transacting_ = false;
    updateBusy();
    if (confirmHadFocus_ && confirm_ && QApplication::focusWidget() == focusWhileOut_) {
        confirm_->setFocus();
    }
    emit transactionStateChanged(false);
}

// Derives the controls' state from transacting_ and lookups_, so it has to follow each change of
// either. With one lookup out and no transaction, the confirm button is disabled and the bar
// visible, but the select stays usable: the operator can still choose another operation.
void OperationCalls::updateBusy() {
    const bool busy = transacting_ || lookups_ > 0;
    if (confirm_) {
        confirm_->setEnabled(!busy);
    }
    if (busy_) {
        busy_->setVisible(busy);
    }
    if (operationSelect_) {
        operationSelect_->setEnabled(!transacting_);
    }
}

void OperationCalls::showOrphanedOutcome(const Outcome& outcome, QWidget* window) {
    QString message = outcome.text;
    if (!outcome.success && outcome.unknown) {
        message += QLatin1Char('\n') + UnknownOutcomeText();
    }
    ShowInformation(outcome.success ? tr("提示") : tr("错误"), message, window);
}

// Members are initialised in the order of their declaration, and calls_ is given tip_, confirm_
// and busy_, so these must stay declared before it.
OperationPanel::OperationPanel(QWidget* window, PeerModel* model, const QString& confirmText,
                               const QString& confirmIcon, QWidget* parent)
    : Card(QString(), QString(), new QWidget, parent),
      form_(new PanelForm(content())),
      tip_(new Tip(content())),
      confirm_(new Button(confirmText, confirmIcon, Importance::High, content())),
      busy_(MakeBusyBar(content())),
      calls_(new OperationCalls(window, model->peer(), tip_, confirm_, busy_, this)),
      model_(model) {
    setObjectName(QStringLiteral("operationPanel"));
    confirm_->setObjectName(QStringLiteral("confirm"));
    connect(calls_, &OperationCalls::transactionStateChanged, this, &OperationPanel::transactionStateChanged);
    form_->setTabTail(confirm_);

    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form_);
    layout->addWidget(tip_);
    layout->addWidget(busy_);
    layout->addWidget(confirm_);
}

std::optional<AddressInfo> OperationPanel::chosenAddress() const {
    if (!model_) {
        return std::nullopt;
    }
    return model_->chosen();
}

std::string OperationPanel::chosenAddressText() const {
    const std::optional<AddressInfo> chosen = chosenAddress();
    return chosen ? chosen->Address : std::string();
}

Role OperationPanel::role() const {
    return model_ ? model_->role() : Role::None;
}

bool OperationPanel::roleAllows(const RoleRule& rule, Role role, Moment moment, Select* select,
                                const QString& fallbackText) {
    const std::optional<RoleRefusal> refusal = CheckRole(rule, role, moment);
    if (!refusal) {
        return true;
    }
    if (refusal->choiceRefused && moment == Moment::Choosing) {
        select->setSelectedSilently(fallbackText);
    } else if (refusal->choiceRefused) {
        select->setSelected(fallbackText);
    }
    ShowRoleRefusal(refusal->text, mainWindow());
    return false;
}

void OperationPanel::showRows(const std::vector<FormRow>* rows) {
    form_->clear();
    // Null and empty differ: null gives the placeholder row, while an empty vector leaves the form
    // with no rows.
    if (rows == nullptr) {
        form_->addRow(QString(), MakeValueLabel("", QString(), form_));
        return;
    }
    for (const FormRow& row : *rows) {
        form_->addRow(row.text(), row.field, row.named);
    }
}

// The number is kept beside its formatted text so that a deposit sends what the operator saw. If
// the label shows a figure of 500 base units and the peer's moves to 600, shownThreshold still
// returns 500 until followPeer updates both.
void OperationPanel::followThreshold(QLabel* label, ThresholdReader read) {
    thresholdLabel_ = label;
    thresholdRead_ = read;
    shownThreshold_ = readPeer(read);
    label->setText(QString::fromStdString(utils::FormatUnits(shownThreshold_)));
}

// thresholdRead_ stays set, so shownThreshold can still read the peer's figure once the label
// shows something else.
void OperationPanel::stopFollowing() {
    thresholdLabel_ = nullptr;
}

uint64_t OperationPanel::shownThreshold() const {
    if (thresholdLabel_) {
        return shownThreshold_;
    }
    return thresholdRead_ != nullptr ? readPeer(thresholdRead_) : 0;
}

// The label pointer also becomes null when the label is destroyed, so a later tick ends here.
void OperationPanel::followPeer() {
    if (!thresholdLabel_) {
        return;
    }
    const uint64_t now = readPeer(thresholdRead_);
    if (now != shownThreshold_) {
        shownThreshold_ = now;
        thresholdLabel_->setText(QString::fromStdString(utils::FormatUnits(now)));
    }
}

}  // namespace stakeboard::ui::panels
