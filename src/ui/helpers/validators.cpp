/*
 * Builds the input checks that forms run on a text: each factory returns a callable that gives
 * nothing for an accepted text and a translated message for a refused one. Messages are translated
 * when the check runs, not when it is built, so a validator made before a language change answers
 * in the new language. Checks hold no changing state and can be chained with InputValidateBoth.
 */
#include "ui/helpers/validators.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "core/utils/text.h"

namespace stakeboard::ui {

namespace {

QString controlCharRefusal() {
    return QCoreApplication::translate("Validators", "不能包含控制字符");
}

}  // namespace

// Walking UTF-16 units is enough: control codes all lie below U+00A0, so half of a surrogate pair
// cannot be mistaken for one.
bool HasControlChar(const QString& text) {
    for (const QChar c : text) {
        if (utils::IsControlCode(c.unicode())) {
            return true;
        }
    }
    return false;
}

Validator InputValidateName(int maxChars) {
    const int limit = maxChars == 0 ? 30 : maxChars;
    return [limit](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QCoreApplication::translate("Validators", "不能为空");
        }
        if (HasControlChar(text)) {
            return controlCharRefusal();
        }
        // Code points, not UTF-16 units: a character outside the BMP counts once.
        if (text.toUcs4().size() > limit) {
            return QCoreApplication::translate("Validators", "不超过%1个字符").arg(limit);
        }
        // sc:Han is the Han script proper; \p{Han} would also let CJK punctuation through.
        static const QRegularExpression first(QStringLiteral("^[a-zA-Z0-9\\p{sc:Han}]"));
        // Only the first character is tested. Digits are ASCII here, so a name starting with a
        // full-width digit is refused.
        if (!first.match(text).hasMatch()) {
            return QCoreApplication::translate("Validators", "以字母、数字或中文开头");
        }
        return std::nullopt;
    };
}

Validator InputValidatePort() {
    return [](const QString& text) -> std::optional<QString> {
        // The pattern runs before the conversion because toLongLong skips surrounding blanks: "
        // 80" would otherwise pass. "+80" is accepted, while "-1" fits the pattern and fails the
        // range.
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+\\z"));
        if (integer.match(text).hasMatch()) {
            bool ok = false;
            const qlonglong port = text.toLongLong(&ok);
            // A number too long for 64 bits clears ok and is refused like one out of range.
            if (ok && port >= 1 && port <= 65535) {
                return std::nullopt;
            }
        }
        return QCoreApplication::translate("Validators", "端口格式错误");
    };
}

Validator InputValidateNotEmpty() {
    return [](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QCoreApplication::translate("Validators", "不能为空");
        }
        return std::nullopt;
    };
}

Validator InputValidateNoControl() {
    return [](const QString& text) -> std::optional<QString> {
        if (HasControlChar(text)) {
            return controlCharRefusal();
        }
        return std::nullopt;
    };
}

Validator InputValidateBoth(Validator first, Validator second) {
    return [first = std::move(first), second = std::move(second)](const QString& text) -> std::optional<QString> {
        // The second check does not run on a text the first refused, so the order of the arguments
        // picks the message when both would refuse.
        if (std::optional<QString> rejected = first(text)) {
            return rejected;
        }
        return second(text);
    };
}

Validator InputValidateIP() {
    return [](const QString& text) -> std::optional<QString> {
        // \z rather than $: a trailing line feed must not pass.
        static const QRegularExpression shape(QStringLiteral("^(?:[0-9]{1,3}\\.){3}[0-9]{1,3}\\z"));
        // A node reached over TLS: "https://" and an IPv4 address or a host name, without a port.
        static const QRegularExpression tls(QStringLiteral(
            "^[hH][tT][tT][pP][sS]://(?:(?:[0-9]{1,3}\\.){3}[0-9]{1,3}|"
            "(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)*[A-Za-z](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)\\z"));
        if (!shape.match(text).hasMatch() && !tls.match(text).hasMatch()) {
            return QCoreApplication::translate("Validators", "ip格式不对");
        }
        return std::nullopt;
    };
}

}  // namespace stakeboard::ui
