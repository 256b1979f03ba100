/*
 * Turns names into colours, sizes, fonts and icons. Sizes pass through a few overrides before the
 * default table, and a font is the application's font at the size found that way. An icon name is
 * mapped to an SVG resource, drawn at several sizes, recoloured through its own alpha, and kept in
 * a static cache under name and colour. That cache lasts as long as the process, and no entry is
 * removed from it.
 */
#include "ui/custom_theme.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace stakeboard::ui {

namespace {

// Maps a theme name to its resource path: "account" gives ":/icons/account_circle.svg". A name
// missing from the table gives an empty string, which Icon tests for before it builds a renderer,
// so a new icon needs an entry here as well as its file.
QString iconFile(const QString& name) {
    static const QHash<QString, QString> files = {
        {QStringLiteral("menu"), QStringLiteral("menu")},
        {QStringLiteral("home"), QStringLiteral("home")},
        {QStringLiteral("brokenImage"), QStringLiteral("broken_image")},
        {QStringLiteral("account"), QStringLiteral("account_circle")},
        {QStringLiteral("mediaStop"), QStringLiteral("stop")},
        {QStringLiteral("contentAdd"), QStringLiteral("add")},
        {QStringLiteral("documentCreate"), QStringLiteral("create")},
        {QStringLiteral("delete"), QStringLiteral("delete")},
        {QStringLiteral("arrowForward"), QStringLiteral("arrow_forward")},
        {QStringLiteral("grid"), QStringLiteral("grid_view")},
        {QStringLiteral("hourglass"), QStringLiteral("hourglass_empty")},
        {QStringLiteral("contentUndo"), QStringLiteral("undo")},
        {QStringLiteral("contentCopy"), QStringLiteral("content_copy")},
        {QStringLiteral("contentRemove"), QStringLiteral("remove")},
        {QStringLiteral("bell"), QStringLiteral("bell")},
    };
    const auto found = files.find(name);
    return found == files.end() ? QString() : QStringLiteral(":/icons/%1.svg").arg(*found);
}

QPixmap tinted(QSvgRenderer& renderer, int side, qreal ratio, const QColor& colour) {
    // Pixel size and logical size differ: side 24 at ratio 2.0 allocates 48 by 48 pixels, and with
    // the device pixel ratio set the painter still works in 0 to 24.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, and the tint below uses alpha as its mask, so it has to
    // start out transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // SourceIn keeps the fill only where something was drawn, scaled by its alpha: the SVG's own
    // colours vanish while its shape and soft edges stay.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, side, side), colour);
    return pixmap;
}

}  // namespace

QColor CustomTheme::Color(const QString& name, ThemeVariant variant) {
    const bool dark = variant == ThemeVariant::Dark;
    if (name == QLatin1String("background")) {
        return dark ? QColor(23, 23, 24) : QColor(243, 243, 243);
    }
    if (name == QLatin1String("primary") || name == QLatin1String("focus")) {
        return QColor(41, 111, 246);
    }
    if (name == QLatin1String("onPrimary")) {
        return QColor(255, 255, 255);
    }
    if (name == QLatin1String("button")) {
        return dark ? QColor(40, 41, 46) : QColor(224, 224, 226);
    }
    if (name == QLatin1String("hover")) {
        return dark ? QColor(60, 61, 66) : QColor(208, 208, 212);
    }
    if (name == QLatin1String("disabled")) {
        return dark ? QColor(57, 57, 58) : QColor(158, 158, 158);
    }
    if (name == QLatin1String("error")) {
        return QColor(244, 67, 54);
    }
    if (name == QLatin1String("warning")) {
        return QColor(255, 152, 0);
    }
    if (name == QLatin1String("shadow")) {
        return dark ? QColor(0, 0, 0, 102) : QColor(0, 0, 0, 51);
    }
    if (name == QLatin1String("separator")) {
        return dark ? QColor(0, 0, 0) : QColor(227, 227, 227);
    }
    // "foreground" has no branch of its own and ends up here together with unknown names, so a
    // mistyped name looks like ordinary text colour.
    return dark ? QColor(243, 243, 243) : QColor(33, 33, 33);
}

QFont CustomTheme::Font(const QString& sizeName) {
    QFont font = QApplication::font();
    font.setPixelSize(Size(sizeName));
    return font;
}

QIcon CustomTheme::Icon(const QString& name, const QColor& colour) {
    // Rendering an icon takes ten SVG renders; a page of cards asks for the same few icons thousands of
    // times. Icons are made and used on the GUI thread only.
    static QHash<QString, QIcon> made;
    // The alpha is part of the key, so two strengths of one colour stay apart: "menu" in
    // QColor(33, 33, 33) is stored as "menu/#ff212121".
    const QString key = name + QLatin1Char('/') + colour.name(QColor::HexArgb);
    if (const auto found = made.constFind(key); found != made.constEnd()) {
        return *found;
    }
    const QString file = iconFile(name);
    if (file.isEmpty()) {
        return {};
    }
    QSvgRenderer renderer(file);
    if (!renderer.isValid()) {
        return {};
    }
    QIcon icon;
    for (const int side : {16, 20, 24, 32, 48}) {
        icon.addPixmap(tinted(renderer, side, 1.0, colour));
        icon.addPixmap(tinted(renderer, side, 2.0, colour));
    }
    made.insert(key, icon);
    return icon;
}

bool CustomTheme::IsMobile() {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return true;
#else
    return false;
#endif
}

int CustomTheme::DefaultSize(const QString& name) {
    static const QHash<QString, int> sizes = {
        {QStringLiteral("text"), 14},           {QStringLiteral("headingText"), 24},
        {QStringLiteral("subHeadingText"), 18}, {QStringLiteral("captionText"), 11},
        {QStringLiteral("iconInline"), 20},     {QStringLiteral("padding"), 4},
        {QStringLiteral("innerPadding"), 8},    {QStringLiteral("separatorThickness"), 1},
        {QStringLiteral("inputBorder"), 1},     {QStringLiteral("inputRadius"), 5},
        {QStringLiteral("selectionRadius"), 3},
    };
    return sizes.value(name, 0);
}

int CustomTheme::Size(const QString& name) {
    return Size(name, IsMobile());
}

int CustomTheme::Size(const QString& name, bool mobile) {
    // Tested before the table, so its 14 for "text" is seen only by direct callers of DefaultSize.
    // "iconInline" is 11 on mobile and otherwise falls through to the table's 20.
    if (name == QLatin1String("text")) {
        return mobile ? 9 : 13;
    }
    if (name == QLatin1String("iconInline") && mobile) {
        return 11;
    }
    return DefaultSize(name);
}

}  // namespace stakeboard::ui
