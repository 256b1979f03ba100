/*
 * Shows a filtered log in a table and exports the rows on display as CSV. A filter change or a
 * timer tick calls reload(), which gathers the filters on the GUI thread, reads the log in the
 * background and hands the answer to apply(). apply() fills the table and rows_ together, and
 * exportTo() builds its CSV from rows_ without reading the log again, so the file matches the
 * screen. The counter asked_ ties an answer to its request, so slow reads cannot overwrite newer
 * ones.
 */
#include "ui/pages/events_page.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/formatters.h"
#include "ui/models/registry_reads.h"
#include "ui/pages/log_texts.h"
#include "ui/widgets/button.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui {

namespace {

constexpr int RefreshMs = 10'000;

// Writes `content` to `path` whole; the system's words on failure. Background thread.
Status writeFile(const std::string& path, const std::string& content) {
    // Binary mode writes the bytes as given, without newline translation, and replaces an existing
    // file's content. The deleter closes the file on each return path and is not run for a null
    // pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        return Fail(std::string(std::strerror(errno)));
    }
    // With an item size of 1, fwrite's result is a byte count, so a short write shows as a
    // mismatch; empty content gives 0 == 0 and succeeds. The flush pushes buffered bytes out here,
    // where a full disk can still be reported, rather than during the close in the deleter.
    if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size() || std::fflush(file.get()) != 0) {
        return Fail(std::string(std::strerror(errno)));
    }
    return {};
}

// The group choice's texts (the default group's in the window's language) and the stored names behind them;
// the first stands for every group.
std::pair<QStringList, QStringList> groupOptions() {
    // Both lists must grow in step, because an option's text and its stored name are matched by
    // position.
    QStringList texts{EventsPage::tr("全部分组")};
    QStringList values{QString()};
    for (const std::string& name : GroupNames()) {
        texts << GroupNameText(name);
        values << QString::fromStdString(name);
    }
    return {texts, values};
}

}  // namespace

QStringList EventsPage::header() {
    return {tr("时间"), tr("节点"), tr("类型"), tr("内容")};
}

EventsPage::EventsPage(QWidget* window, QWidget* parent)
    : QWidget(parent),
      window_(window),
      kind_(new Select({}, {}, this)),
      group_(new Select({}, {}, this)),
      text_(new QLineEdit(this)),
      export_(new Button(tr("导出 CSV"), QString(), Importance::Medium, this)),
      state_(new QLabel(this)),
      table_(new QTableWidget(0, 4, this)) {
    setObjectName(QStringLiteral("eventsPage"));

    QStringList kinds;
    for (const LogKindOption& option : LogKindOptions()) {
        kinds << option.text;
    }
    kind_->setObjectName(QStringLiteral("eventKind"));
    kind_->setOptions(kinds);
    kind_->setSelectedSilently(kinds.front());
    kind_->setAccessibleName(tr("类型"));
    // Installed after the initial selection, so setting up the select starts no read of its own.
    kind_->setChangeHandler([this](const QString&) { reload(); });

    const auto [groups, names] = groupOptions();
    group_->setObjectName(QStringLiteral("eventGroup"));
    group_->setOptions(groups, names);
    group_->setSelectedSilently(groups.front());
    group_->setAccessibleName(tr("分组"));
    group_->setChangeHandler([this](const QString&) { reload(); });

    text_->setObjectName(QStringLiteral("eventText"));
    text_->setPlaceholderText(tr("节点名称或内容"));
    text_->setAccessibleName(tr("搜索"));
    text_->setClearButtonEnabled(true);
    connect(text_, &QLineEdit::textChanged, this, [this] { reload(); });

    export_->setObjectName(QStringLiteral("exportCsv"));
    export_->setAccessibleName(tr("把显示的事件导出为 CSV 文件"));
    connect(export_, &QPushButton::clicked, this, &EventsPage::chooseExportFile);

    state_->setObjectName(QStringLiteral("eventsState"));
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);

    table_->setObjectName(QStringLiteral("eventsTable"));
    table_->setAccessibleName(tr("事件列表"));
    table_->setHorizontalHeaderLabels(header());
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);

    auto* filters = new QHBoxLayout;
    filters->addWidget(kind_);
    filters->addWidget(group_);
    filters->addWidget(text_, 1);
    filters->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addWidget(state_);
    layout->addWidget(table_, 1);
    setTabOrder(kind_, group_);
    setTabOrder(group_, text_);
    setTabOrder(text_, export_);
    setTabOrder(export_, table_);

    timer_.setInterval(RefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            reload();
        }
    });
    timer_.start();
    // The first read comes last, once the widgets are set up; without it the table would stay
    // empty until the first tick, ten seconds later.
    reload();
}

