// Where a saved file goes: the user's Downloads folder, else the documents
// folder. Each saver holds one: the platform's folders unless a test hands
// it others.
#pragma once

#include <QStandardPaths>
#include <QString>

#include <functional>
#include <utility>

namespace zr {

class SaveFolders {
 public:
  using Lookup = std::function<QString(QStandardPaths::StandardLocation)>;

  SaveFolders() = default;  // the platform's folders

  // Folders read from `lookup` (no function: no folder at all).
  static SaveFolders of(Lookup lookup) {
    SaveFolders f;
    f._lookup = std::move(lookup);
    f._platform = false;
    return f;
  }

  // The folder of a location; empty when there is none.
  QString folderOf(QStandardPaths::StandardLocation location) const {
    if (_platform) return QStandardPaths::writableLocation(location);
    return _lookup ? _lookup(location) : QString();
  }

 private:
  Lookup _lookup;
  bool _platform = true;
};

}  // namespace zr
