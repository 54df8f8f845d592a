// The message search: a query field in the top bar, and the hits of the
// back-end's search over all the user's conversations, for reading only.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace zr {

class ChatSearchPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit ChatSearchPage(QWidget* parent = nullptr);

  const QJsonArray& hits() const { return _hits; }
  bool loading() const { return _loading; }
  bool searched() const { return _searched; }
  QLineEdit* field() const { return _field; }

 private:
  // One search for the field's text; a blank text does nothing. Only the
  // newest search's reply is applied.
  QCoro::Task<void> _search();

 signals:
  void rebuilt();

 private:
  void rebuild();

  QJsonArray _hits;
  bool _loading = false;
  bool _searched = false;
  quint64 _generation = 0;
  QLineEdit* _field = nullptr;
  QVBoxLayout* _rows = nullptr;
};

}  // namespace zr
