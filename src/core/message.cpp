#include "core/message.h"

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
            if (index < args_.size()) {
                args_[index].appendTo(out);
                ++c;
                continue;
            }
        }
        out += *c;
    }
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
    message = said.original();
    text = std::move(said);
}

}  // namespace stakeboard
