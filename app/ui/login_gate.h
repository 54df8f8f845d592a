// Shown in place of a screen that needs a logged-in user: a lock, a title
// naming the feature, a hint, and a button that opens the login screen.
#pragma once

#include <QWidget>

class QPushButton;

namespace zr {

class ZrLabel;

class LoginGate : public QWidget {
  Q_OBJECT

 public:
  explicit LoginGate(const QString& featureName, QWidget* parent = nullptr);

  QString featureName() const { return _name; }
  ZrLabel* titleLabel() const { return _title; }
  ZrLabel* subtitleLabel() const { return _subtitle; }
  QPushButton* loginButton() const { return _button; }

 private:
  void openLogin();

  QString _name;
  ZrLabel* _title;
  ZrLabel* _subtitle;
  QPushButton* _button;
};

}  // namespace zr