void EventsPage::reload() {
    LogFilter filter;
    const int chosen = kind_->selectedIndex();
    const std::vector<LogKindOption> options = LogKindOptions();
    // The index is mapped through LogKindOptions() again, so its order must be the one the
    // constructor filled the select with. An index of -1 (nothing selected) or one past the end
    // falls back to all kinds.
    filter.kind = chosen >= 0 && chosen < static_cast<int>(options.size()) ? options[chosen].kind : LogKind::All;
    filter.group = group_->selectedValue().toStdString();
    filter.text = text_->text().toStdString();
    // The constructor's read is number 1; typing two letters quickly asks for 2 and 3. If answer 2
    // arrives when asked_ is already 3, it is dropped, and only answer 3 reaches the table.
    const unsigned asked = ++asked_;
    RunThen(
        this, [filter] { return ReadFleetLog(filter); },
        [this, asked](const Result<std::vector<LogEntry>>& read) {
            if (asked == asked_) {
                apply(read);
            }
        });
}

// Failed reads count in applied_ too, dropped ones do not. A failure empties the table and rows_
// together, so no stale rows can be exported beside the error text.
void EventsPage::apply(const Result<std::vector<LogEntry>>& read) {
    ++applied_;
    if (!read) {
        state_->setText(CoreText(read.error()));
        table_->setRowCount(0);
        rows_.clear();
        return;
    }
    rows_.clear();
    rows_.reserve(read->size());
    table_->setRowCount(static_cast<int>(read->size()));
    const QColor warning = CustomTheme::Color(QStringLiteral("warning"));
    for (size_t i = 0; i < read->size(); ++i) {
        const LogEntry& entry = (*read)[i];
        QStringList texts = LogRowTexts(entry);
        // The state is looked at only for entries that are operations.
        const bool unknown = entry.operation && entry.row.state == store::OperationState::Unknown;
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (unknown) {
                item->setForeground(warning);
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            // The table takes ownership of the item and deletes the one that stood in this cell
            // after the previous read.
            table_->setItem(static_cast<int>(i), column, item);
        }
        // Moved only after the cells are made, since the move empties `texts`.
        rows_.push_back(std::move(texts));
    }
    table_->resizeRowsToContents();
    state_->setText(tr("显示最新的 %1 条").arg(QString::number(rows_.size())));
}

// open() returns at once; the export starts from fileSelected, so cancelling writes nothing. The
// dialog deletes itself on closing.
void EventsPage::chooseExportFile() {
    auto* dialog = new QFileDialog(this, tr("导出 CSV"), QString(), tr("CSV 文件 (*.csv)"));
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(QStringLiteral("stakeboard-events.csv"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &EventsPage::exportTo);
    dialog->open();
}

void EventsPage::exportTo(const QString& path) {
    // The CSV text and the count are taken before the background task starts, so a reload during
    // the write changes neither the file nor the number reported.
    const std::string csv = LogCsv(header(), rows_);
    const size_t count = rows_.size();
    QPointer<QWidget> window = window_;
    RunThen(
        this, [file = path.toStdString(), csv] { return writeFile(file, csv); },
        [window, path, count](const Status& written) {
            if (!written) {
                // Passing both values to one arg() call substitutes them in a single pass, so a
                // path containing "%2" is kept as it is.
                ShowInformation(tr("错误"), tr("无法写入 %1：%2").arg(path, CoreText(written.error())), window);
                return;
            }
            ShowInformation(tr("提示"), tr("已导出 %1 条到 %2").arg(QString::number(count), path), window);
        });
}

}  // namespace stakeboard::ui
