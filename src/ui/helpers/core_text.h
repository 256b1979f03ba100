#pragma once

#include <QString>

#include <string>

// The texts the layers below the window write (refusals, file and reply errors, transport failures) are in
// Chinese; this is where the window shows them in the user's language. Node text inside them is kept as it
// came. GUI thread only.
namespace stakeboard::ui {

// `text` (UTF-8, as a core, rpc or poll error carries it) in the window's language.
QString CoreText(const std::string& text);

}  // namespace stakeboard::ui
