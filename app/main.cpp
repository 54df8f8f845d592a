// The app's entry, run by the engine once the host has registered its
// plug-ins: prepares the window, restores what was stored, starts the push
// service, connects the event socket for a restored session, then shows the
// root view.
#include "core/color_pref.h"
#include "core/feature_flag.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "core/private_files.h"
#include "services/account/notify_pref.h"
#include "frame/call_media_warmup.h"
#include "frame/desktop_window.h"
#include "engine/engine.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "frame/startup_warmup.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "services/account/push_service.h"
#include "platform/widget_bridge.h"
#include "frame/zerano_app.h"

#include <QCoroTask>
#include <QTextStream>

#include <exception>

#if defined(_WIN32)
#  define ZR_APP_EXPORT extern "C" __declspec(dllexport)
#else
#  define ZR_APP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace zr {

namespace {

void reportStepFailure(const char* step, const std::exception* e) {
  QTextStream(stderr) << step << " failed: " << (e ? e->what() : "unknown error") << "\n";
}

// The system bars' style (edge-to-edge drawing, bar colours and icon
// brightness) belongs to platforms with system bars; a desktop window has
// none, so there is nothing to ask for here.
QCoro::Task<void> applySystemUiStyle() { co_return; }

// A restored or loaded setting that fails to load leaves its default in
// place; start-up goes on so that the window never stays empty.
#define ZR_STEP(name, expr)                 \
  try {                                     \
    expr;                                   \
  } catch (const std::exception& e) {       \
    reportStepFailure(name, &e);            \
  } catch (...) {                           \
    reportStepFailure(name, nullptr);       \
  }

QCoro::Task<void> startApp() {
  // The data folder is the user's alone: made so, or mended where an earlier
  // version left it and its files readable by every account.
  const QString dataDir = Prefs::dataDir();
  PrivateFiles::makeFolder(dataDir);
  PrivateFiles::mend(dataDir);
  // The texts of the language restored at step 6, read on another thread
  // meanwhile: the first screen's first text takes them.
  L10n::instance().prefetchStoredTexts();
  // Fonts and TLS for the first screen, prepared on other threads meanwhile.
  QCoro::Task<void> warmUp = warmUpFirstScreen();
  // The stored session is read while the window is set up: the read waits
  // on the secure store most of its time. It is awaited at its own step
  // below, so the session is known, in order, before anything uses it.
  QCoro::Task<void> session = AuthStore::instance().load();
  // 1. The engine (the toolkit binding) exists before the entry runs.
  // 2. The window, tray and launch at log-in guard their own failures.
  try {
    co_await prepareDesktopWindow();
  } catch (const std::exception& e) {
    reportStepFailure("window set-up", &e);
  } catch (...) {
    reportStepFailure("window set-up", nullptr);
  }
  // 3. Not awaited.
  applySystemUiStyle();
  // 4. to 9. Awaited, in order.
  ZR_STEP("chat cache", co_await ChatDb::init());
  ZR_STEP("session", co_await std::move(session));
  ZR_STEP("language", L10n::instance().load());
  ZR_STEP("colour convention", co_await ColorPref::instance().load());
  ZR_STEP("notification switches", co_await NotifyPref::instance().load());
  ZR_STEP("push service", co_await PushService::instance().init());
  // 10, 11. Not awaited.
  WidgetBridge::instance().init();
  FeatureFlag::instance().refresh();
  // 12. A restored session: the event socket and the push upload, both
  // started in the background.
  if (const std::optional<QString> token = AuthStore::instance().token()) {
    ChatWs::instance().connect();
    PushService::instance().setAuthToken(token);
    PushService::instance().upload();
  }
  // 13. The root view.
  Engine* engine = Engine::current();
  if (!engine) co_return;
  registerScreens();
  Routes::setLoggedInCheck([] { return AuthStore::instance().token().has_value(); });
  installCallFeature();
  co_await std::move(warmUp);
  engine->setRootWidget(createZeranoApp());
  // 14. Call media, ahead of the first call: after the first frame, when idle.
  prepareCallMediaWhenIdle(engine->view());
}

#undef ZR_STEP

}  // namespace

int appMain() {
  if (!Engine::current()) return 1;
  // Runs on from here on the event loop.
  startApp();
  return 0;
}

}  // namespace zr

ZR_APP_EXPORT int ZrAppEntry_main(int, const char**) { return zr::appMain(); }
