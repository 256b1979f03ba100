#include "ui/pages/peer_list_page.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "core/group_operations.h"
#include "core/open_files.h"
#include "core/peer_operations.h"
#include "core/registry.h"
#include "ui/custom_theme.h"
#include "ui/dialogs/peer_dialogs.h"
#include "ui/helpers/background.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/lookups.h"
#include "ui/helpers/text_style.h"
#include "ui/pages/detail_page.h"
#include "ui/pages/page_container.h"
#include "ui/panels/operation_panel.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/history_views.h"
#include "ui/widgets/row.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui::peerui {

PeerTable::PeerTable(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("peerTable"));
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(CardSpacing);
    layout_->addStretch();
}

void PeerTable::watch(QScrollArea* area) {
    area_ = area;
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisible(); });
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { buildVisible(); });
    area->viewport()->installEventFilter(this);
}

bool PeerTable::eventFilter(QObject* watched, QEvent* event) {
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) {
        buildVisible();
    }
    return QWidget::eventFilter(watched, event);
}

void PeerTable::setPeers(std::vector<std::shared_ptr<Peer>> peers, std::vector<std::string> indexes, Builder build) {
    clear();
    peers_ = std::move(peers);
    indexes_ = std::move(indexes);
    build_ = std::move(build);
    for (int first = 0; first < cardCount(); first += CardsPerChunk) {
        const int count = std::min(CardsPerChunk, cardCount() - first);
        auto* widget = new QWidget(this);
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(CardSpacing);
        // Until its cards are made a chunk holds their room, so that the scroll bar is right from the start.
        widget->setFixedHeight(estimatedHeight(count));
        // Chunks sit above the closing stretch.
        layout_->insertWidget(layout_->count() - 1, widget);
        chunks_.push_back(Chunk{widget, first, count, false});
    }
    buildVisible();
}

void PeerTable::clear() {
    // Deleted at once rather than later: a thousand deferred deletions behind a thousand new cards' queued
    // events cost each deletion a walk over the whole event queue.
    for (const Chunk& chunk : chunks_) {
        delete chunk.widget;
    }
    chunks_.clear();
    cards_.clear();
    peers_.clear();
    indexes_.clear();
}

void PeerTable::buildAll() {
    for (Chunk& chunk : chunks_) {
        buildChunk(chunk);
    }
}

const PeerCard* PeerTable::find(const std::string& index) const {
    const auto found = cards_.find(index);
    return found == cards_.end() ? nullptr : &found->second;
}

int PeerTable::estimatedHeight(int cards) const {
    const int card = cardHeight_ > 0 ? cardHeight_ : 150;
    return cards * card + (cards - 1) * CardSpacing;
}

void PeerTable::buildVisible() {
    if (building_) {
        return;
    }
    if (!area_) {
        buildAll();
        return;
    }
    // Everything within one screen above or below the view. Before the view has been laid out, the window
    // tells how much room there will be.
    const int screen = std::max({area_->viewport()->height(), area_->window()->height(), 1});
    const int top = area_->verticalScrollBar()->value() - screen;
    const int bottom = area_->verticalScrollBar()->value() + 2 * screen;
    int y = layout_->contentsMargins().top();
    for (Chunk& chunk : chunks_) {
            if (y > bottom) {
            break;
        }
        if (!chunk.built && y + estimatedHeight(chunk.count) >= top) {
            buildChunk(chunk);
        }
        y += (chunk.built ? chunk.widget->sizeHint().height() : estimatedHeight(chunk.count)) + CardSpacing;
    }
}

