// Saving a rendered image as a PNG file in the user's Downloads folder (the
// documents folder when the platform reports no Downloads folder).
#pragma once

#include "core/file_name.h"
#include "core/save_folders.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace zr {

// Writes the bytes to the folder `folders` gives under the safe form of the file name,
// replacing a file of that name atomically and flushing it to disk. Returns
// the written path, or nothing on any failure (no folder, no permission,
// a full disk, no usable name).
QCoro::Task<std::optional<QString>> savePngBytes(QByteArray bytes, QString fileName, SaveFolders folders = {});

}  // namespace zr
