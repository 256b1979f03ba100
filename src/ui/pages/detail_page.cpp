#include "ui/pages/detail_page.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

#include "rpc/client.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/outside_text.h"
#include "ui/helpers/validators.h"
#include "ui/models/registry_reads.h"
#include "ui/models/peer_model.h"
#include "ui/pages/peer_history_box.h"
#include "ui/panels/operation_panel.h"
#include "ui/panels/panels.h"
#include "ui/panels/transfer_panel.h"
#include "ui/widgets/accordion.h"
#include "ui/widgets/history_views.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/row.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui::peerui {

namespace {

const QColor RoleGreen{92, 205, 60};
// The form dialogs' titles are padded with blanks so that they open wide enough for their entries.
const QString TitlePadding = QString(45, QLatin1Char(' '));

QString addressCaption(int64_t index) {
    return DetailPage::tr("地址(%1):").arg(index);
}

TextObject* text(const char* objectName, const QString& value, QWidget* parent) {
    auto* object = new TextObject(value, parent);
    object->setObjectName(QString::fromLatin1(objectName));
    return object;
}

TextObject* text(const char* objectName, const ColouredText& value, QWidget* parent) {
    auto* object = new TextObject(value.text, value.colour, parent);
    object->setObjectName(QString::fromLatin1(objectName));
    return object;
}

void setColoured(TextObject* widget, const ColouredText& value) {
    widget->setText(value.text);
    widget->setColour(value.colour);
}

// A section's title in the window's language.
QString sectionTitle(const char* title) {
    return DetailPage::tr(title);
}

// The sections of the page, in the order they stand.
enum Section { Transfer, Witness, Community, Light, Names, MultSign };
struct SectionPanel {
    const char* title;
    QWidget* (*build)(QWidget* window, PeerModel* model);
};
constexpr SectionPanel Sections[] = {
    {QT_TRANSLATE_NOOP("stakeboard::ui::peerui::DetailPage", "转账"), panels::contentOfSendToAddrItem},
    {QT_TRANSLATE_NOOP("stakeboard::ui::peerui::DetailPage", "见证人"), panels::contentOfDepositinItem},
    {QT_TRANSLATE_NOOP("stakeboard::ui::peerui::DetailPage", "社区节点"), panels::contentOfCommunityItem},
    {QT_TRANSLATE_NOOP("stakeboard::ui::peerui::DetailPage", "轻节点"), panels::contentOfLightItem},
    {QT_TRANSLATE_NOOP("stakeboard::ui::peerui::DetailPage", "域名(身份标识)"), panels::contentOfNamesItem},
    {QT_TRANSLATE_NOOP("stakeboard::ui::peerui::DetailPage", "多签账户"), panels::contentMultSignItem},
};

// The sections the role of the chosen address offers: a witness, community node or light node its own
// panel; any other address the community and light node panels, and the witness panel too when it is the
// wallet's first address (`index`, its place in the wallet).
std::vector<Section> sectionsFor(Role role, int64_t index) {
    switch (role) {
    case Role::Witness:
        return {Transfer, Witness, Names, MultSign};
    case Role::Community:
        return {Transfer, Community, Names, MultSign};
    case Role::Light:
        return {Transfer, Light, Names, MultSign};
    case Role::Ordinary:
    case Role::None:
        break;
    }
    if (index == 0) {
        return {Transfer, Witness, Community, Light, Names, MultSign};
    }
    return {Transfer, Community, Light, Names, MultSign};
}

// The address select's lock: while a wallet operation of any panel is out, no other address may replace
// the panels under it; the select opens again when the last operation has ended. A child of the select.
class AddressSelectLock : public QObject {
public:
    explicit AddressSelectLock(Select* select) : QObject(select), select_(select) { setObjectName(Name); }

    static AddressSelectLock* of(Select* select) {
        auto* lock = select->findChild<QObject*>(Name, Qt::FindDirectChildrenOnly);
        return lock != nullptr ? static_cast<AddressSelectLock*>(lock) : new AddressSelectLock(select);
    }

    void watch(panels::OperationPanel* panel) {
        connect(panel, &panels::OperationPanel::transactionStateChanged, this,
                [this, panel](bool running) { changed(panel, running); });
        connect(panel, &QObject::destroyed, this, [this](QObject* gone) { changed(gone, false); });
    }

private:
    void changed(const QObject* panel, bool running) {
        if (running) {
            running_.insert(panel);
        } else {
            running_.remove(panel);
        }
        select_->setEnabled(running_.isEmpty());
    }

