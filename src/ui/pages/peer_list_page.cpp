#include "ui/pages/peer_list_page.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/group_operations.h"
#include "core/open_files.h"
#include "core/peer_operations.h"
#include "ui/custom_theme.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/dialogs/import_dialog.h"
#include "ui/dialogs/peer_dialogs.h"
#include "ui/dialogs/silence_dialogs.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/text_style.h"
#include "ui/models/fleet_model.h"
#include "ui/models/history_store.h"
#include "ui/pages/fleet_table_pane.h"
#include "ui/pages/fleet_table_view.h"
#include "ui/pages/status_links.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/history_views.h"
#include "ui/widgets/row.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui::peerui {

namespace {

// A bold label of the card ("高度:", "余额:", …) in brown.
TextObject* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new TextObject(text, colours::Brown, parent);
    SetCanvasTextFontSize(label, 0, true);
    return label;
}

// What a card shows, formed from the fleet model's plain values.
struct CardValues {
    std::string index;
    QString group{};
    QString name{};
    ColouredText blockHeight{};
    ColouredText highestBlock{};
    QString totalBalance{};
    QString roles{};
    bool actived = false;
    ColouredText latency{};
    bool stalled = false;
    std::optional<Silence> silence{};
    bool belowFloor = false;
    QString certificateRefusal{};  // why the node's certificate was refused; empty when it was not
};

// A switched-on peer whose certificate the TLS checks refused is offline for that reason: the latency field
// says so, with the whole reason (both fingerprints for a changed one) in its tooltip and accessible
// description, where a screen reader finds it too.
bool refused(const PeerState& state) {
    return state.actived && !state.online && !state.certificateRefusal.empty();
}

ColouredText latencyText(const PeerState& state) {
    if (refused(state)) {
        return {QCoreApplication::translate("PeerListPage", "证书被拒绝"), colours::Red};
    }
    return NetworkTextStr(state.latencyMs, state.actived, state.online);
}

void showRefusal(QWidget* latency, const QString& reason) {
    if (latency->toolTip() != reason) {
        latency->setToolTip(reason);
        latency->setAccessibleDescription(reason);
    }
}

CardValues cardValues(const PeerState& state) {
    CardValues values;
    values.index = state.index;
    values.group = GroupNameText(state.group);
    values.name = QString::fromStdString(state.name);
    values.actived = state.actived;
    values.blockHeight = BlockHeightText(state.height, state.highest, state.actived);
    values.highestBlock = HighestBlockText(state.highest, state.actived);
    values.totalBalance = AmountText(state.totalBalance);
    values.roles = roleCountText(state.roles);
    values.latency = latencyText(state);
    values.stalled = state.stalled;
    values.silence = state.silence;
    values.belowFloor = state.belowFloor;
    values.certificateRefusal = refused(state) ? CoreText(state.certificateRefusal) : QString();
    return values;
}

// The balance in the warning colour while it is below the group's floor; the palette is touched only when
// that changes.
void showBalanceLow(QLabel* balance, bool low) {
    if (balance->property("belowFloor").toBool() == low) {
        return;
    }
    balance->setProperty("belowFloor", low);
    QPalette palette = balance->palette();
    palette.setColor(QPalette::WindowText, low ? CustomTheme::Color(QStringLiteral("warning"))
                                               : QApplication::palette().color(QPalette::WindowText));
    balance->setPalette(palette);
}

void showSilence(TextObject* mark, const std::optional<Silence>& silence) {
    const QString text = silence ? SilenceMarkText(*silence) : QString();
    if (mark->text() != text) {
        mark->setText(text);
        mark->setToolTip(text);
    }
    mark->setVisible(silence.has_value());
}

// A removal under way keeps the card's actions off until the cards are rebuilt without it.
void showRemoving(const PeerCard& card) {
    card.actived->setEnabled(false);
    card.edit->setEnabled(false);
    card.remove->setEnabled(false);
    card.remove->setIcon(
        CustomTheme::Icon(QStringLiteral("hourglass"), CustomTheme::Color(QStringLiteral("disabled"))));
}

