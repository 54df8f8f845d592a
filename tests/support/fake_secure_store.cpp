/*
 * Serves the secure-storage channel from a map, so code under test reads back what it wrote. The
 * handler captures this object, so uninstall it before the object goes away.
 */
#include "fake_secure_store.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr::test {

namespace {
const QString kChannel = QStringLiteral("zr/secure_storage");
}

void FakeSecureStore::install() {
  clear();
  MethodChannel(kChannel).setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
    const QVariantMap args = call.arguments.toMap();
    const QString key = args.value(QStringLiteral("key")).toString();
    // Recorded before the scripted failure, so failed and unknown calls are listed as well.
    _calls.append({call.method, key});
    if (failWith) {
      result.error(*failWith, QStringLiteral("scripted failure"));
      return;
    }
    if (call.method == QLatin1String("read")) {
      // Tells a missing key, answered with a null variant, from a stored empty string.
      if (_values.contains(key))
        result.success(_values.value(key));
      else
        result.success(QVariant());
    } else if (call.method == QLatin1String("write")) {
      _values.insert(key, args.value(QStringLiteral("value")).toString());
      result.success();
    } else if (call.method == QLatin1String("delete")) {
      _values.remove(key);
      result.success();
    } else {
      result.notImplemented();
    }
  });
}

void FakeSecureStore::uninstall() { MethodChannel(kChannel).setMethodCallHandler({}); }

std::optional<QString> FakeSecureStore::value(const QString& key) const {
  if (!_values.contains(key)) return std::nullopt;
  return _values.value(key);
}

}  // namespace zr::test
