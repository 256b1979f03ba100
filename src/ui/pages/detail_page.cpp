#include "ui/pages/detail_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <mutex>

#include "core/registry.h"
#include "rpc/client.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/lookups.h"
#include "ui/helpers/outside_text.h"
#include "ui/helpers/refresh_registry.h"
#include "ui/helpers/validators.h"
#include "ui/pages/page_container.h"
#include "ui/pages/peer_list_page.h"
#include "ui/panels/operation_panel.h"
#include "ui/panels/panels.h"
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
    return QStringLiteral("地址(%1):").arg(index);
}

// What the page shows when it is built, copied under the registry lock.
struct PageValues {
    std::string index;
    bool actived = false;
    QString peerText;
    QString groupText;
    QString endpointText;
    QStringList addressLabels;
    QString role;
    QString master;
    ColouredText blockHeight;
    ColouredText highestBlock;
    QString balance;
    QString frozen;
    QString lockup;
    QString deposit;
};

PageValues pageValues(const Peer& peer) {
    PageValues values;
    values.index = peer.Index;
    values.actived = peer.Actived;
    values.peerText = getSelectedPeerTextStr(peer);
    values.groupText = getSelectedPeerGroupTextStr(peer);
    values.endpointText = getSelectedPeerAddrTextStr(peer);
    if (peer.PeerData) {
        const auto& address = peer.PeerData->DefaultAddress;
        values.addressLabels = getAddrTextStrs(peer, std::string());
        values.role = peerTypeStr(address ? address->PeerType : 0);
        values.master = getMasterAddrStr(peer);
        values.blockHeight = getBlockHeightTextStr(peer);
        values.highestBlock = getHighestBlockTextStr(peer);
        values.balance = getBalanceTextStr(peer);
        values.frozen = getBalanceFrozenTextStr(peer);
        values.lockup = getBalanceLockupTextStr(peer);
        values.deposit = getBalanceDepositTextStr(peer);
    }
    return values;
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

// The default address: the copy button's text and the role of the sections.
struct Chosen {
    std::string address;
    int64_t index = 0;
    int64_t peerType = 0;
};

Chosen chosenAddress(const std::shared_ptr<Peer>& peer) {
    std::lock_guard lock(registryLock);
    Chosen chosen;
    if (peer->PeerData && peer->PeerData->DefaultAddress) {
        chosen.address = peer->PeerData->DefaultAddress->Address;
        chosen.index = peer->PeerData->DefaultAddress->Index;
        chosen.peerType = peer->PeerData->DefaultAddress->PeerType;
    }
    return chosen;
}

// The address change handler: the address the chosen label stands for becomes the default address, and
// the sections follow its role. The label is looked up in the peer's current list, not by its position
// among the options, which may date from an earlier poll listing the accounts in another order.
void addressChosen(QWidget* window, const std::shared_ptr<Peer>& peer, Select* select, QLabel* addrText,
                   Accordion* accordion, const QString& label) {
    int64_t index = 0;
    {
        std::lock_guard lock(registryLock);
        if (peer->PeerData) {
            peer->PeerData->DefaultAddress = getAddressInfoByLabel(*peer, label.toStdString());
            index = peer->PeerData->DefaultAddress->Index;
        }
    }
    addrText->setText(addressCaption(index));
    getAccordionItemByRole(window, accordion, peer, select);
}

// The sections of the page, in the order they stand.
enum Section { Transfer, Witness, Community, Light, Names, MultSign };
struct SectionPanel {
    const char* title;
    QWidget* (*build)(QWidget* window, const std::shared_ptr<Peer>& peer);
};
constexpr SectionPanel Sections[] = {
    {"转账", panels::contentOfSendToAddrItem},   {"见证人", panels::contentOfDepositinItem},
    {"社区节点", panels::contentOfCommunityItem}, {"轻节点", panels::contentOfLightItem},
    {"域名(身份标识)", panels::contentOfNamesItem}, {"多签账户", panels::contentMultSignItem},
};

// The sections the role of the chosen address offers: a witness, community node or light node its own
// panel; any other address the community and light node panels, and the witness panel too when it is the
// wallet's first address.
std::vector<Section> sectionsFor(const Chosen& chosen) {
    switch (chosen.peerType) {
        case 1:
            return {Transfer, Witness, Names, MultSign};
        case 2:
            return {Transfer, Community, Names, MultSign};
        case 3:
            return {Transfer, Light, Names, MultSign};
        default:
            if (chosen.index == 0) {
                return {Transfer, Witness, Community, Light, Names, MultSign};
            }
            return {Transfer, Community, Light, Names, MultSign};
    }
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

// While a wallet operation of `panel` is out, no other address may replace the panel under it.
void lockWhileTransacting(QWidget* panel, Select* addressSelect) {
    auto* operation = qobject_cast<panels::OperationPanel*>(panel);
    if (operation == nullptr || addressSelect == nullptr) {
        return;
    }
    AddressSelectLock::of(addressSelect)->watch(operation);
}

// The panels now on the page, for the refresh loop to keep their shown thresholds current.
void registerPanels(const std::shared_ptr<Peer>& peer, Accordion* accordion) {
    std::vector<QPointer<QWidget>> panels;
    for (int i = 0; i < accordion->count(); ++i) {
        panels.emplace_back(accordion->detail(i));
    }
    std::string index;
    {
        std::lock_guard lock(registryLock);
        index = peer->Index;
    }
    PeerRefreshObjectMap.Extend(index, [&](PeerRefreshObjects& record) { record.PeerInfo_Panels = panels; });
}

}  // namespace

Accordion* getAccordionItemByRole(QWidget* window, Accordion* accordion, const std::shared_ptr<Peer>& peer,
                                  Select* addressSelect) {
    accordion->clear();
    // Only the panels the role offers are built: a panel built to be dropped would still ask the node for
    // its lookups.
    for (const Section section : sectionsFor(chosenAddress(peer))) {
        QWidget* panel = Sections[section].build(window, peer);
        lockWhileTransacting(panel, addressSelect);
        accordion->append(QString::fromUtf8(Sections[section].title), panel);
    }
    registerPanels(peer, accordion);
    accordion->update();
    return accordion;
}

FormDialog* showNewAddrDialog(QWidget* window, const std::shared_ptr<Peer>& peer) {
    size_t addresses = 0;
    {
        std::lock_guard lock(registryLock);
        addresses = peer->PeerData ? peer->PeerData->Addresses.size() : 0;
    }
    auto* dialog = new FormDialog(QStringLiteral("新建地址") + TitlePadding, QStringLiteral("添加"),
                                  QStringLiteral("取消"), window);
    dialog->setObjectName(QStringLiteral("newAddrDialog"));
    dialog->setCloseOnConfirm(false);
    auto* name = new QLineEdit(QStringLiteral("新地址%1").arg(addresses + 1), dialog);
    name->setObjectName(QStringLiteral("name"));
    auto* password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    dialog->addRow(QStringLiteral("地址名称"), name, InputValidateName(10));
    dialog->addRow(QStringLiteral("密码"), password, InputValidateNoControl());

    QPointer<QWidget> guardedWindow(window);
    QPointer<FormDialog> guardedDialog(dialog);
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [=] {
        if (dialog->isBusy()) {
            return;
        }
        name->setEnabled(false);
        password->setEnabled(false);
        dialog->setBusy(true, QStringLiteral("正在新建地址..."));
        rpc::peerHTTPPolling node;
        {
            std::lock_guard lock(registryLock);
            node = rpc::NewClient(peer->Endpoint, peer->RpcUser, peer->RpcPwd);
        }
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
                    ShowInformation(QStringLiteral("提示"), QStringLiteral("新建地址成功！"), guardedWindow);
                } else {
                    ShowInformation(QStringLiteral("错误"), NodeText(created.error().message),
                                    guardedWindow);
                }
            });
    });
    dialog->open();
    name->setFocus();
    return dialog;
}

