// The app's entry, run by the engine once the host has registered its plug-ins.
#include "engine/engine.h"

#include <QPalette>
#include <QWidget>

#if defined(_WIN32)
#  define ZR_APP_EXPORT extern "C" __declspec(dllexport)
#else
#  define ZR_APP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace zr {

int appMain() {
  Engine* engine = Engine::current();
  if (!engine) return 1;
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("ZeranoApp"));
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, QColor(0xFF10131A));
  root->setPalette(palette);
  root->setAutoFillBackground(true);
  engine->setRootWidget(root);
  return 0;
}

}  // namespace zr

ZR_APP_EXPORT int ZrAppEntry_main(int, const char**) { return zr::appMain(); }
