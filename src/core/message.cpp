/*
 * Composes and compares messages. A Text is either outside text or a format whose arguments are
 * Texts too, so composing and comparing both recurse, and Error takes its plain message from the
 * same Text.
 */
#include "core/message.h"

#include <cstring>

#include "core/error.h"

namespace stakeboard {

Text Text::argument(const Error& error) {
    return error.text.format() != nullptr ? error.text : Text(error.message);
}

Text Text::argument(Error&& error) {
    return error.text.format() != nullptr ? std::move(error.text) : Text(std::move(error.message));
}

void Text::appendTo(std::string& out) const {
    if (format_ == nullptr) {
        out += outside_;
        return;
    }
    for (const char* c = format_; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] >= '1' && c[1] <= '9') {
            const size_t index = static_cast<size_t>(c[1] - '1');
            // A number beyond the arguments is copied as it stands, as is a lone '%'.
            if (index < args_.size()) {
                args_[index].appendTo(out);
                ++c;
                continue;
            }
        }
        out += *c;
    }
}

bool Text::operator==(const Text& other) const {
    // Equal literals may sit at different addresses, so the characters decide when the pointers
    // differ; outside text never equals a format.
    const bool sameFormat = format_ == other.format_ || (format_ != nullptr && other.format_ != nullptr &&
                                                         std::strcmp(format_, other.format_) == 0);
    return sameFormat && outside_ == other.outside_ && args_ == other.args_;
}

std::string Text::original() const {
    std::string out;
    appendTo(out);
    return out;
}

Error::Error(Text said, bool unknown) : outcomeUnknown(unknown) {
    if (said.format() == nullptr) {
        message = said.outside();  // outside text: the message says it all
        return;
    }
    // Composed first, because the next line moves `said` away.
    message = said.original();
    text = std::move(said);
}

}  // namespace stakeboard