void PeerTable::buildChunk(Chunk& chunk) {
    if (chunk.built) {
        return;
    }
    building_ = true;
    chunk.built = true;
    // Made while the chunk is hidden, its cards are shown in one pass instead of each queueing its own show.
    const bool shown = chunk.widget->isVisible();
    if (shown) {
        chunk.widget->hide();
    }
    chunk.widget->setMinimumHeight(0);
    chunk.widget->setMaximumHeight(QWIDGETSIZE_MAX);
    for (int i = chunk.first; i < chunk.first + chunk.count; ++i) {
        PeerCard card = build_(peers_[static_cast<size_t>(i)]);
        chunk.widget->layout()->addWidget(card.card);
        cards_[card.index] = card;
    }
    if (cardHeight_ == 0 && chunk.count > 0) {
        // The first cards made tell how much room the others will take.
        cardHeight_ = cards_[indexes_[static_cast<size_t>(chunk.first)]].card->sizeHint().height();
        for (const Chunk& other : chunks_) {
            if (!other.built) {
                other.widget->setFixedHeight(estimatedHeight(other.count));
            }
        }
    }
    if (shown) {
        chunk.widget->show();
    }
    building_ = false;
}

namespace {

const QString StalledText = QStringLiteral("停滞");

// A bold label of the card ("高度:", "余额:", …) in brown.
TextObject* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new TextObject(text, colours::Brown, parent);
    SetCanvasTextFontSize(label, 0, true);
    return label;
}

// What a card shows when it is built, copied under the registry lock.
struct CardValues {
    std::string index;
    QString group;
    QString name;
    ColouredText blockHeight;
    ColouredText highestBlock;
    QString totalBalance;
    QString roles;
    bool actived = false;
    ColouredText latency;
    bool stalled = false;
};

CardValues cardValues(const Peer& peer) {
    CardValues values;
    values.index = peer.Index;
    values.group = QString::fromStdString(peer.Group);
    values.name = QString::fromStdString(peer.Name);
    values.actived = peer.Actived;
    if (peer.PeerData) {
        values.blockHeight = getBlockHeightTextStr(peer);
        values.highestBlock = getHighestBlockTextStr(peer);
        values.totalBalance = AmountText(peer.PeerData->TotalBalance);
        values.roles = roleText(peer.PeerData->Addresses);
        values.latency = NetworkTextStr(peer.POSTUsedTime, peer.Actived, peer.PeerData->Online);
    }
    values.stalled = peer.PeerData && peer.PeerData->Stalled;
    return values;
}

void showGroupChooser(std::stop_token context, QWidget* window, PageContainer* rightContent, PeerTable* tableContent,
                      const std::vector<std::string>& names) {
    groupPeelCount();
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("groupChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("选择分组"));
    dialog->setModal(true);
    dialog->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QStringLiteral("选择分组"), dialog);
    QFont headingFont = CustomTheme::Font(QStringLiteral("subHeadingText"));
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    QPointer<QWidget> guardedWindow(window);
    QPointer<PageContainer> guardedContent(rightContent);
    QPointer<PeerTable> guardedTable(tableContent);
    auto* boxes = new QVBoxLayout;
    for (const std::string& name : names) {
        const QString text = QStringLiteral("%1(%2)").arg(QString::fromStdString(name), QString::number(GroupPeelCountOf(name)));
        // A "&" in the name is shown, not taken for a keyboard mnemonic.
        auto* box = new QCheckBox(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), dialog);
        box->setAccessibleName(text);
        box->setChecked(PeerGroupIsShow(name));
        QObject::connect(box, &QCheckBox::toggled, dialog,
                         [context, name, guardedWindow, guardedContent, guardedTable](bool checked) {
                             // The flag and its save go through the save queue; the cards follow once it is set.
                             SaveThen(
                                 guardedTable, [name, checked] { PeerGroupIsShowSet(name, checked); },
                                 [context, guardedWindow, guardedContent, guardedTable] {
                                     refreshTable(context, guardedWindow, guardedContent, guardedTable);
                                 });
                         });
        boxes->addWidget(box);
    }
    layout->addLayout(boxes);

    auto* ok = new Button(QStringLiteral("确定"), QString(), Importance::High, dialog);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
}

}  // namespace

