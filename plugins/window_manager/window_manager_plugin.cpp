// Channel "zr/window_manager": the app's one top-level window.
//
// Methods (arguments -> answer):
//   ensureInitialized ()            -> null; fails "no_window" without a window.
//       From then on the app shows the window itself: on Linux the host's
//       reveal at the first frame waits for it (or for the root view)
//   waitUntilReadyToShow (options)  -> null once the options are applied; the
//       options map may hold "width", "height", "minimumWidth",
//       "minimumHeight" (logical pixels), "backgroundColor" (0xAARRGGBB) and
//       "title"; missing entries are left as they are. A size places the
//       window: no larger than the available area of its screen (the screen
//       less task bars and docks) and centred in it; a minimum larger than
//       that area is cut to it, so the window never reaches off the screen
//   setPreventClose (bool)          -> null; while on, a close request only
//       reports "close" and the window stays
//   show, hide, focus, destroy ()   -> null
// Events are sent to the app on "zr/window_manager/events" as
// "onWindowEvent" with the event name ("close").
//
// On Linux the window is the engine view's top-level QWidget; on Windows it
// is the host's top-level HWND (the view's root ancestor).
#include "engine/engine.h"
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QPalette>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#if defined(_WIN32)
#  include <windows.h>
#  include <commctrl.h>
#endif

namespace {

const QString kChannel = QStringLiteral("zr/window_manager");
const QString kEventChannel = QStringLiteral("zr/window_manager/events");

// Tells the app about a window event; nobody listening is fine.
void sendEvent(const QString& name) {
  zr::MethodChannel events(kEventChannel);
  auto ignored = events.invokeMethod(QStringLiteral("onWindowEvent"), name);
  Q_UNUSED(ignored);
}

const QStringList kMethods = {
    QStringLiteral("ensureInitialized"), QStringLiteral("waitUntilReadyToShow"),
    QStringLiteral("setPreventClose"),   QStringLiteral("show"),
    QStringLiteral("hide"),              QStringLiteral("focus"),
    QStringLiteral("destroy")};

bool preventClose = false;

// Where a window of `wanted` size (frame included) goes in a screen's
// available area: shrunk to fit it, centred in it.
QRect placeInArea(const QRect& area, const QSize& wanted) {
  const QSize size = wanted.boundedTo(area.size());
  return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
               size.width(), size.height());
}

#if !defined(_WIN32)

QWidget* topLevel() {
  zr::Engine* engine = zr::Engine::current();
  QWidget* view = engine ? engine->view() : nullptr;
  return view ? view->window() : nullptr;
}

// Turns the close requests of the guarded window into "close" events while
// close prevention is on.
class CloseGuard : public QObject {
 public:
  using QObject::QObject;
  void guard(QWidget* window) {
    if (_window == window) return;
    if (_window) _window->removeEventFilter(this);
    _window = window;
    if (window) window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _window && event->type() == QEvent::Close && preventClose) {
      event->ignore();
      sendEvent(QStringLiteral("close"));
      return true;
    }
    return false;
  }

 private:
  QPointer<QWidget> _window;
};

CloseGuard* closeGuard() {
  static QPointer<CloseGuard> guard;
  if (!guard) guard = new CloseGuard(QCoreApplication::instance());
  return guard;
}

void applyOptions(QWidget* window, const QVariantMap& options) {
  if (options.contains(QStringLiteral("title")))
    window->setWindowTitle(options.value(QStringLiteral("title")).toString());
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  // The frame (title bar, borders) is known once the window has been shown.
  const QSize frame = window->frameGeometry().size() - window->geometry().size();
  if (options.contains(QStringLiteral("minimumWidth")) &&
      options.contains(QStringLiteral("minimumHeight"))) {
    QSize minimum(options.value(QStringLiteral("minimumWidth")).toInt(),
                  options.value(QStringLiteral("minimumHeight")).toInt());
    // On a screen smaller than the minimum the window still fits the
    // screen's available area.
    if (screen) minimum = minimum.boundedTo(screen->availableGeometry().size() - frame);
    window->setMinimumSize(minimum);
  }
  if (options.contains(QStringLiteral("width")) && options.contains(QStringLiteral("height"))) {
    const QSize wanted(options.value(QStringLiteral("width")).toInt(),
                       options.value(QStringLiteral("height")).toInt());
    if (!screen) {
      window->resize(wanted);
    } else {
      const QRect outer = placeInArea(screen->availableGeometry(), wanted + frame);
      window->resize(outer.size() - frame);
      window->move(outer.topLeft());
    }
  }
  if (options.contains(QStringLiteral("backgroundColor"))) {
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(options.value(QStringLiteral("backgroundColor")).toLongLong()));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, color);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
  }
}