void setColoured(TextObject* widget, const ColouredText& value) {
    widget->setText(value.text);
    widget->setColour(value.colour);
}

// The number of peers per group name, as the fleet model last saw them.
std::map<std::string, int> peersPerGroup(const FleetModel& fleet) {
    std::map<std::string, int> counts;
    for (const PeerState& state : fleet.peers()) {
        ++counts[state.group];
    }
    return counts;
}

// Lays the card's widgets out in `body`: group and name, height, balance and roles on the left; the switch,
// the latency and the history in the middle; the actions on the right.
void layOutCard(const PeerCard& card, const std::string& index, QWidget* body) {
    auto* slash = new TextObject(QStringLiteral("/"), body);
    auto* spacer = new QLabel(QString(), body);
    auto* heights = new QHBoxLayout;
    heights->setContentsMargins(0, 0, 0, 0);
    heights->setSpacing(0);
    heights->addWidget(card.blockHeight);
    heights->addWidget(slash);
    heights->addWidget(card.highestBlock);
    auto* heightRow = MakeRow({fieldLabel(PeerListPage::tr("高度:"), body)});
    heightRow->insertLayout(1, heights);

    auto* left = new QVBoxLayout;
    left->addLayout(MakeRow({card.group, card.name}));
    left->addLayout(heightRow);
    left->addLayout(MakeRow({fieldLabel(PeerListPage::tr("余额:"), body), card.totalBalance}));
    left->addLayout(MakeRow({fieldLabel(PeerListPage::tr("角色:"), body), card.role}));

    auto* middle = new QVBoxLayout;
    middle->addLayout(MakeRow({fieldLabel(PeerListPage::tr("是否开启:"), body), card.actived}));
    middle->addLayout(MakeRow({fieldLabel(PeerListPage::tr("延迟:"), body), card.latency, card.stalled}));
    middle->addLayout(MakeRow({spacer}));
    middle->addWidget(MakePeerSparkline(index, body));  // history: latency of the last 30 minutes
    middle->addStretch();

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    // The silence's mark below both columns: a long note neither moves the middle column nor widens the card.
    grid->addWidget(card.silence, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(card.silenceMenu);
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
}

}  // namespace