PeerCard createTableRow(std::stop_token context, QWidget* window, PageContainer* rightContent, PeerTable* tableContent,
                        const std::shared_ptr<Peer>& peer) {
    CardValues values;
    {
        std::lock_guard lock(registryLock);
        values = cardValues(*peer);
    }

    PeerCard card;
    card.index = values.index;
    auto* body = new QWidget;

    card.group = new TextObject(values.group, colours::Orange, body);
    SetCanvasTextFontSize(card.group, 0, true);
    // A "&" in the name is shown, not taken for a keyboard mnemonic.
    card.name = new Button(QString(values.name).replace(QLatin1Char('&'), QStringLiteral("&&")), QString(),
                           Importance::Medium, body);
    card.name->setObjectName(QStringLiteral("nameButton"));
    card.blockHeight = new TextObject(values.blockHeight.text, values.blockHeight.colour, body);
    auto* slash = new TextObject(QStringLiteral("/"), body);
    card.highestBlock = new TextObject(values.highestBlock.text, values.highestBlock.colour, body);
    card.totalBalance = new QLabel(values.totalBalance, body);
    card.role = new TextObject(values.roles, body);
    card.actived = new QCheckBox(body);
    card.actived->setChecked(values.actived);
    // A screen reader tells a thousand cards apart: every control of the card names its peer.
    const auto forPeer = [&values](const QString& action) {
        return QStringLiteral("%1：%2").arg(action, values.name);
    };
    card.actived->setAccessibleName(forPeer(QStringLiteral("是否开启")));
    card.latency = new TextObject(values.latency.text, values.latency.colour, body);
    card.stalled = new TextObject(StalledText, CustomTheme::Color(QStringLiteral("warning")), body);
    card.stalled->setObjectName(QStringLiteral("stalled"));
    card.stalled->setVisible(values.stalled);
    auto* spacer = new QLabel(QString(), body);
    card.detail = MakeIconButton(QStringLiteral("arrowForward"), Importance::Low, QStringLiteral("详情"), body);
    card.edit = MakeIconButton(QStringLiteral("documentCreate"), Importance::High, QStringLiteral("编辑"), body);
    card.remove = MakeIconButton(QStringLiteral("delete"), Importance::Danger, QStringLiteral("删除"), body);
    card.detail->setAccessibleName(forPeer(QStringLiteral("详情")));
    card.edit->setAccessibleName(forPeer(QStringLiteral("编辑")));
    card.remove->setAccessibleName(forPeer(QStringLiteral("删除")));

    auto* heights = new QHBoxLayout;
    heights->setContentsMargins(0, 0, 0, 0);
    heights->setSpacing(0);
    heights->addWidget(card.blockHeight);
    heights->addWidget(slash);
    heights->addWidget(card.highestBlock);
    auto* heightRow = MakeRow({fieldLabel(QStringLiteral("高度:"), body)});
    heightRow->insertLayout(1, heights);

    auto* left = new QVBoxLayout;
    left->addLayout(MakeRow({card.group, card.name}));
    left->addLayout(heightRow);
    left->addLayout(MakeRow({fieldLabel(QStringLiteral("余额:"), body), card.totalBalance}));
    left->addLayout(MakeRow({fieldLabel(QStringLiteral("角色:"), body), card.role}));

    auto* middle = new QVBoxLayout;
    middle->addLayout(MakeRow({fieldLabel(QStringLiteral("是否开启:"), body), card.actived}));
    middle->addLayout(MakeRow({fieldLabel(QStringLiteral("延迟:"), body), card.latency, card.stalled}));
    middle->addLayout(MakeRow({spacer}));
    middle->addWidget(MakePeerSparkline(values.index, body));  // history: latency of the last 30 minutes
    middle->addStretch();

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(card.edit);
    bottom->addWidget(card.remove);
    auto* actions = new QVBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch();
    actions->addWidget(card.detail, 0, Qt::AlignCenter);
    actions->addStretch();
    actions->addLayout(bottom);

    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addLayout(grid, 1);
    bodyLayout->addLayout(actions);

    card.card = new Card(QString(), QString(), body);
    card.card->setProperty("peerIndex", QString::fromStdString(values.index));

    // A removal under way keeps the card's actions off until the cards are rebuilt without it.
    if (IsRemoving(values.index)) {
        card.actived->setEnabled(false);
        card.edit->setEnabled(false);
        card.remove->setEnabled(false);
        card.remove->setIcon(CustomTheme::Icon(QStringLiteral("hourglass"), CustomTheme::Color(QStringLiteral("disabled"))));
    }

    const std::string index = values.index;
    QPointer<QWidget> guardedWindow(window);
    QPointer<PageContainer> guardedContent(rightContent);
    QPointer<PeerTable> guardedTable(tableContent);
    auto openDetail = [context, guardedWindow, guardedContent, peer] {
        showDetailPage(context, guardedWindow, guardedContent, peer);
    };
    QObject::connect(card.name, &QPushButton::clicked, body, openDetail);
    QObject::connect(card.detail, &QPushButton::clicked, body, openDetail);
    QObject::connect(card.edit, &QPushButton::clicked, body, [context, guardedWindow, guardedContent, guardedTable, peer] {
        showEditPeerDialog(context, guardedWindow, guardedContent, guardedTable, peer);
    });
    QObject::connect(card.remove, &QPushButton::clicked, body,
                     [context, guardedWindow, guardedContent, guardedTable, peer, index] {
                         if (!IsRemoving(index)) {
                             showRemovePeerDialog(context, guardedWindow, guardedContent, guardedTable, peer);
                         }
                     });
    // The switch acts on the peer as it stands now: an edit may have moved it to a new endpoint (a new index)
    // since the card was built, and a removed peer's index may belong to another peer by now.
    QObject::connect(card.actived, &QCheckBox::toggled, body, [peer](bool checked) {
        std::string current;
        {
            std::lock_guard lock(registryLock);
            const auto found = nodeManagement.PeerMap.find(peer->Index);
            if (found == nodeManagement.PeerMap.end() || found->second != peer) {
                return;
            }
            current = peer->Index;
        }
        if (checked) {
            SetActivedOn(current);
        } else {
            SetActivedOff(current);
        }
    });

    PeerRefreshObjects record;
    record.PeerList_TotalBalance = card.totalBalance;
    record.PeerList_BlockHeight = card.blockHeight;
    record.PeerList_HighestBlock = card.highestBlock;
    record.PeerList_POSTUsedTime = card.latency;
    record.PeerList_PeerRole = card.role;
    record.PeerList_Stalled = card.stalled;
    PeerRefreshObjectMap.Store(index, std::move(record));
    return card;
}

