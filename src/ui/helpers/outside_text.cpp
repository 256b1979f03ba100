#include "ui/helpers/outside_text.h"

#include "core/utils/text.h"
#include "ui/helpers/core_text.h"

namespace stakeboard::ui {

QString CutText(const QString& text, int limit) {
    const qsizetype keep = limit > 0 ? limit : 0;
    if (text.size() <= keep) {
        return text;  // fewer UTF-16 units than the limit: fewer characters too
    }
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) {
            continue;  // the second half of a character already counted
        }
        if (characters == keep) {
            return text.left(i) + QStringLiteral("...");
        }
        ++characters;
    }
    return text;
}

QString NodeText(const std::string& text) {
    // The message is shown in the window's language before it is cut, so that a known message is still
    // whole when it is looked up. A runaway reply is cut past the dialogs' bound first (a character takes
    // at most four bytes), so that the lookup never reads megabytes.
    if (text.size() > static_cast<size_t>(NodeTextLimit) * 4) {
        return CutText(CoreText(utils::TruncateRightString(text, NodeTextLimit)), NodeTextLimit);
    }
    return CutText(CoreText(text), NodeTextLimit);
}

QString NodeLabelText(const std::string& text) {
    return QString::fromStdString(utils::TruncateRightString(text, LabelTextLimit));
}

QString PlainToolTip(const QString& text) {
    if (text.isEmpty()) {
        return QString();
    }
    // The leading element makes Qt read the tip as rich text whatever follows, so the escapes are shown as
    // the characters they stand for.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + CutText(text, OutsideTextLimit).toHtmlEscaped() +
           QStringLiteral("</p>");
}

}  // namespace stakeboard::ui
