// The app's settings: compiled defaults, each overridable by an environment
// variable (used by tests and local runs). There is no configuration file.
#pragma once

#include <QString>

namespace zr {

struct Settings {
  // Back-end origin (scheme and host, no trailing slash). ZR_BACKEND_URL.
  static QString backendBaseUrl();
  // Web origin of invite links. ZR_INVITE_WEB_ORIGIN.
  static QString inviteWebOrigin();
  // Exchange quote feed, the whole web-socket URL. ZR_QUOTE_FEED_URL.
  static QString quoteFeedUrl();
  // STUN server for calls: "stun:<back-end host>:3478". ZR_STUN_SERVER.
  static QString stunServer();
  // WalletConnect relay and cloud project id. ZR_WC_RELAY_URL, ZR_WC_PROJECT_ID.
  static QString walletConnectRelayUrl();
  static QString walletConnectProjectId();
  // Web origin the wallet shows as the app's address when asked to approve a
  // connection. ZR_WC_METADATA_URL.
  static QString walletConnectMetadataUrl();
  // Folder of the wallet client's non-secret records (its keys live in the
  // secure store). ZR_WC_STORAGE_DIR; default: the app's data folder.
  static QString walletConnectStorageDir();
  // Block explorer of a network key ("trc20", "erc20", "bep20", "arbitrum"):
  // the explorer's home page, opened unchanged. ZR_EXPLORER_<KEY>.
  static QString explorerUrl(const QString& network);

 private:
  static QString value(const char* env, const QString& fallback);
};

}  // namespace zr