namespace {

// The peers the node page lists: PeerList order, groups shown (the first group of a name decides, as it
// does for the group's flag), narrowed by `filter`.
void listedPeers(const QString& filter, std::vector<std::shared_ptr<Peer>>& peers, std::vector<std::string>& indexes) {
    std::lock_guard lock(registryLock);
    for (const auto& peer : nodeManagement.PeerList) {
        if (!peer) {
            continue;
        }
        const auto group = std::find_if(nodeManagement.PeerGroup.begin(), nodeManagement.PeerGroup.end(),
                                        [&peer](const auto& g) { return g && g->Name == peer->Group; });
        if (group == nodeManagement.PeerGroup.end() || !(*group)->Show) {
            continue;
        }
        if (!filter.isEmpty() && !QString::fromStdString(peer->Name).contains(filter, Qt::CaseInsensitive) &&
            !QString::fromStdString(peer->Endpoint).contains(filter, Qt::CaseInsensitive)) {
            continue;
        }
        peers.push_back(peer);
        indexes.push_back(peer->Index);
    }
}

void setListed(std::stop_token context, QWidget* window, PageContainer* rightContent, PeerTable* tableContent,
               std::vector<std::shared_ptr<Peer>> peers, std::vector<std::string> indexes) {
    QPointer<QWidget> guardedWindow(window);
    QPointer<PageContainer> guardedContent(rightContent);
    QPointer<PeerTable> guardedTable(tableContent);
    // Built while the column is hidden, the cards are shown and laid out in one pass when it comes back;
    // nothing is painted in between, so nothing flickers.
    const bool shownBefore = !tableContent->isHidden();
    tableContent->hide();
    tableContent->setPeers(std::move(peers), std::move(indexes),
                           [context, guardedWindow, guardedContent, guardedTable](const std::shared_ptr<Peer>& peer) {
                               return createTableRow(context, guardedWindow, guardedContent, guardedTable, peer);
                           });
    if (shownBefore) {
        tableContent->show();
    }
    tableContent->update();
    RefreshSummary();
}

// Typing in the filter: the cards are replaced only when the peers listed change.
void applyFilter(std::stop_token context, QWidget* window, PageContainer* rightContent, PeerTable* tableContent) {
    std::vector<std::shared_ptr<Peer>> peers;
    std::vector<std::string> indexes;
    listedPeers(tableContent->filter(), peers, indexes);
    if (peers == tableContent->peers()) {
        return;
    }
    setListed(context, window, rightContent, tableContent, std::move(peers), std::move(indexes));
}

QPointer<QLabel> summaryLabel;
QPointer<PeerTable> summaryTable;

// Scrolls `scroll` to `target` once it has a range (the cards are laid out after the page is shown), then
// keeps CurrentNodePageState's scroll up to date.
void restoreScroll(QScrollArea* scroll, int target) {
    QScrollBar* bar = scroll->verticalScrollBar();
    auto pending = std::make_shared<bool>(target > 0);
    QObject::connect(bar, &QScrollBar::rangeChanged, scroll, [bar, target, pending](int, int maximum) {
        if (*pending && maximum > 0) {
            *pending = false;
            bar->setValue(std::min(target, maximum));
        }
    });
    QObject::connect(bar, &QScrollBar::valueChanged, scroll, [pending](int value) {
        if (!*pending) {
            CurrentNodePageState().scroll = value;
        }
    });
}

}  // namespace

