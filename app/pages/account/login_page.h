// The login and registration screen ("/login"). Logs in with user name and
// password (plus an authenticator code when the back-end asks for one), or
// registers an account confirmed by an e-mail code. Closes with true after
// success, once the anti-phishing prompt (if any) is done.
#pragma once

#include "ui/zr_accessible.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <QDialog>
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace zr {

class AuthField;
class CodeButton;
class ErrorBox;
class FormButton;
class PhishingNotice;
class ZrLabel;

// The 18-pixel rounded tick box of the agreement row.
class AgreeBox : public QWidget, public ZrAccessibleControl {
  Q_OBJECT

 public:
  explicit AgreeBox(QWidget* parent = nullptr);
  bool isTicked() const { return _ticked; }
  void setTicked(bool ticked);

  // A check box to assistive technology; its toggle ticks or unticks it.
  QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
  bool accessibleCheckable() const override { return true; }
  bool accessibleChecked() const override { return _ticked; }
  void accessiblePress() override { setTicked(!_ticked); }

 signals:
  void toggled(bool ticked);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  bool _ticked = false;
  qreal _t = 0;  // 0 unticked .. 1 ticked, animated over 150 ms
};

class LoginPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  enum class Mode { Login, Register };
  static constexpr const char* kSnoozeKey = "zr_phish_snooze_until";
  static constexpr qint64 kSnoozeMs = 604800LL * 1000;

  explicit LoginPage(QWidget* parent = nullptr);
  ~LoginPage() override;

  Mode mode() const { return _mode; }
  bool isBusy() const { return _busy; }
  bool secondFactorShown() const { return _secondFactor; }
  int countdown() const { return _countdown; }
  QString errorText() const;

  AuthField* usernameField() const { return _username; }
  AuthField* passwordField() const { return _password; }
  AuthField* confirmField() const { return _confirm; }
  AuthField* emailField() const { return _email; }
  AuthField* codeField() const { return _code; }
  AuthField* inviteField() const { return _invite; }
  AuthField* totpField() const { return _totp; }
  CodeButton* codeButton() const { return _codeBtn; }
  FormButton* submitButton() const { return _submitBtn; }
  QPushButton* loginTab() const { return _loginTab; }
  QPushButton* registerTab() const { return _registerTab; }
  QPushButton* forgotLink() const { return _forgot; }
  QToolButton* backButton() const { return _back; }
  AgreeBox* agreeBox() const { return _agree; }
  QLabel* agreementLabel() const { return _agreeText; }
  ErrorBox* errorBox() const { return _error; }
  PhishingNotice* phishingNotice() const { return _notice; }
  // The anti-phishing prompt while it is shown.
  QDialog* phishingPrompt() const { return _prompt; }

 private:
  void _setMode(Mode mode);
  QCoro::Task<void> _submit();
  QCoro::Task<void> _sendCode();
  void _startCountdown();
  // One tick of the 1-second countdown timer.
  void _tick();
  QCoro::Task<void> _maybePromptPhishing();
  void _openLegal(const QString& name);

 private:
  void layoutFields();
  void setBusy(bool busy);
  void setError(const QString& text);
  void refreshCodeButton();

  Mode _mode = Mode::Login;
  bool _busy = false;
  bool _agreed = false;
  bool _secondFactor = false;
  int _countdown = 0;
  QTimer* _timer = nullptr;

  QToolButton* _back;
  ZrLabel* _subtitle;
  QPushButton* _loginTab;
  QPushButton* _registerTab;
  QVBoxLayout* _fields;
  AuthField* _username;
  AuthField* _password;
  AuthField* _confirm;
  AuthField* _email;
  AuthField* _code;
  AuthField* _invite;
  AuthField* _totp;
  QWidget* _codeRow;
  CodeButton* _codeBtn;
  PhishingNotice* _notice;
  QWidget* _forgotRow;
  QPushButton* _forgot;
  ErrorBox* _error;
  FormButton* _submitBtn;
  AgreeBox* _agree;
  QLabel* _agreeText;
  QPointer<QDialog> _prompt;
};

// Registers "LoginPage" with the routes.
void registerLoginPage();

}  // namespace zr
