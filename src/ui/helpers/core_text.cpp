#include "ui/helpers/core_text.h"

#include <QCoreApplication>

#include <string_view>

#include "core/utils/text.h"
#include "ui/helpers/outside_text.h"

namespace stakeboard::ui {

namespace {

// Outside text as the window shows it: cut past NodeTextLimit characters (the longest any view shows, a
// dialog's) before it is converted, so that a node's text of megabytes costs what a page of it does. The cut
// reads at most 4 bytes per character kept.
QString outsideText(const std::string& text) {
    if (text.size() <= static_cast<size_t>(NodeTextLimit)) {
        return QString::fromStdString(text);  // fewer bytes than the limit: fewer characters too
    }
    return QString::fromStdString(utils::TruncateRightString(text, NodeTextLimit));
}

void append(const Text& text, QString& out) {
    if (text.format() == nullptr) {
        out += outsideText(text.outside());
        return;
    }
    // The format as the translator has it, or as written when it has none.
    const QString wording = QCoreApplication::translate("CoreText", text.format());
    const std::vector<Text>& args = text.args();
    // One pass: an argument's own "%1" is never read as a placeholder.
    for (qsizetype i = 0; i < wording.size(); ++i) {
        const QChar c = wording[i];
        if (c == u'%' && i + 1 < wording.size() && wording[i + 1] >= u'1' && wording[i + 1] <= u'9') {
            const size_t index = static_cast<size_t>(wording[i + 1].unicode() - u'1');
            if (index < args.size()) {
                append(args[index], out);
                ++i;
                continue;
            }
        }
        out += c;
    }
}

}  // namespace

QString CoreText(const Text& text) {
    QString out;
    append(text, out);
    return out;
}

QString CoreText(const Error& error) {
    return error.text.format() != nullptr ? CoreText(error.text) : outsideText(error.message);
}

}  // namespace stakeboard::ui
