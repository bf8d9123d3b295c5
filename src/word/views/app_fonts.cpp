/*
 * Sets the application font with its fallbacks, then compares the families the window needs with
 * those installed and returns the gaps as text. It only reports: the font is set even when
 * families are missing.
 */
#include "word/views/app_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace {

// Order matters: a character is drawn by the first family that has it, so emoji come last.
const QStringList kWxwk = {QStringLiteral("LXGW WenKai"), QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("Noto Color Emoji")};

// The families the window cannot do without.
QStringList requiredFontFamilies() {
    return kWxwk + QStringList{QStringLiteral("Material Icons"), QStringLiteral("DejaVu Sans Mono")};
}

}  // namespace

QString installAppFonts() {
    // Emoji named explicitly: DejaVu claims some emoji code points first and draws them in black.
    QFont::insertSubstitutions(QStringLiteral("wxwk"), kWxwk);
    // The same idea for fixed-width text: Chinese and emoji have named fallbacks instead of
    // whatever the system would choose.
    QFont::insertSubstitutions(QStringLiteral("DejaVu Sans Mono"),
                               {QStringLiteral("LXGW WenKai Mono"), QStringLiteral("Noto Color Emoji")});
    QFont font(QStringLiteral("wxwk"));
    font.setFamilies(QStringList{QStringLiteral("wxwk")} + kWxwk);
    QGuiApplication::setFont(font);

    const QStringList families = QFontDatabase::families();
    QStringList missing;
    // Goes through the whole list before reporting, so one message names every missing family.
    for (const QString &family : requiredFontFamilies())
        if (!families.contains(family)) missing << family;
    if (missing.isEmpty()) return {};
    return QStringLiteral("缺少字体 (missing fonts): %1 — 请运行 scripts/setup")
        .arg(missing.join(QStringLiteral(", ")));
}
