// The password reset screen ("/forgot-password"): a new password set with a
// code sent to the account's e-mail address.
#pragma once

#include <QCoroTask>
#include <QWidget>

class QTimer;

namespace zr {

// These declarations are enough for the pointers below. Code that calls a member of one of these
// widgets through an accessor must include the header that defines it.
class AuthField;
class CodeButton;
class ErrorBox;
class FormButton;
class PhishingNotice;
class TitleBar;

class ForgotPasswordPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kMinLength = 8;

  explicit ForgotPasswordPage(QWidget* parent = nullptr);
  ~ForgotPasswordPage() override;

  bool isBusy() const { return _busy; }
  int countdown() const { return _countdown; }
  QString errorText() const;

  AuthField* emailField() const { return _email; }
  AuthField* codeField() const { return _code; }
  AuthField* passwordField() const { return _password; }
  AuthField* confirmField() const { return _confirm; }
  CodeButton* codeButton() const { return _codeBtn; }
  FormButton* submitButton() const { return _submitBtn; }
  ErrorBox* errorBox() const { return _error; }
  PhishingNotice* phishingNotice() const { return _notice; }
  TitleBar* titleBar() const { return _bar; }

 private:
  // QCoro starts a Task at once and lets it run on after the returned object is dropped. The body
  // can therefore resume after the page is deleted, and must check for that before it touches a
  // member.
  QCoro::Task<void> _submit();
  QCoro::Task<void> _sendCode();
  void _startCountdown();
  void _tick();

 private:
  void setBusy(bool busy);
  void setError(const QString& text);
  void refreshCodeButton();

  bool _busy = false;
  int _countdown = 0;
  // Unlike _busy and _countdown, the pointers from here on have no initialiser, so the constructor
  // must set each one before anything reads it.
  QTimer* _timer;
  TitleBar* _bar;
  AuthField* _email;
  AuthField* _code;
  AuthField* _password;
  AuthField* _confirm;
  CodeButton* _codeBtn;
  PhishingNotice* _notice;
  ErrorBox* _error;
  FormButton* _submitBtn;
};

void registerForgotPasswordPage();

}  // namespace zr
