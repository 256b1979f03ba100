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

QString NodeText(const Error& error) {
    // Translated whole, then cut: the outside text inside is cut far beyond this limit on its way in.
    return CutText(CoreText(error), NodeTextLimit);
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
