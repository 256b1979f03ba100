#pragma once

#include <QString>

#include <string>

// Outside text — node replies and errors, names, keys, addresses — as the console shows it: exactly as it
// came, never read as markup, and cut before it can swamp a widget. GUI thread only, no lock taken.
namespace stakeboard::ui {

// Node text in a dialog is shown whole (the panels' tips cut it to 60 characters): only a text longer than
// any real message, a reply of megabytes, is cut past this many characters and "...", so that laying it out
// cannot hold the window up.
inline constexpr int NodeTextLimit = 4096;
// Any other outside text shown whole (a key, an address) is cut past this many characters, far beyond any
// real one, so that a reply of megabytes cannot hold the window up while it is laid out.
inline constexpr int OutsideTextLimit = 512;

// The first `limit` characters (code points: a surrogate pair counts once) and "..." when the text is longer;
// else the text.
QString CutText(const QString& text, int limit);

// A node's or a lower layer's message (UTF-8) for a dialog: in the window's language (CoreText), whole up
// to NodeTextLimit characters.
QString NodeText(const std::string& text);

// Node text in a label (a name or an address a node sent, shown beside its caption) is cut as the panels'
// tips cut it: 60 characters and "...".
inline constexpr int LabelTextLimit = 60;

// A node's text (UTF-8) for a label, shown as it came (the label is plain text) and cut to LabelTextLimit
// characters. Cut before it becomes a QString, so a reply of megabytes costs no more than a short one.
QString NodeLabelText(const std::string& text);

// A tooltip that shows `text` as typed. Qt takes a tooltip for rich text when it looks like markup (and
// would then load what an <img> names); this one is always rich text whose content is `text` escaped, its
// blanks and line breaks kept. Cut to OutsideTextLimit characters; empty for an empty text (no tooltip).
QString PlainToolTip(const QString& text);

}  // namespace stakeboard::ui
