#pragma once

#include "fonts.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace assetgen {

// An empty, fully transparent ARGB32 premultiplied canvas of the given size,
// with a fixed resolution (96 dpi) so saved files do not depend on the screen.
QImage transparentCanvas(int width, int height);

// The Tidewell mark: a rounded tile in the accent blue with a moon over
// three tide waves. `size` is the side in pixels; below 40 pixels a simpler
// variant with bolder strokes keeps it legible.
QImage renderLogo(int size);

// How one coin is drawn: a disc in the coin's colour with a mark on it.
struct CoinStyle {
    QString symbol;   // lower case, as in the asset's file name
    QColor disc;      // main colour of the disc
    QString mark;     // a drawn mark's name ("eth", "sol", ...) or text to letter
    QColor ink = QColor(0xFF, 0xFF, 0xFF); // colour of the mark
};

// The coins that ship with an image, in a fixed order.
const QList<CoinStyle> &coinStyles();

// Draws a coin image of `size` x `size` pixels.
QImage renderCoin(const CoinStyle &style, const FontSet &fonts, int size = 128);

// The dark, text-free background of the invite poster.
QImage renderPosterBackground(int width, int height);

} // namespace assetgen
