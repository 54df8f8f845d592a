// Opens addresses in their default handler through the plug-in channel
// "zr/url_launcher" (method "launch" with the address as text; the plug-in
// answers whether it handed it over).
//
// Only the schemes of the allow-list ever reach the system: http, https,
// mailto and the two wallet schemes "trust" and "safepal". Anything else
// (file:, javascript:, data:, a bare path, an empty or malformed address) is
// refused here. Callers may be stricter.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace zr {

class UrlLauncher {
 public:
  static inline const QString channelName = QStringLiteral("zr/url_launcher");

  // True when `url` is well formed and its scheme is on the allow-list.
  static bool isAllowed(const QUrl& url);

  // Hands `url` to the system. False when it is refused by the allow-list,
  // no plug-in serves the channel, or the system could not open it; never
  // throws.
  static QCoro::Task<bool> launch(QUrl url);
};

}  // namespace zr
