/*
 * Checks an address against the allow-list, then asks the plug-in to open it and reduces the
 * outcome to true or false.
 */
#include "platform/url_launcher.h"

#include "engine/method_channel.h"

#include <array>

namespace zr {

bool UrlLauncher::isAllowed(const QUrl& url) {
  // A text without a scheme, such as "example.com/x", counts as relative and is refused here.
  if (url.isEmpty() || !url.isValid() || url.isRelative()) return false;
  static constexpr std::array<const char*, 5> kSchemes{"http", "https", "mailto", "trust",
                                                       "safepal"};
  const QString scheme = url.scheme().toLower();
  bool known = false;
  for (const char* s : kSchemes) known = known || scheme == QLatin1String(s);
  if (!known) return false;
  // Web addresses need a host.
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty())
    return false;
  // A mailto or wallet address gets here without a host, as "mailto:someone" does.
  return true;
}

QCoro::Task<bool> UrlLauncher::launch(QUrl url) {
  if (!isAllowed(url)) co_return false;
  const MethodChannel channel(channelName);
  const QString method = QStringLiteral("launch");
  // Percent-encoding is kept, so a space travels as %20.
  const QVariant argument = url.toString(QUrl::FullyEncoded);
  try {
    const QVariant answer = co_await channel.invokeMethod(method, argument);
    co_return answer.toBool();
  } catch (...) {
    // A missing plug-in or a channel error is reported just like a refusal.
    co_return false;
  }
}

}  // namespace zr
