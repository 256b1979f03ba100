#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Marks a text of the console's own for Qt's translation tools where it is written. lupdate finds
// QT_TRANSLATE_NOOP("Context", "text") by name in any source, Qt or not; here, as in Qt, it is the text itself,
// so the layers below the window stay free of Qt. They write every text in the context "CoreText", which the
// window looks up (ui/helpers/core_text). A `//:` comment on the line before is the translators' note.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace stakeboard {

namespace detail {

// Whether the placeholders of `format` are exactly %1 … %count, each used at least once; no other %digit.
consteval bool PlaceholdersFit(const char* format, size_t count) {
    bool used[10] = {};
    for (const char* c = format; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] >= '0' && c[1] <= '9') {
            const size_t number = static_cast<size_t>(c[1] - '0');
            if (number == 0 || number > count) {
                return false;
            }
            used[number] = true;
            ++c;
        }
    }
    for (size_t i = 1; i <= count; ++i) {
        if (i > 9 || !used[i]) {
            return false;
        }
    }
    return true;
}

// Not constexpr: reached while a format is checked, it stops the compilation there.
void FormatPlaceholdersDoNotFitItsArguments();

}  // namespace detail

// The format of a message of the console's own, filled by `Args`: a string literal (marked for translation
// where it is written), its placeholders %1 … %n checked at compile time against the arguments, as
// std::format_string checks its braces. Only a literal or a constant can be a format: outside text never is.
template <typename... Args>
struct BasicFormat {
    consteval BasicFormat(const char* format) : text(format) {  // NOLINT: implicit, as std::format_string
        if (!detail::PlaceholdersFit(format, sizeof...(Args))) {
            detail::FormatPlaceholdersDoNotFitItsArguments();
        }
    }
    const char* text;
};

template <typename... Args>
using FormatFor = BasicFormat<std::type_identity_t<Args>...>;

// A text of the console's own without arguments: a figure's name, a kind of value.
using Format = BasicFormat<>;

struct Error;

// A message as the window needs it to show it in its language: a format of the console's own and the
// arguments that fill it, or outside text. Outside text — a name, a key, a path, a value a node sent, a
// system's or a node's own error — is kept as it came: never translated, never read as a format. An argument
// is outside text, a number (kept as its decimal digits) or another message of the console's own, itself
// translated in turn (the reason inside "节点地址无效：%1"). Like Bitcoin Core's bilingual_str, minus the
// translation, which the window does by lookup.
class Text {
public:
    Text() = default;

    // Outside text, kept as it came.
    template <typename S>
    requires std::same_as<std::remove_cvref_t<S>, std::string> Text(S&& outside)
        : outside_(std::forward<S>(outside)) {}  // NOLINT: implicit, as a std::string argument

    // A format of the console's own and its arguments (outside text as std::string or std::string_view, a
    // number, a Format, a Text or an Error).
    template <typename... Args>
    explicit Text(FormatFor<Args...> format, Args&&... args) : format_(format.text) {
        args_.reserve(sizeof...(Args));
        (args_.push_back(argument(std::forward<Args>(args))), ...);
    }

    // The format as written in the source (the translation's key); nullptr for outside text.
    const char* format() const { return format_; }
    // Outside text; empty for a format.
    const std::string& outside() const { return outside_; }
    // The arguments, %1 first.
    const std::vector<Text>& args() const { return args_; }

    // The text in Chinese, as standard output, logs and tests read it: each %n of the format replaced by its
    // argument in one pass (an argument's own "%1" stays as it came).
    std::string original() const;

    // Nothing to say: no format and no outside text.
    bool empty() const { return format_ == nullptr && outside_.empty(); }
    // The same format with the same arguments, or the same outside text: compared without composing either.
    bool operator==(const Text& other) const;

private:
    static Text argument(Format format) { return Text(format); }
    static Text argument(const Text& text) { return text; }
    static Text argument(Text&& text) { return std::move(text); }
    static Text argument(const Error& error);
    static Text argument(Error&& error);
    static Text argument(std::string text) { return Text(std::move(text)); }
    static Text argument(std::string_view text) { return Text(std::string(text)); }
    // A bare string literal could be outside text or a text to translate: it must say which.
    static Text argument(const char*) = delete;
    template <typename N>
    requires(std::integral<std::remove_cvref_t<N>> && !std::same_as<std::remove_cvref_t<N>, bool> &&
             !std::same_as<std::remove_cvref_t<N>, char>) static Text argument(N number) {
        return Text(std::to_string(number));
    }

    void appendTo(std::string& out) const;

    const char* format_ = nullptr;
    std::string outside_;
    std::vector<Text> args_;
};

}  // namespace stakeboard
