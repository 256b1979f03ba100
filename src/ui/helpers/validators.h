#pragma once

#include "ui/widgets/form_dialog.h"

namespace stakeboard::ui {

// Names: not empty, no control character, at most `maxChars` characters (0 means 30), beginning with an
// ASCII letter, an ASCII digit or a Han character. Messages: "不能为空", "不能包含控制字符",
// "不超过%d个字符", "以字母、数字或中文开头".
Validator InputValidateName(int maxChars);

// A decimal integer (optional sign) from 1 to 65535; else "端口格式错误".
Validator InputValidatePort();

// Any text but the empty one; else "不能为空".
Validator InputValidateNotEmpty();

// Any text without a control character (C0, TAB, CR and LF included, or DEL), the empty one included;
// else "不能包含控制字符". For passwords and credentials, which would otherwise carry a pasted line break
// into a request or the file.
Validator InputValidateNoControl();

// The first rejection of `first`, then of `second`; accepted when both accept.
Validator InputValidateBoth(Validator first, Validator second);

// True when `text` holds a control character: C0, DEL or C1 (utils::IsControlCode).
bool HasControlChar(const QString& text);

// Four groups of one to three decimal digits joined by dots (the shape only: 999.0.0.1 passes), or such an
// address or a host name after "https://" (a node reached over TLS: "https://10.0.0.1", "https://node.example");
// else "ip格式不对".
Validator InputValidateIP();

}  // namespace stakeboard::ui
