/*
 * Asks the plug-in for the network state and passes its change reports on as a signal of one
 * shared object. Answers and reports go through the same conversion, so both fill in missing
 * values alike.
 */
#include "platform/connectivity.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr {

namespace {

ConnectivityState fromMap(const QVariantMap& map) {
  ConnectivityState s;
  // A missing key keeps the default, so an empty map gives "unknown", "unknown" and "none".
  s.state = map.value(QStringLiteral("state"), s.state).toString();
  s.transport = map.value(QStringLiteral("transport"), s.transport).toString();
  s.source = map.value(QStringLiteral("source"), s.source).toString();
  return s;
}

}  // namespace

Connectivity* Connectivity::instance() {
  static Connectivity* connectivity = new Connectivity;
  return connectivity;
}

QCoro::Task<ConnectivityState> Connectivity::check() {
  const MethodChannel channel(channelName);
  const QString method = QStringLiteral("check");
  try {
    const QVariant answer = co_await channel.invokeMethod(method);
    co_return fromMap(answer.toMap());
  } catch (...) {
    // A failed call gives the default state instead of an exception; listen, in contrast, lets the
    // exception through.
    co_return ConnectivityState{};
  }
}

QCoro::Task<void> Connectivity::listen(bool on) {
  if (on) {
    // The handler stands before the plug-in is asked to report, so an early change finds it in
    // place.
    MethodChannel(eventChannelName)
        .setMethodCallHandler([](const MethodCall& call, MethodResult result) {
          result.success();
          if (call.method == QLatin1String("changed"))
            emit Connectivity::instance()->changed(fromMap(call.arguments.toMap()));
        });
  }
  QVariantMap args;
  args.insert(QStringLiteral("on"), on);
  const QVariant argument(args);
  const QString method = QStringLiteral("listen");
  const MethodChannel channel(channelName);
  co_await channel.invokeMethod(method, argument);
}

}  // namespace zr
