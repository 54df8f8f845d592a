/*
 * Registers the font files of one folder with Qt and turns the resulting family names into fonts
 * for drawing. Qt's font database needs a running QGuiApplication, so loadFonts must come after
 * its construction.
 */
#include "fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace assetgen {

FontSet loadFonts(const QString &dir)
{
    FontSet set;
    const QDir folder(dir);
    const QStringList files =
        folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            continue;
        const QString family = families.first();
        // The prefix test is case-sensitive. Files arrive sorted by name, so when several share a
        // prefix the last accepted one sets the family.
        if (file.startsWith(QLatin1String("Inter")))
            set.sans = family;
        else if (file.startsWith(QLatin1String("SpaceGrotesk")))
            set.display = family;
        else if (file.startsWith(QLatin1String("JetBrainsMono")))
            set.mono = family;
    }
    return set;
}

QFont outlineFont(const QString &family, int weight, qreal pixelSize)
{
    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setHintingPreference(QFont::PreferNoHinting);
    // NoFontMerging keeps Qt from filling missing glyphs from other fonts.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    return font;
}

} // namespace assetgen