    static inline const QString Name = QStringLiteral("addressSelectLock");
    Select* select_;
    QSet<const QObject*> running_;
};

}  // namespace

DetailPage::DetailPage(FleetModel& fleet, std::shared_ptr<Peer> peer, QWidget* window, std::function<void()> back,
                       QWidget* parent)
    : QWidget(parent),
      model_(new PeerModel(&fleet, std::move(peer), this)),
      window_(window),
      back_(std::move(back)),
      accordion_(new Accordion(this)) {
    setObjectName(QStringLiteral("detailPage"));

    // Back to the node page.
    auto* backButton = new Button(tr("返回"), QStringLiteral("contentUndo"), Importance::Warning, this);
    backButton->setObjectName(QStringLiteral("backButton"));
    connect(backButton, &QPushButton::clicked, this, [this] {
        if (back_) {
            back_();
        }
    });

    // The sections: those of the peer's default address when it has one the node lists (chosen on an earlier
    // visit, or made the default by the poller), else all six until an address is chosen; none shown for a
    // peer that is not polled.
    accordion_->setObjectName(QStringLiteral("accordionItem"));
    auto* card = new Card(QString(), QString(), makeBody(), this);
    if (const QString label = model_->chosenLabel(); !label.isEmpty()) {
        select_->setSelectedSilently(label);
        addrText_->setText(addressCaption(model_->chosen().Index));
        showSectionsOfChoice();
    } else {
        showAllSections();
    }
    if (!model_->actived()) {
        accordion_->hide();
    }

    // The page scrolls as a whole.
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->addWidget(card);
    // History: the chart over its range choice, and the peer's events and operations.
    history_ = new PeerHistoryBox(model_->index(), column);
    columnLayout->addWidget(history_);
    columnLayout->addWidget(accordion_);
    columnLayout->addWidget(backButton, 0, Qt::AlignLeft);
    columnLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(model_, &PeerModel::changed, this, &DetailPage::modelChanged);
    connect(model_, &PeerModel::chosenChanged, this, &DetailPage::choiceChanged);
}

// The card's rows: the peer, its endpoint, the address select, the role, the main address, the heights and
// the four balances.
QWidget* DetailPage::makeBody() {
    const Peer& peer = model_->snapshot();
    const AddressInfo& chosen = model_->chosen();
    auto* body = new QWidget;
    figures_.role = new TextObject(RoleText(model_->role()), RoleGreen, body);
    figures_.role->setObjectName(QStringLiteral("AddrTypeText"));
    figures_.master = text("masterAddrText", getMasterAddrStr(chosen), body);
    figures_.balance = text("balanceText", getBalanceTextStr(chosen), body);
    figures_.frozen = text("balanceFrozenText", getBalanceFrozenTextStr(chosen), body);
    figures_.lockup = text("balanceLockupText", getBalanceLockupTextStr(chosen), body);
    figures_.deposit = text("depositBalanceText", getBalanceDepositTextStr(model_->data(), chosen), body);

    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* peerRow = new QHBoxLayout;
    peerRow->addWidget(text("selectedPeerText", getSelectedPeerTextStr(peer), body));
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    peerRow->addWidget(divider);
    peerRow->addWidget(text("selectedPeerGroupText", getSelectedPeerGroupTextStr(peer), body));
    peerRow->addStretch();
    rows->addLayout(peerRow);
    const auto separated = [&](auto item) {
        rows->addWidget(MakeSeparator(body));
        if constexpr (std::is_convertible_v<decltype(item), QLayout*>) {
            rows->addLayout(item);
        } else {
            rows->addWidget(item);
        }
    };
    separated(text("selectedPeerAddrText", getSelectedPeerAddrTextStr(peer), body));
    separated(makeAddressRow(body));
    separated(MakeRow({new QLabel(tr("地址角色:"), body), figures_.role}));
    separated(figures_.master);
    separated(makeHeightsRow(body));
    separated(figures_.balance);
    separated(figures_.frozen);
    separated(figures_.lockup);
    separated(figures_.deposit);
    return body;
}

