/*
 * Prepares the window and tray before the first screen, then lets the tray keep the app running.
 * prepareDesktopWindow() runs its steps one after another: window manager, autostart, tray
 * controller, then the window's look and reveal. Autostart and tray icon failures are printed and
 * do not stop the rest. The controller turns a close into a hide until quit is chosen in the tray
 * menu, which destroys the window.
 */
#include "frame/desktop_window.h"

#include "platform/launch_at_login.h"
#include "platform/tray_manager.h"
#include "platform/window_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <exception>
#include <stdexcept>

namespace zr {
namespace {

const QString kAppName = QStringLiteral("Tidewell");
const QString kIconAsset = QStringLiteral(":/windows/runner/resources/app_icon.ico");
const QString kIconFileName = QStringLiteral("zr_tray.ico");

// Needs a non-null pointer, as std::rethrow_exception() does; both callers pass the exception they
// are handling.
QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

void printDiagnostic(const QString& line) { qWarning().noquote() << line; }

// The folder the tray icon file goes to: the user's own temporary folder on
// Windows; on Linux the per-user runtime folder (private to the user), never
// the shared temporary folder.
QString iconFolder() {
#if defined(_WIN32)
  return QDir::tempPath();
#else
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  // Ends up in _setTrayIcon(), which prints it; the start goes on without the icon.
  if (folder.isEmpty()) throw std::runtime_error("no private runtime folder for the user");
  return folder;
#endif
}

// Copies the icon asset to the icon file, replacing an earlier copy.
QString writeIconFile() {
  QFile asset(kIconAsset);
  if (!asset.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(kIconAsset, asset.errorString()).toStdString());
  const QByteArray bytes = asset.readAll();
  const QString path = QDir(iconFolder()).filePath(kIconFileName);
  // QSaveFile replaces the target only on commit(), so a failed write leaves an earlier icon
  // whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
  return path;
}

QCoro::Task<void> showAndFocus() {
  co_await WindowManager::instance()->show();
  co_await WindowManager::instance()->focus();
}

}  // namespace

QCoro::Task<void> prepareDesktopWindow() {
  WindowManager* windows = WindowManager::instance();
  co_await windows->ensureInitialized();

  try {
    const QString program = QCoreApplication::applicationFilePath();
    co_await LaunchAtLogin::setup(kAppName, program);
    const bool enabled = co_await LaunchAtLogin::enable();
    Q_UNUSED(enabled);
  } catch (...) {
    printDiagnostic(QStringLiteral("autostart setup failed: ") +
                    errorText(std::current_exception()));
  }

  // Tray and close handling are set up before the window is revealed, so the first close request
  // already hides it.
  auto* controller = new _TrayController(QCoreApplication::instance());
  co_await controller->init();

  WindowOptions options;
  options.size = QSize(1280, 800);
  options.minimumSize = QSize(1100, 720);
  options.backgroundColor = QColor::fromRgba(0xFF10131A);
  options.title = kAppName;
  std::function<QCoro::Task<void>()> reveal = showAndFocus;
  co_await windows->waitUntilReadyToShow(options, reveal);
}

_TrayController::_TrayController(QObject* parent) : QObject(parent) {}

QCoro::Task<void> _TrayController::init() {
  // The object may be destroyed while a call is awaited, so each wait but the last is followed by
  // a check before this is used again.
  QPointer<_TrayController> self = this;
  // Connected before close interception is turned on, so an intercepted close finds its handler.
  connect(WindowManager::instance(), &WindowManager::closeRequested, this,
          [this] { _onWindowClose(); });
  connect(TrayManager::instance(), &TrayManager::trayIconMouseDown, this,
          [this] { _onTrayIconMouseDown(); });
  connect(TrayManager::instance(), &TrayManager::menuItemClicked, this,
          [this](const QString& key) { _onTrayMenuItemClick(key); });

  co_await WindowManager::instance()->setPreventClose(true);
  if (!self) co_return;

  co_await _setTrayIcon();
  if (!self) co_return;

  const QString toolTip = kAppName;
  co_await TrayManager::instance()->setToolTip(toolTip);
  if (!self) co_return;

  QList<TrayMenuItem> menu;
  // _onTrayMenuItemClick() compares these keys, so both places must change together.
  menu << TrayMenuItem{QStringLiteral("show"), QStringLiteral("显示主窗口")}
       << TrayMenuItem{QStringLiteral("quit"), QStringLiteral("退出")};
  co_await TrayManager::instance()->setContextMenu(menu);
}

QCoro::Task<void> _TrayController::_setTrayIcon() {
  try {
    const QString path = writeIconFile();
    co_await TrayManager::instance()->setIcon(path);
  } catch (...) {
    printDiagnostic(QStringLiteral("tray icon init failed: ") +
                    errorText(std::current_exception()));
  }
}

QCoro::Task<void> _TrayController::_onTrayIconMouseDown() { co_await showAndFocus(); }

// The key is taken by value, so the coroutine keeps its own copy across suspension.
QCoro::Task<void> _TrayController::_onTrayMenuItemClick(QString key) {
  if (key == QLatin1String("show")) {
    co_await showAndFocus();
  } else if (key == QLatin1String("quit")) {
    // Set before the teardown, so a close request arriving during it is not answered by hiding the
    // window.
    _quitting = true;
    // The icon's removal is not waited for.
    TrayManager::instance()->destroy();
    co_await WindowManager::instance()->destroy();
  }
}

QCoro::Task<void> _TrayController::_onWindowClose() {
  if (_quitting) co_return;
  co_await WindowManager::instance()->hide();
}

}  // namespace zr
