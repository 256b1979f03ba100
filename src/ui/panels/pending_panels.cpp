#include <QLabel>

#include "ui/panels/panels.h"
#include "ui/widgets/card.h"

// The panels whose operations the console does not offer yet: a plain card in their section, so the
// sections already follow the address's role.
namespace stakeboard::ui::panels {

namespace {

QWidget* placeholder(const char* objectName) {
    auto* text = new QLabel(QStringLiteral("此操作暂未开放"));
    auto* card = new Card(QString(), QString(), text);
    card->setObjectName(QString::fromLatin1(objectName));
    return card;
}

}  // namespace

QWidget* contentOfDepositinItem(QWidget*, const std::shared_ptr<Peer>&) {
    return placeholder("depositinPanel");
}

QWidget* contentOfCommunityItem(QWidget*, const std::shared_ptr<Peer>&) {
    return placeholder("communityPanel");
}

QWidget* contentOfLightItem(QWidget*, const std::shared_ptr<Peer>&) {
    return placeholder("lightPanel");
}

QWidget* contentOfNamesItem(QWidget*, const std::shared_ptr<Peer>&) {
    return placeholder("namesPanel");
}

QWidget* contentMultSignItem(QWidget*, const std::shared_ptr<Peer>&) {
    return placeholder("multSignPanel");
}

}  // namespace stakeboard::ui::panels