QLayout* DetailPage::makeAddressRow(QWidget* body) {
    addrText_ = new QLabel(tr("地址:"), body);
    addrText_->setObjectName(QStringLiteral("addrText"));
    select_ = new Select(model_->addressLabels(), nullptr, body);
    select_->setObjectName(QStringLiteral("addrSelectText"));
    select_->setAccessibleName(tr("地址"));
    select_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    select_->setMinimumContentsLength(16);
    addrText_->setBuddy(select_);
    select_->setChangeHandler([this](const QString& label) { addressPicked(label); });

    auto* copyBtn = new Button(tr("复制"), QString(), Importance::Medium, body);
    copyBtn->setObjectName(QStringLiteral("copyBtn"));
    auto* createAddrBtn = new Button(tr("新建地址"), QString(), Importance::High, body);
    createAddrBtn->setObjectName(QStringLiteral("createAddrBtn"));
    connect(copyBtn, &QPushButton::clicked, this, [this] {
        // A peer never polled has no address yet: nothing is copied, and the operator is told so.
        const QString address = QString::fromStdString(model_->chosen().Address);
        if (address.isEmpty()) {
            ShowInformation(tr("错误"), tr("复制失败：没有可复制的地址！"), window_);
            return;
        }
        QGuiApplication::clipboard()->setText(address);
        ShowInformation(tr("提示"), tr("复制成功！"), window_);
    });
    connect(createAddrBtn, &QPushButton::clicked, this, [this] { showNewAddrDialog(window_, model_->peer()); });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(addrText_);
    row->addWidget(select_, 1);
    row->addWidget(copyBtn);
    row->addWidget(createAddrBtn);
    return row;
}

QLayout* DetailPage::makeHeightsRow(QWidget* body) {
    const Peer& peer = model_->snapshot();
    figures_.blockHeight = text("blockHeightText", getBlockHeightTextStr(peer), body);
    figures_.highestBlock = text("highestBlockText", getHighestBlockTextStr(peer), body);
    auto* heights = new QHBoxLayout;
    heights->setContentsMargins(0, 0, 0, 0);
    heights->setSpacing(0);
    heights->addWidget(new TextObject(tr("区块高度："), body));
    heights->addWidget(figures_.blockHeight);
    heights->addWidget(new TextObject(QStringLiteral("/"), body));
    heights->addWidget(figures_.highestBlock);
    heights->addStretch();
    return heights;
}

void DetailPage::showAllSections() {
    for (const SectionPanel& section : Sections) {
        QWidget* panel = section.build(window_, model_);
        lockWhileTransacting(panel);
        accordion_->append(sectionTitle(section.title), panel);
    }
}

// Replaces the sections with freshly built panels for the role of the chosen address, all closed. Only the
// panels the role offers are built: a panel built to be dropped would still ask the node for its lookups.
void DetailPage::showSectionsOfChoice() {
    accordion_->clear();
    for (const Section section : sectionsFor(model_->role(), model_->chosen().Index)) {
        QWidget* panel = Sections[section].build(window_, model_);
        lockWhileTransacting(panel);
        accordion_->append(sectionTitle(Sections[section].title), panel);
    }
    accordion_->update();
}

// While a wallet operation of `panel` is out, no other address may replace the panel under it.
void DetailPage::lockWhileTransacting(QWidget* panel) {
    if (auto* operation = qobject_cast<panels::OperationPanel*>(panel)) {
        AddressSelectLock::of(select_)->watch(operation);
        // The node's list shows the operation once its outcome is written (queued as the result came).
        connect(operation, &panels::OperationPanel::transactionStateChanged, this, [this](bool running) {
            if (!running && history_ != nullptr) {
                QTimer::singleShot(500, history_, [history = history_] { history->reload(); });
            }
        });
    }
}

// The operator picked an address: the address the label stands for becomes the choice (looked up in the
// peer's current list, not by its position among the options, which may date from an earlier poll listing
// the accounts in another order), and the sections follow its role.
void DetailPage::addressPicked(const QString& label) {
    model_->chooseLabel(label);
    addrText_->setText(addressCaption(model_->chosen().Index));
    showSectionsOfChoice();
}