void refreshTable(std::stop_token context, QWidget* window, PageContainer* rightContent, PeerTable* tableContent) {
    if (tableContent == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<Peer>> peers;
    std::vector<std::string> indexes;
    listedPeers(tableContent->filter(), peers, indexes);
    setListed(context, window, rightContent, tableContent, std::move(peers), std::move(indexes));
}

NodePageState& CurrentNodePageState() {
    static NodePageState state;
    return state;
}

FleetSummary SummarizeListed(const PeerTable& table) {
    FleetSummary summary;
    summary.shown = static_cast<int>(table.peers().size());
    std::lock_guard lock(registryLock);
    for (const auto& peer : table.peers()) {
        const PeerData* data = peer->PeerData.get();
        if (data == nullptr) {
            continue;
        }
        summary.balance += data->TotalBalance;
        if (!peer->Actived) {
            continue;
        }
        ++summary.on;
        if (!data->Online) {
            continue;
        }
        ++summary.online;
        summary.behind += HeightInStep(*data) ? 0 : 1;
        summary.stalled += data->Stalled ? 1 : 0;
    }
    return summary;
}

QString FleetSummaryText(const FleetSummary& summary) {
    // A sum of balances carries the doubles' rounding noise (0.1 + 0.2); balances are whole base units
    // (1e-8 coin), so the total is rounded to them before it is written out.
    const double total = std::round(summary.balance * 1e8) / 1e8;
    return QStringLiteral("显示 %1 · 开启 %2 · 在线 %3 · 落后 %4 · 停滞 %5 · 总余额 %6")
        .arg(QString::number(summary.shown), QString::number(summary.on), QString::number(summary.online),
             QString::number(summary.behind), QString::number(summary.stalled), AmountText(total));
}

void RefreshSummary() {
    if (!summaryLabel || !summaryTable) {
        return;
    }
    const QString text = FleetSummaryText(SummarizeListed(*summaryTable));
    if (summaryLabel->text() != text) {
        summaryLabel->setText(text);
    }
    // Too many peers switched on for the open-file limit: the line's tooltip says why updates slow down.
    size_t active = 0;
    {
        std::lock_guard lock(registryLock);
        for (const auto& peer : nodeManagement.PeerList) {
            active += peer->Actived ? 1 : 0;
        }
    }
    const QString tip = QString::fromStdString(OpenFilesShortText(active, CurrentOpenFileLimits().soft));
    if (summaryLabel->toolTip() != tip) {
        summaryLabel->setToolTip(tip);
    }
}

void SwitchListed(PeerTable* table, bool on) {
    for (int position = 0; position < table->cardCount(); ++position) {
        const std::string& index = table->indexAt(position);
        if (IsRemoving(index)) {
            continue;
        }
        if (on) {
            SetActivedOn(index);
        } else {
            SetActivedOff(index);
        }
        if (const PeerCard* card = table->find(index)) {
            const QSignalBlocker quiet(card->actived);  // the peer is switched already
            card->actived->setChecked(on);
        }
    }
    RefreshSummary();
}

void PeelListPage(std::stop_token context, QWidget* window, PageContainer* rightContent) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("peerListPage"));
    auto* tableContent = new PeerTable;
    const std::vector<std::string> names = PeerGroupNames();
    NodePageState& state = CurrentNodePageState();
    tableContent->setFilter(state.filter);

    auto* choose = new Button(QStringLiteral("选择分组"), QStringLiteral("grid"), Importance::Warning, page);
    choose->setObjectName(QStringLiteral("chooseGroups"));
    QPointer<QWidget> guardedWindow(window);
    QPointer<PageContainer> guardedContent(rightContent);
    QPointer<PeerTable> guardedTable(tableContent);
    QObject::connect(choose, &QPushButton::clicked, page, [context, guardedWindow, guardedContent, guardedTable, names] {
        showGroupChooser(context, guardedWindow, guardedContent, guardedTable, names);
    });

    auto* filter = new QLineEdit(state.filter, page);
    filter->setObjectName(QStringLiteral("peerFilter"));
    filter->setPlaceholderText(QStringLiteral("按名称或地址筛选"));
    filter->setAccessibleName(QStringLiteral("筛选节点"));
    filter->setClearButtonEnabled(true);
    QObject::connect(filter, &QLineEdit::textChanged, page,
                     [context, guardedWindow, guardedContent, guardedTable](const QString& text) {
                         CurrentNodePageState().filter = text;
                         if (guardedTable) {
                             guardedTable->setFilter(text);
                             applyFilter(context, guardedWindow, guardedContent, guardedTable);
                         }
                     });

    auto* allOn = new Button(QStringLiteral("全部开启"), QString(), Importance::Medium, page);
    allOn->setObjectName(QStringLiteral("switchAllOn"));
    allOn->setToolTip(QStringLiteral("开启列出的全部节点"));
    auto* allOff = new Button(QStringLiteral("全部关闭"), QString(), Importance::Medium, page);
    allOff->setObjectName(QStringLiteral("switchAllOff"));
    allOff->setToolTip(QStringLiteral("关闭列出的全部节点"));
    QObject::connect(allOn, &QPushButton::clicked, page, [guardedTable] {
        if (guardedTable) {
            SwitchListed(guardedTable, true);
        }
    });
    QObject::connect(allOff, &QPushButton::clicked, page, [guardedTable] {
        if (guardedTable) {
            SwitchListed(guardedTable, false);
        }
    });

    auto* summary = new QLabel(page);
    summary->setObjectName(QStringLiteral("fleetSummary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summaryLabel = summary;
    summaryTable = tableContent;

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(tableContent);
    tableContent->watch(scroll);
    refreshTable(context, window, rightContent, tableContent);
    restoreScroll(scroll, state.scroll);

    auto* add = new Button(QStringLiteral("添加节点"), QStringLiteral("contentAdd"), Importance::High, page);
    add->setObjectName(QStringLiteral("addPeer"));
    QObject::connect(add, &QPushButton::clicked, page, [context, guardedWindow, guardedContent, guardedTable] {
        if (guardedTable) {
            showAddPeerDialog(context, guardedWindow, guardedContent, guardedTable);
        }
    });

    auto* toolbar = new QHBoxLayout;
    toolbar->addWidget(choose);
    toolbar->addWidget(filter, 1);
    toolbar->addWidget(allOn);
    toolbar->addWidget(allOff);
    toolbar->addWidget(add);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolbar);
    layout->addWidget(summary);
    layout->addWidget(scroll, 1);
    rightContent->SetPage(page);
    // Keyboard order follows the toolbar, then the cards.
    QWidget::setTabOrder(choose, filter);
    QWidget::setTabOrder(filter, allOn);
    QWidget::setTabOrder(allOn, allOff);
    QWidget::setTabOrder(allOff, add);
}

