// The app's small modal dialog: a title, optional content, and buttons that
// close it with their result code.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

class QAbstractButton;
class QVBoxLayout;

namespace zr {

// A dialog with a title, optional content, and buttons that close it with
// their result code. Deleted once ask() has its result.
class ZrDialog : public QDialog {
  Q_OBJECT

 public:
  ZrDialog(QWidget* parent, const QString& title);
  // Content under the title.
  QVBoxLayout* body() const { return _body; }
  // A text button closing the dialog with `result`; red when `danger`.
  QAbstractButton* addButton(const QString& text, int result, bool danger = false);

  // Shows the dialog and completes with its result code: 0 when it is
  // dismissed, and 0 when the dialog is destroyed before it finished (its
  // page closed under it).
  static QCoro::Task<int> ask(QDialog* dialog);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVBoxLayout* _body;
  QWidget* _buttons;
};

}  // namespace zr
