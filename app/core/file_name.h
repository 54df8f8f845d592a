// File names that come from outside (a suggested name, a picked file, a
// symbol in a poster's name) made safe for where they go.
#pragma once

#include <QString>
#include <QStringView>

namespace zr {

// What a name may hold. "Controls" are control, format and line or
// paragraph separator characters (newlines, NUL, bidi overrides, U+2028).
struct FileNameRule {
  // Only the last path component counts (what follows the last "/" or "\").
  bool lastComponent = true;
  // Controls are left out; true: each becomes "_".
  bool controlsAsUnderscore = false;
  // Characters that each become "_".
  QStringView refused = u"<>:\"|?*";
  // Leading and trailing dots and spaces are dropped (no hidden file, no
  // name that Windows cuts).
  bool trimDotsAndSpaces = true;
  // At most this many characters, the suffix kept (0: no limit).
  int maxLength = 200;

  // A file written to a folder of the user's (saved images).
  static FileNameRule saved() { return {}; }
  // A file the share plug-in offers for saving: controls show as "_".
  static FileNameRule shared() { return {.controlsAsUnderscore = true}; }
  // The file name inside a quoted multipart header: whatever could end the
  // quotes or the header line becomes "_"; the rest is sent as it is.
  static FileNameRule uploaded() {
    return {.lastComponent = false, .controlsAsUnderscore = true, .refused = u"\"\\",
            .trimDotsAndSpaces = false, .maxLength = 0};
  }
};

// The name under `rule`; empty when nothing usable remains.
QString safeFileName(const QString& fileName, const FileNameRule& rule = FileNameRule::saved());

}  // namespace zr
