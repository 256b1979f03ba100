#include "ui/pages/status_links.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace stakeboard::ui::peerui {

StatusLinks::StatusLinks(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusLinks"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* heading = new QLabel(tr("筛选状态："), this);
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    for (const NodeStatus status : AllNodeStatuses) {
        auto* link = new QPushButton(this);
        link->setObjectName(QStringLiteral("statusLink%1").arg(StatusRank(status)));
        link->setFlat(true);
        link->setCheckable(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFocusPolicy(Qt::StrongFocus);
        link->setStyleSheet(
            QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                           "padding: 0 4px; border: none; }"
                           "QPushButton:checked { font-weight: bold; text-decoration: none; }"));
        connect(link, &QPushButton::clicked, this,
                [this, status] { emit chosen(active_ == status ? std::nullopt : std::optional<NodeStatus>(status)); });
        links_[static_cast<size_t>(StatusRank(status))] = link;
        layout->addWidget(link);
    }
    layout->addStretch();
}

void StatusLinks::show(const std::array<int, AllNodeStatuses.size()>& counts, std::optional<NodeStatus> active) {
    active_ = active;
    for (const NodeStatus status : AllNodeStatuses) {
        QPushButton* link = links_[static_cast<size_t>(StatusRank(status))];
        const QString text = QStringLiteral("%1 %2").arg(
            NodeStatusText(status), QString::number(counts[static_cast<size_t>(StatusRank(status))]));
        if (link->text() != text) {
            link->setText(text);
            //: a summary link's name for a screen reader: %1 the state and its count ("离线 3")
            link->setAccessibleName(tr("只列出%1").arg(text));
        }
        link->setChecked(active == status);
    }
}

}  // namespace stakeboard::ui::peerui