PeerListPage::PeerListPage(FleetModel& fleet, NodePageState& state, QWidget* window,
                           std::function<void(const std::shared_ptr<Peer>&)> openDetail, QWidget* parent)
    : QWidget(parent),
      fleet_(fleet),
      state_(state),
      window_(window),
      openDetail_(std::move(openDetail)),
      table_(new PeerTable),
      summary_(new QLabel(this)),
      listed_(fleet) {
    setObjectName(QStringLiteral("peerListPage"));
    listed_.setFilter(state_.filter);
    summary_->setObjectName(QStringLiteral("fleetSummary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* scroll = new QScrollArea(this);
    cards_ = scroll;
    scroll->setObjectName(QStringLiteral("peerCards"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(table_);
    table_->watch(scroll);
    tablePane_ = new FleetTablePane(
        fleet_, listed_, window_, [this] { rebuild(); },
        [this](const std::shared_ptr<Peer>& peer) {
            // The table's place is kept as the page is left for the detail page, for 返回 to find again.
            keepTableState();
            if (openDetail_) {
                openDetail_(peer);
            }
        },
        this);
    views_ = new QStackedWidget(this);
    views_->addWidget(scroll);
    views_->addWidget(tablePane_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeToolbar());
    layout->addWidget(makeViewBar());
    layout->addWidget(views_, 1);

    connect(&fleet_, &FleetModel::peersChanged, this, &PeerListPage::updateCards);
    connect(&fleet_, &FleetModel::listChanged, this, [this] { relist(false); });
    connect(&fleet_, &FleetModel::ticked, this, &PeerListPage::updateSummary);
    fleet_.reload();
    for (const GroupState& group : fleet_.groups()) {
        groupNames_.push_back(group.name);
    }
    relist(true);
    restoreScroll(scroll);
    restoreTable();
    showTable(state_.table);
}

QWidget* PeerListPage::makeToolbar() {
    auto* bar = new QWidget(this);
    auto* choose = new Button(tr("选择分组"), QStringLiteral("grid"), Importance::Warning, bar);
    choose->setObjectName(QStringLiteral("chooseGroups"));
    connect(choose, &QPushButton::clicked, this, &PeerListPage::showGroupChooser);

    filter_ = new QLineEdit(state_.filter, bar);
    filter_->setObjectName(QStringLiteral("peerFilter"));
    filter_->setPlaceholderText(tr("按名称或地址筛选"));
    filter_->setAccessibleName(tr("筛选节点"));
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::textChanged, this, &PeerListPage::filterChanged);
    // Clears the text and the status link together: the filter entry is where the list comes back whole.
    clearFilter_ =
        filter_->addAction(CustomTheme::Icon(QStringLiteral("stop"), CustomTheme::Color(QStringLiteral("disabled"))),
                           QLineEdit::TrailingPosition);
    clearFilter_->setText(tr("清除筛选"));
    clearFilter_->setToolTip(tr("清除筛选"));
    connect(clearFilter_, &QAction::triggered, this, [this] {
        filter_->clear();
        filterStatus(std::nullopt);
    });

    auto* allOn = new Button(tr("全部开启"), QString(), Importance::Medium, bar);
    allOn->setObjectName(QStringLiteral("switchAllOn"));
    allOn->setToolTip(tr("开启列出的全部节点"));
    auto* allOff = new Button(tr("全部关闭"), QString(), Importance::Medium, bar);
    allOff->setObjectName(QStringLiteral("switchAllOff"));
    allOff->setToolTip(tr("关闭列出的全部节点"));
    connect(allOn, &QPushButton::clicked, this, [this] { switchListed(true); });
    connect(allOff, &QPushButton::clicked, this, [this] { switchListed(false); });

    auto* add = new Button(tr("添加节点"), QStringLiteral("contentAdd"), Importance::High, bar);
    add->setObjectName(QStringLiteral("addPeer"));
    connect(add, &QPushButton::clicked, this, [this] { showAddPeerDialog(window_, this, [this] { rebuild(); }); });

    auto* import = new Button(tr("导入节点"), QString(), Importance::Medium, bar);
    import->setObjectName(QStringLiteral("importPeers"));
    import->setToolTip(tr("从 CSV 表或另一个 configure.yaml 导入节点"));
    connect(import, &QPushButton::clicked, this, [this] { showImportDialog(window_, this, [this] { rebuild(); }); });
    auto* exportButton = new Button(tr("导出节点"), QString(), Importance::Medium, bar);
    exportButton->setObjectName(QStringLiteral("exportPeers"));
    exportButton->setToolTip(tr("把列出或选中的节点导出为 CSV 或 YAML"));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        showExportDialog(window_, listed_.indexes(),
                         state_.table ? tablePane_->view()->selectedPeerIndexes() : std::vector<std::string>{});
    });

    auto* toolbar = new QHBoxLayout(bar);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->addWidget(choose);
    toolbar->addWidget(filter_, 1);
    toolbar->addWidget(allOn);
    toolbar->addWidget(allOff);
    toolbar->addWidget(add);
    // Import and export sit beside the status links (makeViewBar), so that at the window's first width of
    // 600 pixels the filter entry keeps room for its text.
    importButton_ = import;
    exportButton_ = exportButton;
    // Keyboard order follows the toolbar, then the view bar, then the cards or the table.
    QWidget::setTabOrder(choose, filter_);
    QWidget::setTabOrder(filter_, allOn);
    QWidget::setTabOrder(allOn, allOff);
    QWidget::setTabOrder(allOff, add);
    return bar;
}

void PeerListPage::showGroupChooser() {
    fleet_.reload();
    const std::map<std::string, int> counts = peersPerGroup(fleet_);
    auto* dialog = new QDialog(window_);
    dialog->setObjectName(QStringLiteral("groupChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("选择分组"));
    dialog->setModal(true);
    dialog->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(tr("选择分组"), dialog);
    QFont headingFont = CustomTheme::Font(QStringLiteral("subHeadingText"));
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    QPointer<PeerListPage> page(this);
    auto* boxes = new QVBoxLayout;
    // The groups the page knew when it was built, with their counts and flags as they stand now.
    for (const std::string& name : groupNames_) {
        const auto count = counts.find(name);
        const QString text = QStringLiteral("%1(%2)").arg(GroupNameText(name),
                                                          QString::number(count == counts.end() ? 0 : count->second));
        // A "&" in the name is shown, not taken for a keyboard mnemonic.
        auto* box = new QCheckBox(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), dialog);
        box->setAccessibleName(text);
        box->setChecked(fleet_.groupShown(name));
        connect(box, &QCheckBox::toggled, dialog, [page, name](bool checked) {
            // The flag and its save go through the save queue; the cards follow once it is set.
            SaveThen(
                page, [name, checked] { ShowGroupRecorded(name, checked); },
                [page] {
                    if (page) {
                        page->rebuild();
                    }
                });
        });
        boxes->addWidget(box);
    }
    layout->addLayout(boxes);

    auto* ok = new Button(tr("确定"), QString(), Importance::High, dialog);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
}

// Typing in the filter: the cards are replaced only when the peers listed change.
void PeerListPage::filterChanged(const QString& text) {
    state_.filter = text;
    listed_.setFilter(text);
    tablePane_->view()->refilter();
    relist(false);
}

void PeerListPage::rebuild() {
    rebuilding_ = true;
    fleet_.reload();
    rebuilding_ = false;
    relist(true);
}

void PeerListPage::relist(bool always) {
    if (rebuilding_ && !always) {
        return;  // the rebuild under way lists them itself
    }
    if (!listed_.relist() && !always) {
        updateSummary();
        return;
    }
    // Built while the column is hidden, the cards are shown and laid out in one pass when it comes back;
    // nothing is painted in between, so nothing flickers.
    const bool shownBefore = !table_->isHidden();
    table_->hide();
    table_->setPeers(
        listed_.peers(), listed_.indexes(),
        [this](const std::shared_ptr<Peer>& peer, const std::string& index) { return makeCard(peer, index); });
    if (shownBefore) {
        table_->show();
    }
    table_->update();
    updateSummary();
}

PeerCard PeerListPage::makeCard(const std::shared_ptr<Peer>& peer, const std::string& index) {
    const PeerState* state = fleet_.find(index);
    const CardValues values = state != nullptr ? cardValues(*state) : CardValues{.index = index};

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
    card.highestBlock = new TextObject(values.highestBlock.text, values.highestBlock.colour, body);
    card.totalBalance = new QLabel(values.totalBalance, body);
    showBalanceLow(card.totalBalance, values.belowFloor);
    card.role = new TextObject(values.roles, body);
    card.actived = new QCheckBox(body);
    card.actived->setChecked(values.actived);
    // A screen reader tells a thousand cards apart: every control of the card names its peer.
    const auto forPeer = [&values](const QString& action) { return tr("%1：%2").arg(action, values.name); };
    card.actived->setAccessibleName(forPeer(tr("是否开启")));
    card.latency = new TextObject(values.latency.text, values.latency.colour, body);
    card.latency->setObjectName(QStringLiteral("latency"));
    showRefusal(card.latency, values.certificateRefusal);
    card.stalled = new TextObject(tr("停滞"), CustomTheme::Color(QStringLiteral("warning")), body);
    card.stalled->setObjectName(QStringLiteral("stalled"));
    card.stalled->setVisible(values.stalled);
    card.silence = new TextObject(QString(), CustomTheme::Color(QStringLiteral("disabled")), body);
    card.silence->setObjectName(QStringLiteral("silenceMark"));
    card.silence->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // a long note is cut, whole in the tip
    showSilence(card.silence, values.silence);
    card.silenceMenu = MakeIconButton(QStringLiteral("bell"), Importance::Low, tr("静默"), body);
    card.silenceMenu->setObjectName(QStringLiteral("silenceButton"));
    card.silenceMenu->setAccessibleName(forPeer(tr("静默")));
    card.detail = MakeIconButton(QStringLiteral("arrowForward"), Importance::Low, tr("详情"), body);
    card.edit = MakeIconButton(QStringLiteral("documentCreate"), Importance::High, tr("编辑"), body);
    card.remove = MakeIconButton(QStringLiteral("delete"), Importance::Danger, tr("删除"), body);
    card.detail->setAccessibleName(forPeer(tr("详情")));
    card.edit->setAccessibleName(forPeer(tr("编辑")));
    card.remove->setAccessibleName(forPeer(tr("删除")));

    layOutCard(card, values.index, body);
    card.card = new Card(QString(), QString(), body);
    card.card->setProperty("peerIndex", QString::fromStdString(values.index));

    if (IsRemoving(values.index)) {
        showRemoving(card);
    }
    connectCard(card, peer);
    return card;
}

void PeerListPage::connectCard(const PeerCard& card, const std::shared_ptr<Peer>& peer) {
    QWidget* body = card.card;
    const std::string index = card.index;
    auto openDetail = [this, peer] {
        if (openDetail_) {
            openDetail_(peer);
        }
    };
    connect(card.name, &QPushButton::clicked, body, openDetail);
    connect(card.detail, &QPushButton::clicked, body, openDetail);
    connect(card.edit, &QPushButton::clicked, body,
            [this, peer] { showEditPeerDialog(window_, peer, this, [this] { rebuild(); }); });
    connect(card.remove, &QPushButton::clicked, body, [this, peer, index] {
        if (!IsRemoving(index)) {
            showRemovePeerDialog(
                window_, peer, this,
                [this, index] {
                    if (const PeerCard* shown = table_->find(index)) {
                        showRemoving(*shown);
                    }
                },
                [this] { rebuild(); });
        }
    });
    // The silence menu, made when first asked for: from the card's button or a right click on the card.
    card.card->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto menu = [this, peer, index, body, name = card.name->text()]() {
        auto* made = body->findChild<QMenu*>(QStringLiteral("silenceMenu"));
        if (made == nullptr) {
            const auto silenced = [this, index] {
                const PeerState* state = fleet_.find(index);
                return state != nullptr && state->silence.has_value();
            };
            made = MakeSilenceMenu(
                window_, SilenceTarget{peer, {}, QString(name).replace(QStringLiteral("&&"), QStringLiteral("&"))},
                silenced, this, [this] { fleet_.reload(); }, body);
        }
        return made;
    };
    connect(card.card, &QWidget::customContextMenuRequested, body,
            [menu, body](const QPoint& at) { menu()->popup(body->mapToGlobal(at)); });
    connect(card.silenceMenu, &QPushButton::clicked, body,
            [menu, button = card.silenceMenu] { menu()->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    // The switch acts on the peer as it stands now: an edit may have moved it to a new endpoint (a new index)
    // since the card was built, and a removed peer's index may belong to another peer by now.
    connect(card.actived, &QCheckBox::toggled, body, [this, peer](bool checked) { fleet_.setSwitched(peer, checked); });
}

void PeerListPage::updateCards(const std::vector<size_t>& positions) {
    for (const size_t position : positions) {
        if (position < fleet_.peers().size()) {
            updateCard(fleet_.peers()[position]);
        }
    }
}

void PeerListPage::updateCard(const PeerState& state) {
    const PeerCard* card = table_->find(state.index);
    if (card == nullptr) {
        return;  // not listed, or not made yet: it will be made from the newest values
    }
    setColoured(card->latency, latencyText(state));
    showRefusal(card->latency, refused(state) ? CoreText(state.certificateRefusal) : QString());
    card->stalled->setVisible(state.stalled);
    showSilence(card->silence, state.silence);
    setColoured(card->blockHeight, BlockHeightText(state.height, state.highest, state.actived));
    setColoured(card->highestBlock, HighestBlockText(state.highest, state.actived));
    // A switched-off peer keeps the balance and roles it last showed.
    if (!state.actived) {
        return;
    }
    showBalanceLow(card->totalBalance, state.belowFloor);
    const QString balance = AmountText(state.totalBalance);
    if (card->totalBalance->text() != balance) {
        card->totalBalance->setText(balance);
    }
    card->role->setText(roleCountText(state.roles));
}

FleetSummary SummarizeListed(const FleetModel& fleet, const PeerTable& table) {
    std::vector<size_t> positions;
    for (int card = 0; card < table.cardCount(); ++card) {
        if (const PeerState* state = fleet.find(table.indexAt(card))) {
            positions.push_back(static_cast<size_t>(state - fleet.peers().data()));
        }
    }
    FleetSummary summary = SummarizePositions(fleet, positions);
    summary.shown = table.cardCount();
    return summary;
}

QString FleetSummaryText(const FleetSummary& summary) {
    // A sum of balances carries the doubles' rounding noise (0.1 + 0.2); balances are whole base units
    // (1e-8 coin), so the total is rounded to them before it is written out.
    const double total = std::round(summary.balance * 1e8) / 1e8;
    return PeerListPage::tr("显示 %1 · 开启 %2 · 在线 %3 · 落后 %4 · 停滞 %5 · 总余额 %6")
        .arg(QString::number(summary.shown), QString::number(summary.on), QString::number(summary.online),
             QString::number(summary.behind), QString::number(summary.stalled), AmountText(total));
}

void PeerListPage::updateSummary() {
    const QString text = FleetSummaryText(listed_.summary());
    if (summary_->text() != text) {
        summary_->setText(text);
    }
    links_->show(listed_.statusCounts(), state_.status);
    clearFilter_->setVisible(!state_.filter.isEmpty() || state_.status.has_value());
    if (state_.table) {
        tablePane_->view()->refreshHistory();
    }
    // Too many peers switched on for the open-file limit: the line's tooltip says why updates slow down.
    const QString tip = CoreText(OpenFilesShortText(fleet_.activeCount(), CurrentOpenFileLimits().soft));
    if (summary_->toolTip() != tip) {
        summary_->setToolTip(tip);
    }
}

void PeerListPage::switchListed(bool on) {
    for (int position = 0; position < table_->cardCount(); ++position) {
        const std::string& index = table_->indexAt(position);
        if (IsRemoving(index)) {
            continue;
        }
        SwitchPeerRecorded(index, on);
        if (const PeerCard* card = table_->find(index)) {
            const QSignalBlocker quiet(card->actived);  // the peer is switched already
            card->actived->setChecked(on);
        }
    }
    fleet_.reload();
    updateSummary();
}

// Scrolls to where the operator left the page once the cards have a range (they are laid out after the
// page is shown), then keeps the state's scroll up to date.
void PeerListPage::restoreScroll(QScrollArea* scroll) {
    QScrollBar* bar = scroll->verticalScrollBar();
    const int target = state_.scroll;
    auto pending = std::make_shared<bool>(target > 0);
    connect(bar, &QScrollBar::rangeChanged, this, [bar, target, pending](int, int maximum) {
        if (*pending && maximum > 0) {
            *pending = false;
            bar->setValue(std::min(target, maximum));
        }
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, pending](int value) {
        if (!*pending) {
            state_.scroll = value;
        }
    });
}

}  // namespace stakeboard::ui::peerui