QWidget* showDetailPage(std::stop_token context, QWidget* window, PageContainer* rightContent,
                        const std::shared_ptr<Peer>& peer) {
    PageValues values;
    {
        std::lock_guard lock(registryLock);
        values = pageValues(*peer);
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("detailPage"));
    auto* body = new QWidget;

    // 1. Back to the node page.
    auto* backButton = new Button(QStringLiteral("返回"), QStringLiteral("contentUndo"), Importance::Warning, page);
    backButton->setObjectName(QStringLiteral("backButton"));
    QPointer<QWidget> guardedWindow(window);
    QPointer<PageContainer> guardedContent(rightContent);
    QObject::connect(backButton, &QPushButton::clicked, page, [context, guardedWindow, guardedContent] {
        if (guardedContent) {
            PeelListPage(context, guardedWindow, guardedContent);
        }
    });

    // 2. The sections, all six until an address is chosen; none shown for a peer that is not polled.
    auto* accordionItem = new Accordion(page);
    accordionItem->setObjectName(QStringLiteral("accordionItem"));
    for (const SectionPanel& section : Sections) {
        accordionItem->append(QString::fromUtf8(section.title), section.build(window, peer));
    }
    if (!values.actived) {
        accordionItem->hide();
    }

    // 3. The figures.
    auto* selectedPeerText = text("selectedPeerText", values.peerText, body);
    auto* selectedPeerGroupText = text("selectedPeerGroupText", values.groupText, body);
    auto* selectedPeerAddrText = text("selectedPeerAddrText", values.endpointText, body);
    auto* addrText = new QLabel(QStringLiteral("地址:"), body);
    addrText->setObjectName(QStringLiteral("addrText"));
    auto* addrSelectText = new Select(values.addressLabels, nullptr, body);
    addrSelectText->setObjectName(QStringLiteral("addrSelectText"));
    addrSelectText->setAccessibleName(QStringLiteral("地址"));
    addrSelectText->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addrSelectText->setMinimumContentsLength(16);
    addrText->setBuddy(addrSelectText);
    QPointer<Select> guardedSelect(addrSelectText);
    QPointer<QLabel> guardedAddrText(addrText);
    QPointer<Accordion> guardedAccordion(accordionItem);
    addrSelectText->setChangeHandler([guardedWindow, peer, guardedSelect, guardedAddrText,
                                      guardedAccordion](const QString& label) {
        if (guardedSelect && guardedAddrText && guardedAccordion) {
            addressChosen(guardedWindow, peer, guardedSelect, guardedAddrText, guardedAccordion, label);
        }
    });
    for (int i = 0; i < accordionItem->count(); ++i) {
        lockWhileTransacting(accordionItem->detail(i), addrSelectText);
    }
    auto* copyBtn = new Button(QStringLiteral("复制"), QString(), Importance::Medium, body);
    copyBtn->setObjectName(QStringLiteral("copyBtn"));
    auto* createAddrBtn = new Button(QStringLiteral("新建地址"), QString(), Importance::High, body);
    createAddrBtn->setObjectName(QStringLiteral("createAddrBtn"));
    auto* roleLabel = new QLabel(QStringLiteral("地址角色:"), body);
    auto* AddrTypeText = new TextObject(values.role, RoleGreen, body);
    AddrTypeText->setObjectName(QStringLiteral("AddrTypeText"));
    auto* masterAddrText = text("masterAddrText", values.master, body);
    auto* heightCaption = new TextObject(QStringLiteral("区块高度："), body);
    auto* blockHeightText = text("blockHeightText", values.blockHeight, body);
    auto* slash = new TextObject(QStringLiteral("/"), body);
    auto* highestBlockText = text("highestBlockText", values.highestBlock, body);
    auto* balanceText = text("balanceText", values.balance, body);
    auto* balanceFrozenText = text("balanceFrozenText", values.frozen, body);
    auto* balanceLockupText = text("balanceLockupText", values.lockup, body);
    auto* depositBalanceText = text("depositBalanceText", values.deposit, body);

    QObject::connect(copyBtn, &QPushButton::clicked, page, [peer, guardedWindow] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(chosenAddress(peer).address));
        ShowInformation(QStringLiteral("提示"), QStringLiteral("复制成功！"), guardedWindow);
    });
    QObject::connect(createAddrBtn, &QPushButton::clicked, page,
                     [peer, guardedWindow] { showNewAddrDialog(guardedWindow, peer); });

    // 4. Nineteen rows.
    auto* heights = new QHBoxLayout;
    heights->setContentsMargins(0, 0, 0, 0);
    heights->setSpacing(0);
    for (QWidget* widget : {static_cast<QWidget*>(heightCaption), static_cast<QWidget*>(blockHeightText),
                            static_cast<QWidget*>(slash), static_cast<QWidget*>(highestBlockText)}) {
        heights->addWidget(widget);
    }
    heights->addStretch();
    auto* addressRow = new QHBoxLayout;
    addressRow->setContentsMargins(0, 0, 0, 0);
    addressRow->addWidget(addrText);
    addressRow->addWidget(addrSelectText, 1);
    addressRow->addWidget(copyBtn);
    addressRow->addWidget(createAddrBtn);

    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* peerRow = new QHBoxLayout;
    peerRow->addWidget(selectedPeerText);
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    peerRow->addWidget(divider);
    peerRow->addWidget(selectedPeerGroupText);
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
    separated(selectedPeerAddrText);
    separated(addressRow);
    separated(MakeRow({roleLabel, AddrTypeText}));
    separated(masterAddrText);
    separated(heights);
    separated(balanceText);
    separated(balanceFrozenText);
    separated(balanceLockupText);
    separated(depositBalanceText);

    // 5. A card without title.
    auto* card = new Card(QString(), QString(), body, page);

    // 6. Registration, beside what the node page and the transfer panel registered.
    PeerRefreshObjectMap.Extend(values.index, [&](PeerRefreshObjects& record) {
        record.PeerInfo_AddressList = addrSelectText;
        record.PeerInfo_BlockHeight = blockHeightText;
        record.PeerInfo_HighestBlock = highestBlockText;
        record.PeerInfo_AddressBalance = balanceText;
        record.PeerInfo_AddressBalanceFrozen = balanceFrozenText;
        record.PeerInfo_AddressBalanceLockup = balanceLockupText;
        record.PeerInfo_AddressType = AddrTypeText;
        record.PeerInfo_AddressDepositBalance = depositBalanceText;
        record.PeerInfo_MasterAddr = masterAddrText;
    });
    registerPanels(peer, accordionItem);

    // 7. The page scrolls as a whole.
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->addWidget(card);
    columnLayout->addWidget(MakePeerHistoryChart(values.index, column));  // history: the last 30 minutes
    columnLayout->addWidget(accordionItem);
    columnLayout->addWidget(backButton, 0, Qt::AlignLeft);
    columnLayout->addStretch();
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    rightContent->SetPage(page);
    return page;
}

}  // namespace stakeboard::ui::peerui
