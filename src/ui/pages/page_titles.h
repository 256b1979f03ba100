#pragma once

#include <QCoreApplication>
#include <QString>

namespace stakeboard::ui {

// Titles of the pages of the menu; the title names the page. These Chinese texts are the pages' keys
// (the window picks a page by its title); PageTitleText gives the text shown for one.
inline const QString OverviewTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("PageTitles", "全网数据"));
inline const QString PeersTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("PageTitles", "节点"));
inline const QString GroupsTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("PageTitles", "分组"));
// The fleet's lasting log of events and wallet operations (pages/events_page.h).
inline const QString EventsTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("PageTitles", "事件"));

// A page title (one of those above) as the window shows it, in the window's language.
inline QString PageTitleText(const QString& title) {
    return QCoreApplication::translate("PageTitles", title.toUtf8().constData());
}

}  // namespace stakeboard::ui
