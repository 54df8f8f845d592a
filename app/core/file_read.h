// Reading a whole file without stalling the UI: the file is read in slices,
// and the event loop runs between slices (timers fire, the window repaints,
// input is answered). Everything stays on the UI thread.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace zr {

// The file could not be opened or read to its end.
class FileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file holds more than the caller takes; nothing of it was kept.
class FileTooLarge : public std::runtime_error {
 public:
  FileTooLarge(qint64 size, qint64 limit)
      : std::runtime_error("file too large"), size(size), limit(limit) {}
  qint64 size;
  qint64 limit;
};

// The bytes of the file at `path`, read `slice` bytes at a time. Throws
// FileTooLarge, before reading anything, when the file is larger than
// `limit` (and when it grows past it while being read), and FileReadError
// when it cannot be read.
QCoro::Task<QByteArray> readFileInSlices(QString path, qint64 limit, qint64 slice = qint64(1) << 20);

}  // namespace zr
