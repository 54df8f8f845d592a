// Binding a TOTP authenticator to the account, or unbinding it: while no
// second factor is bound the screen asks for a new secret and shows it as a
// QR code and as text; the user confirms with a code from the authenticator.
#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace zr {

class TotpPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kQrSize = 176;

  explicit TotpPage(QWidget* parent = nullptr);
  ~TotpPage() override;

  bool submitting() const { return _submitting; }
  bool settingUp() const { return _settingUp; }
  const std::optional<QString>& secret() const { return _secret; }
  const std::optional<QString>& otpauthUrl() const { return _otpauthUrl; }
  // The message of a failed set-up read; empty otherwise.
  const QString& setupError() const { return _setupError; }
  QLineEdit* codeField() const { return _code; }

  QCoro::Task<void> _setup();
  QCoro::Task<void> _submit();
  void _copy();

 signals:
  void rebuilt();

 private:
  void rebuild();
  // Unbinding, or binding with a key on screen.
  bool _ready() const;

  QLineEdit* _code = nullptr;
  QWidget* _content = nullptr;
  QVBoxLayout* _list = nullptr;
  bool _submitting = false;
  bool _settingUp = false;
  std::optional<QString> _secret;
  std::optional<QString> _otpauthUrl;
  QString _setupError;
};

void registerTotpPage();

}  // namespace zr
