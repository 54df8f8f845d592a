#pragma once

#include "fonts.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace assetgen {

struct GeneratedFile {
    QString path; // relative to the repository root
    QByteArray bytes;
};

// Paths of the generated files, relative to the repository root.
inline constexpr char kLogoPath[] = "assets/logo_v2.png";
inline constexpr char kCoinDir[] = "assets/coins";
inline constexpr char kPosterPath[] = "assets/invite_poster_bg.jpg";
inline constexpr char kRingtonePath[] = "assets/audio/ringtone.wav";
inline constexpr char kRingbackPath[] = "assets/audio/ringback.wav";
inline constexpr char kIconPath[] = "runner/windows/resources/app_icon.ico";

// The poster is 360 logical pixels wide and shared at three times that size.
inline constexpr int kPosterWidth = 1080;
inline constexpr int kPosterHeight = 2040;
inline constexpr int kLogoSize = 512;
inline constexpr int kCoinSize = 128;

// Renders every asset in memory. Empty when the fonts are incomplete or an
// encoder fails; `error` then says why.
QList<GeneratedFile> renderAll(const FontSet &fonts, QString *error);

// Writes `files` below `root`, creating folders; false with `error` on failure.
bool writeAll(const QString &root, const QList<GeneratedFile> &files, QString *error);

} // namespace assetgen
