// The one input limit of the app: keeps a one-line or multi-line field at
// `limit` user-perceived characters (what goes past it, typed or pasted, is
// cut off at a character's edge, never inside one) and shows "n/limit" in
// `counter` when one is given.
#pragma once

#include "core/graphemes.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zr {

class CharLimit : public QObject {
  Q_OBJECT
 public:
  CharLimit(QLineEdit* field, int limit, QLabel* counter = nullptr);
  CharLimit(QPlainTextEdit* field, int limit, QLabel* counter = nullptr);
  int limit() const { return _limit; }

 private:
  void apply();
  QPointer<QLineEdit> _line;
  QPointer<QPlainTextEdit> _multi;
  QPointer<QLabel> _counter;
  int _limit;
};

}  // namespace zr
