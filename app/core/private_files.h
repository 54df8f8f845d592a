// The app's own files are for the user alone: the data folder (preferences,
// chat cache, wallet records, AI chat history) is readable, writable and
// enterable by its owner only (0700), every file in it readable and writable
// by its owner only (0600). Files get their modes when they are made; start-up
// mends a folder left behind by an earlier version.
#pragma once

#include <QFileDevice>
#include <QString>

namespace zr {

struct PrivateFiles {
  static constexpr QFileDevice::Permissions kFolder =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  static constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

  // Makes the folder (its missing parents as usual) with the folder mode, or
  // gives an existing one that mode. False when it can't be made.
  static bool makeFolder(const QString& path);
  // Makes an empty file with the file mode when there is none, or gives an
  // existing one that mode, so that a writer opening it afterwards keeps it
  // private. Makes its folder first. False when that fails.
  static bool prepareFile(const QString& path);
  // Gives the folder the folder mode, and everything under it the folder
  // or the file mode. Links are left as they are.
  static void mend(const QString& folder);
};

}  // namespace zr
