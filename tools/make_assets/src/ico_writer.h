#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace assetgen {

// One image of a Windows icon file.
struct IcoImage {
    enum class Storage { Png, Bitmap };

    QImage image;          // any format; converted to ARGB32 internally
    int bitsPerPixel = 32; // 4, 8 or 32 for bitmaps; 32 for PNG
    Storage storage = Storage::Bitmap;
};

// Builds the bytes of an .ico file holding `images` in the given order.
//
// PNG entries hold the image as PNG. Bitmap entries hold a DIB
// (BITMAPINFOHEADER with doubled height, colour data bottom-up, then the 1-bit
// AND mask): at 4 and 8 bits a palette of 16 or 256 colours chosen from the
// image, at 32 bits BGRA with straight alpha. Pixels with alpha below 128 are
// transparent in the AND mask and palette index 0 (black) in the colour data,
// so that old mask-based drawing leaves the background untouched.
//
// Returns an empty array when an image is empty, larger than 256 pixels, or
// asks for a depth the format cannot hold.
QByteArray writeIco(const QList<IcoImage> &images);

} // namespace assetgen