namespace {

// What one refresh shows, copied under the registry lock. Only the fields the record holds are formed.
struct PeerView {
    bool actived = false;
    bool stalled = false;
    ColouredText latency;
    ColouredText blockHeight;
    ColouredText highestBlock;
    QString totalBalance;
    QString roles;
    QStringList addressLabels;
};

struct AddressView {
    QString balance;
    QString frozen;
    QString lockup;
    QString type;
    QString deposit;
    QString master;
    QStringList otherLabels;
};

AddressView addressView(const Peer& peer) {
    AddressView view;
    view.balance = getBalanceTextStr(peer);
    view.frozen = getBalanceFrozenTextStr(peer);
    view.lockup = getBalanceLockupTextStr(peer);
    const auto& address = peer.PeerData->DefaultAddress;
    view.type = peerTypeStr(address ? address->PeerType : 0);
    view.deposit = getBalanceDepositTextStr(peer);
    view.master = getMasterAddrStr(peer);
    view.otherLabels = getAddrTextStrs(peer, address ? address->Address : std::string());
    return view;
}

void apply(const QPointer<TextObject>& widget, const ColouredText& value) {
    if (widget) {
        widget->setText(value.text);
        widget->setColour(value.colour);
    }
}

void apply(const QPointer<TextObject>& widget, const QString& text) {
    if (widget) {
        widget->setText(text);
    }
}

}  // namespace

