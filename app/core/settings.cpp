/*
 * Answers each setting from its environment variable or, failing that, from a default written
 * here, reading the environment anew at every call. Some defaults depend on other settings: the
 * STUN server follows the back-end address, and the wallet storage follows the data folder.
 * Nothing is cached or checked, so an override is passed on as typed, apart from trailing slashes
 * on the origins.
 */
#include "core/settings.h"

#include "core/prefs.h"

#include <QUrl>
#include <QtGlobal>

namespace zr {

QString Settings::value(const char* env, const QString& fallback) {
  // A variable set to nothing counts as unset, so a default can't be overridden with an empty
  // value.
  const QString v = qEnvironmentVariable(env);
  return v.isEmpty() ? fallback : v;
}

QString Settings::backendBaseUrl() {
  // All slashes at the end go, so a path starting with "/" can be appended without doubling it.
  QString url = value("ZR_BACKEND_URL", QStringLiteral("https://api.tidewell.app"));
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

QString Settings::inviteWebOrigin() {
  QString url = value("ZR_INVITE_WEB_ORIGIN", QStringLiteral("https://tidewell.app"));
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

QString Settings::quoteFeedUrl() {
  return value("ZR_QUOTE_FEED_URL", QStringLiteral("wss://ws.okx.com:8443/ws/v5/public"));
}

QString Settings::stunServer() {
  // The operator's own STUN server: the back-end's host on the standard port.
  const QString host = QUrl(backendBaseUrl()).host();
  return value("ZR_STUN_SERVER", QStringLiteral("stun:%1:3478").arg(host));
}

QString Settings::walletConnectRelayUrl() {
  return value("ZR_WC_RELAY_URL", QStringLiteral("wss://relay.walletconnect.com"));
}

QString Settings::walletConnectProjectId() {
  return value("ZR_WC_PROJECT_ID", QStringLiteral("b0c9e8d1f2a3b4c5d6e7f809a1b2c3d4"));
}

QString Settings::walletConnectMetadataUrl() {
  QString url = value("ZR_WC_METADATA_URL", QStringLiteral("https://tidewell.app"));
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

QString Settings::walletConnectStorageDir() { return value("ZR_WC_STORAGE_DIR", Prefs::dataDir()); }

QString Settings::explorerUrl(const QString& network) {
  const QString key = network.toLower();
  // Stays empty for an unknown network, which then has an address only if its variable is set.
  QString fallback;
  if (key == QLatin1String("trc20"))
    fallback = QStringLiteral("https://tronscan.org");
  else if (key == QLatin1String("erc20"))
    fallback = QStringLiteral("https://etherscan.io");
  else if (key == QLatin1String("bep20"))
    fallback = QStringLiteral("https://bscscan.com");
  else if (key == QLatin1String("arbitrum"))
    fallback = QStringLiteral("https://arbiscan.io");
  // The name is kept in a variable because value() gets a bare pointer into it. "Trc20" reads
  // ZR_EXPLORER_TRC20.
  const QByteArray env = "ZR_EXPLORER_" + key.toUpper().toLatin1();
  return value(env.constData(), fallback);
}

}  // namespace zr
