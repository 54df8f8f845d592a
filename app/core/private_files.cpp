/*
 * Sets owner-only modes on the app's folders and files, either one at a time as they are made or
 * over a whole existing tree with mend().
 */
#include "core/private_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zr {

bool PrivateFiles::makeFolder(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) return QFile::setPermissions(path, kFolder);
  const QString parent = info.absolutePath();
  if (!QDir().mkpath(parent)) return false;
  // Made with its mode: never open to others, not even for a moment.
  return QDir().mkdir(path, kFolder) || QFileInfo(path).isDir();
}

bool PrivateFiles::prepareFile(const QString& path) {
  if (!makeFolder(QFileInfo(path).absolutePath())) return false;
  QFile file(path);
  if (file.exists()) return file.setPermissions(kFile);
  // NewOnly refuses a file that already exists, so one made by someone else since the check above
  // is not emptied; it counts as success.
  return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFile) || file.exists();
}

void PrivateFiles::mend(const QString& folder) {
  const QFileInfo root(folder);
  if (!root.isDir() || root.isSymLink()) return;
  // The top folder comes first, since without its read and enter rights the walk below would find
  // nothing.
  QFile::setPermissions(folder, kFolder);
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo entry(it.next());
    // Setting permissions through a link would change its target, which may lie outside the
    // folder.
    if (entry.isSymLink()) continue;
    QFile::setPermissions(entry.filePath(), entry.isDir() ? kFolder : kFile);
  }
}

}  // namespace zr
