/*
 * Collects slices in one buffer and yields to the event loop after each, until an empty read ends
 * the loop.
 */
#include "core/file_read.h"

#include <QFile>

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

namespace zr {

QCoro::Task<QByteArray> readFileInSlices(QString path, qint64 limit, qint64 slice) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw FileReadError("cannot open " + path.toStdString());
  const qint64 size = file.size();
  if (size > limit) throw FileTooLarge(size, limit);
  // A slice of 0 or less would never advance.
  slice = std::max<qint64>(slice, 4096);
  QByteArray bytes;
  bytes.reserve(size);
  while (true) {
    // Asks for at most one byte past the limit: after 100 of 100 bytes it requests 1, which
    // reveals a file that has grown.
    const QByteArray part = file.read(std::min(slice, limit + 1 - bytes.size()));
    if (part.isEmpty()) {
      if (file.error() != QFileDevice::NoError) throw FileReadError(file.errorString().toStdString());
      break;
    }
    bytes.append(part);
    if (bytes.size() > limit) throw FileTooLarge(bytes.size(), limit);
    // Let the event loop run before the next slice.
    const std::chrono::milliseconds none(0);
    co_await QCoro::sleepFor(none);
  }
  co_return bytes;
}

}  // namespace zr
