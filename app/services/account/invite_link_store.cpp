/*
 * Extracts an invite code from a link, announces it through onCode and holds it until consume()
 * takes it.
 */
#include "services/account/invite_link_store.h"

#include <QUrl>
#include <QUrlQuery>

namespace zr {

InviteLinkStore& InviteLinkStore::instance() {
  static InviteLinkStore* self = new InviteLinkStore;
  return *self;
}

bool InviteLinkStore::handleUri(const std::optional<QString>& link) {
  if (!link) return false;
  const QUrl url(*link);
  const QUrlQuery query(url);
  const QString code =
      query.queryItemValue(QStringLiteral("invite"), QUrl::FullyDecoded).trimmed();
  if (code.isEmpty()) return false;
  const QString key = code + QLatin1Char('@') + url.path();
  if (_lastLinkKey == key) return false;
  _lastLinkKey = key;
  const QString upper = code.toUpper();
  _pending = upper;
  emit onCode(upper);
  return true;
}

std::optional<QString> InviteLinkStore::consume() {
  std::optional<QString> code = std::move(_pending);
  // A moved-from optional still holds a value, so it must be reset.
  _pending.reset();
  return code;
}

}  // namespace zr
