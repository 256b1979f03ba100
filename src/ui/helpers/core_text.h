#pragma once

#include <QString>

#include "core/error.h"

// The texts the layers below the window write (refusals, file and reply errors, transport failures) in the
// user's language. A message of theirs carries its format, as written and marked for translation in the
// "CoreText" context where it is made, and its arguments (core/message.h): the window looks the format up
// and puts the arguments in, with no parsing. Outside text (a name, a key, a node's own error) is never
// translated or looked into, only cut. GUI thread only.
namespace stakeboard::ui {

// `text` in the window's language: its format's translation, or the format itself where there is none (no
// translator installed: the window is Chinese; a format such as "PeerAddErr:%1" that names no words), with
// each %n replaced in one pass by argument n — outside text as it came, cut past NodeTextLimit characters;
// a number as its digits; a message of the console's own translated in turn. Without a translation the result
// is text.original() exactly, unless an outside part had to be cut.
//
// Cost: linear in the formats' lengths plus at most NodeTextLimit characters per outside part, whatever
// the size of a node's text (it is cut before it is converted); no search.
QString CoreText(const Text& text);

// An error's message in the window's language: CoreText(error.text), or its outside text, cut, when the whole
// message is outside text.
QString CoreText(const Error& error);

}  // namespace stakeboard::ui
