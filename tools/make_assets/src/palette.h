#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

namespace assetgen {

// Colour reduction for the paletted icon images.
//
// `buildPalette` picks at most `maxColors` opaque colours that represent the
// pixels of `image` whose alpha is at least `alphaThreshold`: every distinct
// colour when there are few enough, otherwise a median cut refined by a few
// rounds of k-means. The result is sorted and the same for the same input.
QList<QRgb> buildPalette(const QImage &image, int maxColors, int alphaThreshold = 128);

// Index of the palette entry nearest to `color` (alpha ignored).
int nearestIndex(const QList<QRgb> &palette, QRgb color);

} // namespace assetgen