// A tick chose another address (the first choice, or the first again after the chosen one vanished): the
// select shows it and the sections follow, unless an operation is out, in which case the choice waits.
void DetailPage::choiceChanged() {
    if (!select_->isEnabled()) {
        choicePending_ = true;
        return;
    }
    choicePending_ = false;
    select_->setOptions(model_->addressLabels());
    const QString label = model_->chosenLabel();
    // A vanished choice shows no address until the next tick chooses again.
    if (!label.isEmpty()) {
        select_->setSelected(label);  // runs the change handler
    }
}

// A tick's new values: heights always; for a switched-on peer the address list, the chosen address's
// figures, and the panels' shown thresholds.
void DetailPage::modelChanged() {
    const Peer& peer = model_->snapshot();
    setColoured(figures_.blockHeight, getBlockHeightTextStr(peer));
    setColoured(figures_.highestBlock, getHighestBlockTextStr(peer));
    if (!model_->actived()) {
        return;
    }
    if (choicePending_) {
        choiceChanged();
    } else if (select_->isEnabled() || select_->selectedIndex() >= 0) {
        // The chosen address is held by its address: a node that lists its accounts in another order keeps
        // it, shown under the name the node gives it now.
        select_->setOptions(model_->addressLabels());
        const QString shown = model_->chosenLabel();
        if (!shown.isEmpty() && shown != select_->selected()) {
            select_->setSelectedSilently(shown);
        }
    }
    for (int i = 0; i < accordion_->count(); ++i) {
        if (auto* operation = qobject_cast<panels::OperationPanel*>(accordion_->detail(i))) {
            operation->followPeer();
        }
        if (auto* transfer = qobject_cast<panels::TransferPanel*>(accordion_->detail(i))) {
            transfer->recipient()->setOptions(model_->otherAddressLabels());
        }
    }
    showAddressFigures();
}

void DetailPage::showAddressFigures() {
    const AddressInfo& chosen = model_->chosen();
    figures_.balance->setText(getBalanceTextStr(chosen));
    figures_.frozen->setText(getBalanceFrozenTextStr(chosen));
    figures_.lockup->setText(getBalanceLockupTextStr(chosen));
    figures_.role->setText(RoleText(model_->role()));
    figures_.deposit->setText(getBalanceDepositTextStr(model_->data(), chosen));
    figures_.master->setText(getMasterAddrStr(chosen));
}

FormDialog* showNewAddrDialog(QWidget* window, const std::shared_ptr<Peer>& peer) {
    const size_t addresses =
        ReadPeer(*peer, [](const Peer& stored) { return stored.PeerData ? stored.PeerData->Addresses.size() : 0; });
    auto* dialog = new FormDialog(DetailPage::tr("新建地址") + TitlePadding, DetailPage::tr("添加"),
                                  DetailPage::tr("取消"), window);
    dialog->setObjectName(QStringLiteral("newAddrDialog"));
    dialog->setCloseOnConfirm(false);
    auto* name = new QLineEdit(DetailPage::tr("新地址%1").arg(addresses + 1), dialog);
    name->setObjectName(QStringLiteral("name"));
    auto* password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    dialog->addRow(DetailPage::tr("地址名称"), name, InputValidateName(10));
    dialog->addRow(DetailPage::tr("密码"), password, InputValidateNoControl());

    QPointer<QWidget> guardedWindow(window);
    QPointer<FormDialog> guardedDialog(dialog);
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [=] {
        if (dialog->isBusy()) {
            return;
        }
        name->setEnabled(false);
        password->setEnabled(false);
        dialog->setBusy(true, DetailPage::tr("正在新建地址..."));
        const rpc::peerHTTPPolling node = PeerClient(*peer);
        // The wallet changes whether or not the dialog is still open: the result is always shown.
        RunThen(
            QCoreApplication::instance(),
            [node, pwd = password->text().toStdString(), label = name->text().toStdString()] {
                return node.GetNewAddress(pwd, label);
            },
            [guardedWindow, guardedDialog](const Status& created) {
                if (guardedDialog) {
                    guardedDialog->accept();
                }
                if (created) {
                    ShowInformation(DetailPage::tr("提示"), DetailPage::tr("新建地址成功！"), guardedWindow);
                } else {
                    ShowInformation(DetailPage::tr("错误"), NodeText(created.error()), guardedWindow);
                }
            });
    });
    dialog->open();
    name->setFocus();
    return dialog;
}

}  // namespace stakeboard::ui::peerui
