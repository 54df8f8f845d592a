// Secrets put on the clipboard (the two-factor key, the wallet pairing link,
// which carries the pairing's key) are marked as sensitive for clipboard
// managers, which then keep them out of their history, and taken off the
// clipboard a minute later if it still holds them. Text the user copied
// meanwhile is left alone.
#pragma once

#include <QString>

#include <chrono>

class QTimer;

namespace zr {

class SecretClipboard {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

  // The format that marks the clipboard's text as a secret. Clipboard
  // managers on Linux read it; on Windows the same copy carries the formats
  // that keep it out of the clipboard history and the cloud clipboard.
  static const QString kHintFormat;

  // Puts `secret` on the clipboard as plain text, marked; clears it after
  // the delay when the clipboard still holds this copy.
  static void copy(const QString& secret);

 private:
  static std::chrono::milliseconds _clearAfter;  // one minute
  // The clearing of the newest copy, running while it is due.
  static QTimer* _timer();
};

}  // namespace zr
