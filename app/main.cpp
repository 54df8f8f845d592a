// The app's entry, run by the engine once the host has registered its plug-ins.
#include "desktop_window.h"
#include "engine/engine.h"

#include <QCoroTask>

#include <QPalette>
#include <QWidget>

#if defined(_WIN32)
#  define ZR_APP_EXPORT extern "C" __declspec(dllexport)
#else
#  define ZR_APP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace zr {

namespace {

QCoro::Task<void> startApp() {
  // The window set-up guards its own expected failures; whatever else goes
  // wrong there, the app still starts.
  try {
    co_await prepareDesktopWindow();
  } catch (...) {
  }
  Engine* engine = Engine::current();
  if (!engine) co_return;
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("ZeranoApp"));
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, QColor(0xFF10131A));
  root->setPalette(palette);
  root->setAutoFillBackground(true);
  engine->setRootWidget(root);
}

}  // namespace

int appMain() {
  if (!Engine::current()) return 1;
  // Runs on from here on the event loop.
  startApp();
  return 0;
}

}  // namespace zr

ZR_APP_EXPORT int ZrAppEntry_main(int, const char**) { return zr::appMain(); }