// Runs one method on the window; false when the method is unknown.
bool handle(const zr::MethodCall& call, const zr::MethodResult& result) {
  const QString& m = call.method;
  QWidget* window = topLevel();
  if (!kMethods.contains(m)) return false;
  if (!window) {
    result.error(QStringLiteral("no_window"), QStringLiteral("the app has no window"));
    return true;
  }
  if (m == QLatin1String("ensureInitialized")) {
    // The app sets the window up and then shows it: until then it stays
    // hidden, so that it is drawn once, at its final size and colours.
    zr::Engine::current()->leaveRevealToApp();
  } else if (m == QLatin1String("waitUntilReadyToShow")) {
    applyOptions(window, call.arguments.toMap());
  } else if (m == QLatin1String("setPreventClose")) {
    preventClose = call.arguments.toBool();
    closeGuard()->guard(window);
  } else if (m == QLatin1String("show")) {
    if (window->windowState() & Qt::WindowMinimized)
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    // Showing posts each widget a low-priority repaint request that would
    // arrive after the first paint and paint the window again; taken now,
    // the requests join the first paint.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  } else if (m == QLatin1String("hide")) {
    window->hide();
  } else if (m == QLatin1String("focus")) {
    window->raise();
    window->activateWindow();
  } else if (m == QLatin1String("destroy")) {
    // The host ends its loop when its window is gone.
    closeGuard()->guard(nullptr);
    window->deleteLater();
  }
  result.success();
  return true;
}

#else  // _WIN32

struct Win32State {
  SIZE minimum{0, 0};  // logical pixels
};
Win32State win32;

HWND topLevel() {
  zr::Engine* engine = zr::Engine::current();
  QWidget* view = engine ? engine->view() : nullptr;
  if (!view) return nullptr;
  return GetAncestor(reinterpret_cast<HWND>(view->winId()), GA_ROOT);
}

double scaleOf(HWND window) { return GetDpiForWindow(window) / 96.0; }

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                            UINT_PTR id, DWORD_PTR) {
  switch (message) {
    case WM_CLOSE:
      if (preventClose) {
        sendEvent(QStringLiteral("close"));
        return 0;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const double scale = scaleOf(window);
      if (win32.minimum.cx > 0) info->ptMinTrackSize.x = LONG(win32.minimum.cx * scale);
      if (win32.minimum.cy > 0) info->ptMinTrackSize.y = LONG(win32.minimum.cy * scale);
      return 0;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &windowProc, id);
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

void subclass(HWND window) { SetWindowSubclass(window, &windowProc, 1, 0); }

void applyOptions(HWND window, const QVariantMap& options) {
  subclass(window);
  const double scale = scaleOf(window);
  if (options.contains(QStringLiteral("title")))
    SetWindowTextW(window,
                   reinterpret_cast<LPCWSTR>(options.value(QStringLiteral("title")).toString().utf16()));
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  const bool haveMonitor = GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  if (options.contains(QStringLiteral("minimumWidth")) &&
      options.contains(QStringLiteral("minimumHeight"))) {
    win32.minimum = SIZE{options.value(QStringLiteral("minimumWidth")).toInt(),
                         options.value(QStringLiteral("minimumHeight")).toInt()};
    // On a monitor smaller than the minimum the window still fits its work
    // area (logical pixels, as the minimum).
    if (haveMonitor) {
      const RECT& work = monitor.rcWork;
      win32.minimum.cx = qMin(win32.minimum.cx, LONG((work.right - work.left) / scale));
      win32.minimum.cy = qMin(win32.minimum.cy, LONG((work.bottom - work.top) / scale));
    }
  }
  if (options.contains(QStringLiteral("width")) && options.contains(QStringLiteral("height"))) {
    const QSize wanted(int(options.value(QStringLiteral("width")).toInt() * scale),
                       int(options.value(QStringLiteral("height")).toInt() * scale));
    if (haveMonitor) {
      const RECT& work = monitor.rcWork;
      const QRect outer = placeInArea(QRect(work.left, work.top, work.right - work.left, work.bottom - work.top),
                                      wanted);
      SetWindowPos(window, nullptr, outer.x(), outer.y(), outer.width(), outer.height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(window, nullptr, 0, 0, wanted.width(), wanted.height(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (options.contains(QStringLiteral("backgroundColor"))) {
    const QColor c = QColor::fromRgba(
        static_cast<QRgb>(options.value(QStringLiteral("backgroundColor")).toLongLong()));
    HBRUSH brush = CreateSolidBrush(RGB(c.red(), c.green(), c.blue()));
    HBRUSH old = reinterpret_cast<HBRUSH>(
        SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush)));
    if (old) DeleteObject(old);
    InvalidateRect(window, nullptr, TRUE);
  }
}

bool handle(const zr::MethodCall& call, const zr::MethodResult& result) {
  const QString& m = call.method;
  if (!kMethods.contains(m)) return false;
  HWND window = topLevel();
  if (!window) {
    result.error(QStringLiteral("no_window"), QStringLiteral("the app has no window"));
    return true;
  }
  if (m == QLatin1String("waitUntilReadyToShow")) {
    applyOptions(window, call.arguments.toMap());
  } else if (m == QLatin1String("setPreventClose")) {
    preventClose = call.arguments.toBool();
    subclass(window);
  } else if (m == QLatin1String("show")) {
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  } else if (m == QLatin1String("hide")) {
    ShowWindow(window, SW_HIDE);
  } else if (m == QLatin1String("focus")) {
    SetForegroundWindow(window);
  } else if (m == QLatin1String("destroy")) {
    // The host posts its quit message when its window is destroyed.
    result.success();
    DestroyWindow(window);
    return true;
  }
  result.success();
  return true;
}

#endif

}  // namespace

ZR_PLUGIN_EXPORT void ZrWindowManagerPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(kChannel).setMethodCallHandler(
      [](const zr::MethodCall& call, zr::MethodResult result) {
        if (!handle(call, result)) result.notImplemented();
      });
}
