// The screen on which a logged-in user sets, changes or clears the
// anti-phishing code that the back-end adds to its e-mails.
#pragma once

#include <QCoroTask>
#include <QWidget>

namespace zr {

class AuthField;
class FormButton;
class TitleBar;
class ZrLabel;

class AntiPhishingPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxLength = 32;

  explicit AntiPhishingPage(QWidget* parent = nullptr);

  AuthField* codeField() const { return _ctrl; }
  ZrLabel* counterLabel() const { return _counter; }
  FormButton* saveButton() const { return _save; }
  TitleBar* titleBar() const { return _bar; }
  bool isBusy() const { return _busy; }

  QCoro::Task<void> _submit();

 private:
  void setBusy(bool busy);

  AuthField* _ctrl;
  ZrLabel* _counter;
  FormButton* _save;
  TitleBar* _bar;
  bool _busy = false;
};

void registerAntiPhishingPage();

}  // namespace zr
