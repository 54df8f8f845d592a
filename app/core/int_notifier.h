// An observable integer: listeners hear `changed` only when the value really
// changes.
#pragma once

#include <QObject>

namespace zr {

class IntNotifier : public QObject {
  Q_OBJECT

 public:
  explicit IntNotifier(int initial = 0, QObject* parent = nullptr)
      : QObject(parent), _value(initial) {}

  int value() const { return _value; }
  void setValue(int value) {
    if (value == _value) return;
    _value = value;
    emit changed(_value);
  }

 signals:
  void changed(int value);

 private:
  int _value;
};

}  // namespace zr
