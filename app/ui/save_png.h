// Saving a rendered image as a PNG file in the user's Downloads folder (the
// documents folder when the platform reports no Downloads folder).
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QStandardPaths>
#include <QString>

#include <functional>
#include <optional>

namespace zr {

// The file name reduced to a bare, safe name: its last path component, with
// control characters removed, characters that file systems refuse replaced
// by "_", and leading and trailing dots and spaces dropped ("../../x/BTC.png"
// -> "BTC.png"). Empty when nothing usable remains.
QString safeFileName(const QString& fileName);

// Writes the bytes to the folder under the safe form of the file name,
// replacing a file of that name atomically and flushing it to disk. Returns
// the written path, or nothing on any failure (no folder, no permission,
// a full disk, no usable name).
QCoro::Task<std::optional<QString>> savePngBytes(QByteArray bytes, QString fileName);

struct SavePng {
  // Where the folders are looked up (QStandardPaths unless a test replaces it).
  static std::function<QString(QStandardPaths::StandardLocation)> folderOf;
};

}  // namespace zr
