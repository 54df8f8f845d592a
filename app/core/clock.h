// The time a service or screen reads. Each holds one: the system clock
// unless a test hands it another (a fixed moment, or one the test moves).
#pragma once

#include <QDateTime>

#include <functional>
#include <utility>

namespace zr {

class Clock {
 public:
  Clock() = default;  // the system clock

  // A clock that reads the moment from `read`.
  static Clock of(std::function<QDateTime()> read) {
    Clock c;
    c._read = std::move(read);
    return c;
  }
  // A clock that reads the moment in ms since the epoch from `readMs`.
  static Clock ofMs(std::function<qint64()> readMs) {
    Clock c;
    c._readMs = std::move(readMs);
    return c;
  }

  QDateTime now() const {
    if (_read) return _read();
    if (_readMs) return QDateTime::fromMSecsSinceEpoch(_readMs());
    return QDateTime::currentDateTime();
  }
  qint64 nowMs() const {
    if (_readMs) return _readMs();
    if (_read) return _read().toMSecsSinceEpoch();
    return QDateTime::currentMSecsSinceEpoch();
  }

 private:
  std::function<QDateTime()> _read;
  std::function<qint64()> _readMs;
};

}  // namespace zr
