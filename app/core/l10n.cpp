/*
 * Keeps the current language as a code together with its slot, so that a text lookup starts from a
 * number and need not search the codes.
 */
#include "core/l10n.h"

#include "core/prefs.h"
#include "core/tr.h"

namespace zr {

namespace {

const QString& langKey() {
  static const QString key = QStringLiteral("zr_lang");
  return key;
}

}  // namespace

L10n& L10n::instance() {
  // Never deleted, so lookups during static destruction still find it.
  static L10n* self = new L10n;
  return *self;
}

const Lang& L10n::currentLang() const { return supportedLangs()[_slot >= 0 ? _slot : 0]; }

bool L10n::isChinese() const { return _code.startsWith(QLatin1String("zh")); }

QString L10n::t(const QString& key) const { return ZrStrings::instance().textFor(_slot, key); }

void L10n::apply(const QString& code) {
  _code = code;
  _slot = langIndex(code);
}

void L10n::load() {
  const QString stored = Prefs::getString(langKey());
  if (langIndex(stored) >= 0) apply(stored);
  emit changed();
}

void L10n::prefetchStoredTexts() const {
  const int stored = langIndex(Prefs::getString(langKey()));
  ZrStrings::prefetch(stored >= 0 ? stored : _slot);
}

void L10n::setCode(const QString& code) {
  if (code == _code) return;
  apply(code);
  // Directly connected listeners run before the write below, so one that reads the preference
  // still finds the old code.
  emit changed();
  Prefs::setString(langKey(), code);
}

}  // namespace zr
