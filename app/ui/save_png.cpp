/*
 * Reduces the requested name to a usable one, finds and creates the target folder, then writes to
 * a temporary file that takes the target's place only on commit.
 */
#include "ui/save_png.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace zr {

QCoro::Task<std::optional<QString>> savePngBytes(QByteArray bytes, QString fileName, SaveFolders folders) {
  const QString name = safeFileName(fileName);
  if (name.isEmpty()) co_return std::nullopt;
  QString folder = folders.folderOf(QStandardPaths::DownloadLocation);
  if (folder.isEmpty()) folder = folders.folderOf(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) co_return std::nullopt;
  if (!QDir().mkpath(folder)) co_return std::nullopt;

  const QString path = QDir(folder).filePath(name);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) co_return std::nullopt;
  // A short write, say 4096 of 5000 bytes, is discarded, so a file already at the path keeps its
  // content.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    co_return std::nullopt;
  }
  if (!file.commit()) co_return std::nullopt;
  co_return path;
}

}  // namespace zr
