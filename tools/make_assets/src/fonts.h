#pragma once

#include <QFont>
#include <QString>

namespace assetgen {

// The bundled font families the drawings use, as registered from the
// repository's font folder (not whatever the system has installed).
struct FontSet {
    QString sans;    // Inter
    QString display; // Space Grotesk
    QString mono;    // JetBrains Mono

    bool isComplete() const { return !sans.isEmpty() && !display.isEmpty() && !mono.isEmpty(); }
};

// Registers every .ttf/.otf file of `dir` with QFontDatabase and returns the
// families found for the three bundled fonts; a family stays empty when its
// files are missing or rejected.
FontSet loadFonts(const QString &dir);

// A font for outline drawing: pixel size, no hinting, no kerning surprises.
QFont outlineFont(const QString &family, int weight, qreal pixelSize);

} // namespace assetgen
