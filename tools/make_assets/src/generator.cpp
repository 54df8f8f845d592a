/*
 * Produces the whole asset set in two stages: renderAll draws, synthesises and encodes into
 * memory, then writeAll puts the results on disk. Because nothing is written until every encoder
 * has succeeded, a failed render leaves existing files as they were. Encoding failures travel as
 * empty byte arrays, which renderAll turns into an error message at the end.
 */
#include "generator.h"

#include "drawing.h"
#include "ico_writer.h"
#include "sounds.h"
#include "wav_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace assetgen {
namespace {

// A negative quality keeps the writer's default. For "png" the value passed in is overridden
// below, so it matters only for other formats such as the poster's JPEG.
QByteArray encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (qstrcmp(format, "png") == 0)
        writer.setQuality(0); // PNG: 0 is the strongest zlib compression
    if (!writer.write(image))
        return {};
    return bytes;
}

QByteArray encodePng(const QImage &image)
{
    return encode(image.convertToFormat(QImage::Format_ARGB32), "png");
}

// Yields ten images: one 256-pixel PNG, then 48, 32 and 16 pixels at 4, 8 and 32 bits each. One
// rendering per size serves all three depths.
QByteArray makeIcon()
{
    QList<IcoImage> images;
    images.append({renderLogo(256), 32, IcoImage::Storage::Png});
    for (int size : {48, 32, 16}) {
        const QImage img = renderLogo(size);
        for (int bits : {4, 8, 32})
            images.append({img, bits, IcoImage::Storage::Bitmap});
    }
    return writeIco(images);
}

} // namespace

QList<GeneratedFile> renderAll(const FontSet &fonts, QString *error)
{
    if (!fonts.isComplete()) {
        if (error)
            *error = QStringLiteral("bundled fonts missing (Inter, JetBrains Mono, Space Grotesk)");
        return {};
    }
    QList<GeneratedFile> files;
    files.append({kLogoPath, encodePng(renderLogo(kLogoSize))});
    for (const CoinStyle &coin : coinStyles())
        files.append({QStringLiteral("%1/%2.png").arg(QLatin1String(kCoinDir), coin.symbol),
                      encodePng(renderCoin(coin, fonts, kCoinSize))});
    files.append({kPosterPath, encode(renderPosterBackground(kPosterWidth, kPosterHeight), "jpg", 90)});
    const Sound ringtone = synthRingtone();
    files.append({kRingtonePath, writeWavMono16(ringtone.samples, ringtone.sampleRate)});
    const Sound ringback = synthRingback();
    files.append({kRingbackPath, writeWavMono16(ringback.samples, ringback.sampleRate)});
    files.append({kIconPath, makeIcon()});

    // Catches a failure of any encoder above, including an empty result from writeIco, and names
    // the first file affected.
    for (const GeneratedFile &f : files) {
        if (f.bytes.isEmpty()) {
            if (error)
                *error = QStringLiteral("could not encode %1").arg(f.path);
            return {};
        }
    }
    return files;
}

bool writeAll(const QString &root, const QList<GeneratedFile> &files, QString *error)
{
    const QDir base(root);
    for (const GeneratedFile &f : files) {
        const QString target = base.filePath(f.path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            if (error)
                *error = QStringLiteral("cannot create the folder of %1").arg(target);
            return false;
        }
        // QSaveFile writes to a temporary file and replaces the target on commit, so a failed
        // write keeps the old file. Files finished earlier in the loop stay replaced.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size() || !out.commit()) {
            if (error)
                *error = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
            return false;
        }
    }
    return true;
}

} // namespace assetgen
