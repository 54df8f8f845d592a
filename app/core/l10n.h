// The current language of the app. The eight codes: "zh-CN" (default),
// "zh-TW", "en", "ja", "ko", "es", "pt", "hi".
#pragma once

#include <QObject>
#include <QString>

namespace zr {

class L10n : public QObject {
  Q_OBJECT

 public:
  static L10n& instance();

  const QString& current() const { return _code; }
  bool isChinese() const;
  // Reads the stored choice (`zr_lang`) and notifies.
  void load();
  // Switches language: notifies first, then stores `zr_lang`. Nothing
  // happens when `code` is already current.
  void setCode(const QString& code);

 signals:
  void changed();

 private:
  QString _code = QStringLiteral("zh-CN");
};

}  // namespace zr