void RefreshUI(const std::string& index, const PeerRefreshObjectRegistry::Record& record) {
    if (!record) {
        return;
    }
    const bool heights = record->PeerList_BlockHeight || record->PeerInfo_BlockHeight;
    const bool highest = record->PeerList_HighestBlock || record->PeerInfo_HighestBlock;
    std::shared_ptr<Peer> peer;
    PeerView view;
    {
        std::lock_guard lock(registryLock);
        const auto found = nodeManagement.PeerMap.find(index);
        if (found == nodeManagement.PeerMap.end() || !found->second || !found->second->PeerData) {
            return;
        }
        peer = found->second;
        view.actived = peer->Actived;
        view.stalled = peer->PeerData->Stalled;
        if (record->PeerList_POSTUsedTime) {
            view.latency = NetworkTextStr(peer->POSTUsedTime, peer->Actived, peer->PeerData->Online);
        }
        if (heights) {
            view.blockHeight = getBlockHeightTextStr(*peer);
        }
        if (highest) {
            view.highestBlock = getHighestBlockTextStr(*peer);
        }
        if (view.actived) {
            if (record->PeerList_TotalBalance) {
                view.totalBalance = AmountText(peer->PeerData->TotalBalance);
            }
            if (record->PeerList_PeerRole) {
                view.roles = roleText(peer->PeerData->Addresses);
            }
            if (record->PeerInfo_AddressList) {
                view.addressLabels = getAddrTextStrs(*peer, std::string());
            }
        }
    }

    apply(record->PeerList_POSTUsedTime, view.latency);
    if (record->PeerList_Stalled) {
        record->PeerList_Stalled->setVisible(view.stalled);
    }
    apply(record->PeerList_BlockHeight, view.blockHeight);
    apply(record->PeerInfo_BlockHeight, view.blockHeight);
    apply(record->PeerList_HighestBlock, view.highestBlock);
    apply(record->PeerInfo_HighestBlock, view.highestBlock);
    if (!view.actived) {
        return;
    }
    if (record->PeerList_TotalBalance && record->PeerList_TotalBalance->text() != view.totalBalance) {
        record->PeerList_TotalBalance->setText(view.totalBalance);
    }
    apply(record->PeerList_PeerRole, view.roles);

    if (const QPointer<Select>& select = record->PeerInfo_AddressList) {
        const int position = select->selectedIndex();
        if (position < 0 && !select->isEnabled()) {
            // A wallet operation is out on the page: its panel is not replaced under it; the choice waits.
        } else if (position < 0) {
            select->setOptions(view.addressLabels);
            if (!view.addressLabels.isEmpty()) {
                // Runs the select's change handler, which takes the registry lock itself.
                select->setSelected(view.addressLabels.front());
            }
        } else {
            // The chosen address is held by its address, not by its position: a node that lists its accounts
            // in another order keeps it, and its label. An address gone from the list gives the placeholder,
            // and the choice, no longer among the options, is made anew on the next tick.
            std::string label;
            {
                std::lock_guard lock(registryLock);
                auto& chosen = peer->PeerData->DefaultAddress;
                const std::string address = chosen ? chosen->Address : std::string();
                chosen = getAddressInfo(*peer, address);
                label = getLabelOfAddress(*peer, address);
            }
            select->setOptions(view.addressLabels);
            const QString shown = QString::fromStdString(label);
            if (!label.empty() && shown != select->selected()) {
                select->setSelectedSilently(shown);  // the same address under the name the node gives it now
            }
        }
    }
    if (view.actived) {
        for (const QPointer<QWidget>& panel : record->PeerInfo_Panels) {
            if (auto* operation = qobject_cast<panels::OperationPanel*>(panel.data())) {
                operation->followPeer();
            }
        }
    }

    const bool detailShown = record->PeerInfo_AddressBalance || record->PeerInfo_AddressBalanceFrozen ||
                             record->PeerInfo_AddressBalanceLockup || record->PeerInfo_AddressType ||
                             record->PeerInfo_AddressDepositBalance || record->PeerInfo_MasterAddr ||
                             record->PeerInfo_AddressSelectEntry;
    if (!detailShown) {
        return;
    }
    AddressView address;
    {
        std::lock_guard lock(registryLock);
        if (!peer->PeerData) {
            return;
        }
        address = addressView(*peer);
    }
    apply(record->PeerInfo_AddressBalance, address.balance);
    apply(record->PeerInfo_AddressBalanceFrozen, address.frozen);
    apply(record->PeerInfo_AddressBalanceLockup, address.lockup);
    apply(record->PeerInfo_AddressType, address.type);
    apply(record->PeerInfo_AddressDepositBalance, address.deposit);
    apply(record->PeerInfo_MasterAddr, address.master);
    if (record->PeerInfo_AddressSelectEntry) {
        record->PeerInfo_AddressSelectEntry->setOptions(address.otherLabels);
    }
}

}  // namespace stakeboard::ui::peerui
