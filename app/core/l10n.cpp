#include "core/l10n.h"

#include "core/prefs.h"

namespace zr {

L10n& L10n::instance() {
  static L10n* self = new L10n;
  return *self;
}

bool L10n::isChinese() const { return _code.startsWith(QLatin1String("zh")); }

void L10n::load() {
  const QString stored = Prefs::getString(QStringLiteral("zr_lang"));
  if (!stored.isEmpty()) _code = stored;
  emit changed();
}

void L10n::setCode(const QString& code) {
  if (code == _code) return;
  _code = code;
  emit changed();
  Prefs::setString(QStringLiteral("zr_lang"), code);
}

}  // namespace zr
