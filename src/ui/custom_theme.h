#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

namespace stakeboard::ui {

enum class ThemeVariant { Light, Dark };

// The console's look, asked by name as the pages ask for it. Sizes are in device-independent pixels.
// Only two sizes differ from the default theme: text (13 on a desktop, 9 on a mobile device) and inline
// icons (11 on a mobile device); every other answer is the default theme's.
class CustomTheme {
public:
    // Colour names: "foreground", "background", "primary" (the accent), "button", "disabled", "error",
    // "warning", "separator", "shadow" (translucent black, the tips' colour at rest), "hover", "focus",
    // "onPrimary" (text on the accent). Unknown names give the foreground colour.
    static QColor Color(const QString& name, ThemeVariant variant = ThemeVariant::Light);
    // The font for text of the given size ("text" for ordinary text, "headingText" for card titles).
    static QFont Font(const QString& sizeName = QStringLiteral("text"));
    // An icon by its theme name ("menu", "home", "brokenImage", "account", "mediaStop", "contentAdd",
    // "documentCreate", "delete", "arrowForward", "grid", "hourglass", "contentUndo", "contentCopy",
    // "contentRemove"), drawn in `colour`.
    static QIcon Icon(const QString& name, const QColor& colour);
    static QIcon Icon(const QString& name) { return Icon(name, Color(QStringLiteral("foreground"))); }
    static int Size(const QString& name);
    static int Size(const QString& name, bool mobile);

    // The toolkit's own judgement of the device: true only for builds on mobile systems.
    static bool IsMobile();

    // The default theme's size for a name; 0 for names it does not know.
    static int DefaultSize(const QString& name);
};

// The theme's foreground colour, the colour of ordinary text.
inline QColor ForegroundColor() {
    return CustomTheme::Color(QStringLiteral("foreground"));
}

}  // namespace stakeboard::ui
