// The current language of the app. The eight codes: "zh-CN" (default),
// "zh-TW", "en", "ja", "ko", "es", "pt", "hi". The choice is kept in the
// preference `zr_lang`.
#pragma once

#include "core/lang.h"

#include <QObject>
#include <QString>

namespace zr {

class L10n : public QObject {
  Q_OBJECT

 public:
  static L10n& instance();

  // The current language code (not necessarily one of the eight: setCode
  // takes any code, which then reads the "zh-CN" texts).
  const QString& current() const { return _code; }
  const QString& code() const { return _code; }
  // The row of supportedLangs() for the current code; the zh-CN row when
  // the code is none of the eight.
  const Lang& currentLang() const;
  // Whether the current code begins with "zh".
  bool isChinese() const;

  // The text of `key` in the current language (see zr::tr).
  QString t(const QString& key) const;

  // Reads the stored choice (`zr_lang`): one of the eight codes becomes
  // current, anything else is ignored. Notifies in either case.
  void load();
  // Starts reading the texts of the language load() will restore (the stored
  // one, else the default) on another thread, ahead of the first lookup.
  void prefetchStoredTexts() const;
  // Switches language: notifies first, then stores `zr_lang`. Nothing
  // happens when `code` is already current.
  void setCode(const QString& code);

 signals:
  void changed();

 private:
  void apply(const QString& code);

  QString _code = QStringLiteral("zh-CN");
  int _slot = 0;  // position of _code in supportedLangs(), -1 for none
};

}  // namespace zr
