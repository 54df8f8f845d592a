// The screen on which a logged-in user replaces the login password. The
// session stays as it is after the change.
#pragma once

#include <QCoroTask>
#include <QWidget>

namespace zr {

class AuthField;
class FormButton;
class TitleBar;

class ChangePasswordPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinLength = 8;

  explicit ChangePasswordPage(QWidget* parent = nullptr);

  AuthField* oldField() const { return _old; }
  AuthField* newField() const { return _new; }
  AuthField* confirmField() const { return _confirm; }
  FormButton* submitButton() const { return _button; }
  TitleBar* titleBar() const { return _bar; }
  bool isBusy() const { return _busy; }

  QCoro::Task<void> _submit();

 private:
  AuthField* _field(const QString& hint, int icon);
  void setBusy(bool busy);

  AuthField* _old;
  AuthField* _new;
  AuthField* _confirm;
  FormButton* _button;
  TitleBar* _bar;
  QWidget* _column;
  bool _busy = false;
};

void registerChangePasswordPage();

}  // namespace zr
