// Preloaded (LD_PRELOAD) into the real host program by the host test, it
// plays the user, with nothing added to the product: once the app's window
// is shown and its tray menu is set, it closes the window the way the
// window system's close button does, checks that the window was only hidden,
// chooses "显示主窗口" in the tray menu, checks that the same window is back,
// and chooses "退出". Menu entries are chosen through the accessibility
// interface, as an assistive tool would. Each step is printed on standard
// error as "driver: ..."; a step that doesn't come about in time ends the
// program with code 3, a host that keeps running after "退出" with code 4.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStepTimeoutMs = 20000;

void say(const QString& line) {
  std::fprintf(stderr, "driver: %s\n", qPrintable(line));
  std::fflush(stderr);
}

QMenu* trayMenu() {
  const auto icons = QCoreApplication::instance()->findChildren<QSystemTrayIcon*>();
  return icons.size() == 1 ? icons.first()->contextMenu() : nullptr;
}

QWidget* appWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QLatin1String("Tidewell") && !qobject_cast<QMenu*>(w)) return w;
  return nullptr;
}

bool choose(const QString& label) {
  QMenu* menu = trayMenu();
  QAccessibleInterface* iface = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
  for (int i = 0; iface && i < iface->childCount(); ++i) {
    QAccessibleInterface* item = iface->child(i);
    if (item && item->text(QAccessible::Name) == label && item->actionInterface()) {
      item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      return true;
    }
  }
  return false;
}

class Driver : public QObject {
 public:
  explicit Driver(QObject* parent) : QObject(parent) {
    _clock.start();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { step(); });
    timer->start(50);
  }

 private:
  void next() {
    ++_stage;
    _clock.restart();
  }

  void step() {
    if (_clock.elapsed() > kStepTimeoutMs) {
      if (_stage == 4) {
        say(QStringLiteral("still running after quit"));
        std::_Exit(4);
      }
      say(QStringLiteral("timed out at step %1").arg(_stage));
      std::_Exit(3);
    }
    switch (_stage) {
      case 0: {  // the window is shown with its options, the tray menu is set
        QWidget* w = appWindow();
        QMenu* menu = trayMenu();
        if (!w || !w->isVisible() || !menu || menu->actions().size() != 2) return;
        _window = w;
        say(QStringLiteral("window shown %1x%2 min %3x%4")
                .arg(w->width())
                .arg(w->height())
                .arg(w->minimumWidth())
                .arg(w->minimumHeight()));
        _window->windowHandle()->close();
        next();
        return;
      }
      case 1:  // closing only hid it
        if (!_window || _window->isVisible()) return;
        say(QStringLiteral("hidden after close"));
        next();
        return;
      case 2:  // it stays hidden, and the program keeps running
        if (_clock.elapsed() < 500) return;
        if (!_window || _window->isVisible()) {
          say(QStringLiteral("window gone or shown again by itself"));
          std::_Exit(3);
        }
        say(QStringLiteral("still hidden, choosing show"));
        if (!choose(QStringLiteral("显示主窗口"))) return;
        next();
        return;
      case 3:  // the same window is back
        if (!_window || !_window->isVisible()) return;
        say(QStringLiteral("the same window is back"));
        if (!choose(QStringLiteral("退出"))) return;
        say(QStringLiteral("quit chosen"));
        next();
        return;
      default:  // the host should end now
        return;
    }
  }

  int _stage = 0;
  QElapsedTimer _clock;
  QPointer<QWidget> _window;
};

void startDriver() {
  // The engine makes the application object; the driver starts on its loop.
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [] { new Driver(QCoreApplication::instance()); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
