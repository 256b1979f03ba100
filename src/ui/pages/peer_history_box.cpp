/*
 * Joins two sources for one peer: the in-memory ring feeding the live chart, and the store, read
 * in the background for longer ranges and the event list. A range change, the timer and the
 * constructor all go through reload(), which numbers its request; apply() then puts the newest
 * answer into the chart, state line and table. Range 0 means live throughout, so it must stay
 * first in ChartRanges().
 */
#include "ui/pages/peer_history_box.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "poll/peer_history.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/pages/log_texts.h"
#include "ui/widgets/history_chart.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui {

namespace {

constexpr int RefreshMs = 60'000;
constexpr int ListRows = 50;

QString rangeText(size_t range) {
    return QCoreApplication::translate("HistoryRanges", ChartRanges()[range].text);
}

}  // namespace

// Members are initialised in the header's order, so index_ is ready when the chart's callback
// copies it. The parameter has been moved from by then and must not be read.
PeerHistoryBox::PeerHistoryBox(std::string index, QWidget* parent)
    : QWidget(parent),
      index_(std::move(index)),
      range_(new Select({}, {}, this)),
      chart_(new HistoryChart([index = index_] { return peer::FleetHistory().Snapshot(index); }, this)),
      state_(new QLabel(this)),
      list_(new QTableWidget(0, 3, this)) {
    setObjectName(QStringLiteral("peerHistory"));
    QStringList ranges;
    for (size_t i = 0; i < ChartRanges().size(); ++i) {
        ranges << rangeText(i);
    }
    range_->setObjectName(QStringLiteral("chartRange"));
    range_->setOptions(ranges);
    range_->setSelectedSilently(ranges.front());
    range_->setAccessibleName(tr("图表范围"));
    // Attached after the options and first selection are set, so that filling the box starts no
    // read; the constructor's last line starts the first one.
    range_->setChangeHandler([this](const QString&) { reload(); });

    state_->setObjectName(QStringLiteral("peerHistoryState"));
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);
    state_->hide();

    list_->setObjectName(QStringLiteral("peerEvents"));
    list_->setAccessibleName(tr("该节点的事件和操作"));
    list_->setHorizontalHeaderLabels({tr("时间"), tr("类型"), tr("内容")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(true);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    list_->setMinimumHeight(160);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(range_, 0, Qt::AlignRight);
    layout->addWidget(chart_);
    layout->addWidget(state_);
    layout->addWidget(list_);

    timer_.setInterval(RefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // A hidden box skips its read but the timer runs on, so when shown again it may hold old
        // data until the next tick, at most a minute away.
        if (isVisible()) {
            reload();
        }
    });
    timer_.start();
    reload();
}

void PeerHistoryBox::reload() {
    // A negative index, meaning nothing is selected, becomes 0 and so the live range.
    const int chosen = std::max(0, range_->selectedIndex());
    const auto range = static_cast<size_t>(chosen);
    // Taken once, so the store query and the chart's time axis end at the same second.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    if (range == 0 && !chart_->live()) {
        chart_->showLive();
    }
    const unsigned asked = ++asked_;
    RunThen(
        this,
        [index = index_, span = ChartRanges()[range].span, now] { return ReadPeerPast(index, span, now, ListRows); },
        [this, asked, range, now](const Result<PeerPast>& read) {
            // If request 1 is still running when a range change sends request 2, asked_ is 2 and
            // answer 1 is dropped, whichever arrives first.
            if (asked == asked_) {
                apply(read, range, now);
            }
        });
}

void PeerHistoryBox::apply(const Result<PeerPast>& read, size_t range, int64_t now) {
    // Failed reads count too; dropped answers do not.
    ++applied_;
    if (!read) {
        state_->setText(CoreText(read.error()));
        state_->show();
        // The chosen range stays selected, so the next reload tries it again.
        if (!chart_->live()) {
            chart_->showLive();
        }
        list_->setRowCount(0);
        return;
    }
    state_->hide();
    // For range 0 reload() has already made the chart live, and the stored samples go unused.
    if (range > 0) {
        chart_->showStored(read->samples, ChartRanges()[range].span, now, tr("最近%1").arg(rangeText(range)));
    }
    const std::vector<LogEntry>& entries = read->log;
    list_->setRowCount(static_cast<int>(entries.size()));
    const QColor warning = CustomTheme::Color(QStringLiteral("warning"));
    for (size_t i = 0; i < entries.size(); ++i) {
        const QStringList texts = LogRowTexts(entries[i]);
        // `row` is looked at only for a wallet operation.
        const bool unknown = entries[i].operation && entries[i].row.state == store::OperationState::Unknown;
        const int columns[] = {0, 2, 3};  // time, kind, text: the peer is the page's
        for (int column = 0; column < 3; ++column) {
            // Table column 1 takes texts[2], so a change to the order in LogRowTexts must be
            // followed here.
            auto* item = new QTableWidgetItem(texts[columns[column]]);
            if (unknown) {
                item->setForeground(warning);
            }
            list_->setItem(static_cast<int>(i), column, item);
        }
    }
    // Row heights depend on the wrapped text, so this comes after the cells are filled.
    list_->resizeRowsToContents();
}

}  // namespace stakeboard::ui
