#pragma once

#include <QString>
#include <QStringList>

#include <string>

// The texts the layers below the window write (refusals, file and reply errors, transport failures) are in
// Chinese; this is where the window shows them in the user's language. Node text inside them is kept as it
// came. GUI thread only.
//
// Each text the layers below can write has an entry in a table of patterns: its Chinese wording with
// numbered placeholders (%1, %2 …) in the order the parts stand, the source string of its translation in the
// "CoreText" context. A placeholder holds outside text (a name, a key, a value a node sent: kept as it came,
// never read as a format or translated), a number, or another core text, itself translated by the same table
// (the reason inside "节点地址无效：%1", the "金额" inside "%1不能是负数"). A text that matches no pattern (a
// node's own error) is shown exactly as it came.
namespace stakeboard::ui {

// `text` (UTF-8, as a core, rpc or poll error carries it) in the window's language. Without a translation for
// it (no translator installed: the window is Chinese) the text is returned as QString::fromStdString gives it.
//
// Where outside text inside a message holds a piece of the pattern's own wording, the parse kept is the one in
// which every inner core text is a known one and, among those, the earlier outside part is the longest: a name
// holding "”的地址与第1行的节点“" still comes out whole in the first place. Costs a few hundred nanoseconds for
// a text of pure ASCII or one no pattern starts or ends like, a few microseconds for a matched one.
QString CoreText(const std::string& text);

// The table's source strings, in table order: for the check that every text the layers below write has one.
QStringList CoreTextSources();

}  // namespace stakeboard::ui
