// Channel "zr/deep_links": links of the app's URL scheme "zerano://".
//
// Methods (arguments -> answer):
//   getInitialLink () -> the link the program was started with (the first
//       argument whose scheme is "zerano"), or null
// Links that arrive while the program runs go to the app on
// "zr/deep_links/events" as "onLink" with the link text. The system hands a
// link to this program only by starting it with the link as an argument (the
// host passes its arguments to the engine), so on this platform every link
// is a start link and that stream stays quiet.

#include "engine/engine.h"
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QUrl>

namespace {

const QString kChannel = QStringLiteral("zr/deep_links");

bool isAppLink(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && url.scheme().compare(QLatin1String("zerano"), Qt::CaseInsensitive) == 0;
}

QVariant initialLink() {
  zr::Engine* engine = zr::Engine::current();
  if (!engine) return {};
  for (const QString& argument : engine->entrypointArguments())
    if (isAppLink(argument)) return argument;
  return {};
}

}  // namespace

ZR_PLUGIN_EXPORT void ZrDeepLinksPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(kChannel).setMethodCallHandler(
      [](const zr::MethodCall& call, zr::MethodResult result) {
        if (call.method == QLatin1String("getInitialLink"))
          result.success(initialLink());
        else
          result.notImplemented();
      });
}
