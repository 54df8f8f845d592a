// The engine: owns the QApplication, the view the app draws into, the
// plug-in registrars, and loads and runs the app library's entry.
#include "engine/engine.h"

#include "engine/plugin_registrar.h"
#include "engine/zr_engine.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

namespace zr {
namespace {

// argc/argv for a QApplication the engine itself has to create.
int g_qtArgc = 1;
char g_qtArg0[] = "zerano";
char* g_qtArgv[] = {g_qtArg0, nullptr};

QString fromWide(const wchar_t* s) { return s ? QString::fromWCharArray(s) : QString(); }

// Relative project paths name files beside the program, whatever the
// current directory is.
QString resolveBesideProgram(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (p.isEmpty() || QDir::isAbsolutePath(p)) return p;
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(p);
}

class EngineView;
class EngineImpl;
EngineImpl* g_current = nullptr;

// The view: paints the background, hosts the app's root widget and reports
// drawn frames.
class EngineView : public QWidget {
 public:
  explicit EngineView(EngineImpl* engine) : _engine(engine) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  // A new frame: the root is repainted too, as an update of the view alone
  // leaves the part an opaque root covers untouched.
  void redraw() {
    update();
    if (_root) _root->update();
  }
  void setRoot(QWidget* root) {
    if (_root) _root->deleteLater();
    _root = root;
    if (root) {
      layout()->addWidget(root);
      // An opaque root covers the view, whose own paintEvent then never runs.
      root->installEventFilter(this);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EngineImpl* _engine;
  QPointer<QWidget> _root;
};

class EngineImpl : public Engine {
  // Context of the engine's deferred calls: they end with the engine.
  QObject _life;

 public:
  explicit EngineImpl(const ZrEngineProperties& p) {
    _assets = fromWide(p.assets_path);
    _icu = fromWide(p.icu_data_path);
    _appLibrary = fromWide(p.app_library_path);
    _entry = p.entrypoint && *p.entrypoint ? QString::fromUtf8(p.entrypoint)
                                                      : QStringLiteral("main");
    for (int i = 0; i < p.entrypoint_argc; ++i) {
      const char* a = p.entrypoint_argv ? p.entrypoint_argv[i] : nullptr;
      _args << QString::fromUtf8(a ? a : "");
      _argBytes.emplace_back(a ? a : "");
    }
  }
  ~EngineImpl() override {
    delete hostWindow.data();
    delete _view.data();
    if (g_current == this) g_current = nullptr;
  }

  // Loads the app library and finds its entry; false when either is missing.
  bool start() {
    const QString path = resolveBesideProgram(_appLibrary);
    if (!QFileInfo::exists(path)) {
      std::fprintf(stderr, "Failed to create view controller.\n");
      std::fprintf(stderr, "The app library %s does not exist.\n", qPrintable(path));
      std::fflush(stderr);
      return false;
    }
    _library.setFileName(path);
    using Entry = int (*)(int, const char**);
    const QByteArray symbol = QStringLiteral("ZrAppEntry_%1").arg(_entry).toUtf8();
    auto entry = reinterpret_cast<Entry>(_library.resolve(symbol.constData()));
    if (!entry) {
      std::fprintf(stderr, "Failed to create view controller.\n");
      std::fprintf(stderr, "%s\n", qPrintable(_library.errorString()));
      std::fflush(stderr);
      return false;
    }
    _entryFn = entry;
    // The entry runs once the host is back in the event loop, after it has
    // registered its plug-ins; an engine destroyed before then runs nothing.
    QTimer::singleShot(0, &_life, [this] {
      std::vector<const char*> argv;
      for (const auto& a : _argBytes) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      _entryFn(static_cast<int>(_argBytes.size()), argv.data());
    });
    return true;
  }

  void makeView(int width, int height) {
    _view = new EngineView(this);
    const qreal dpr = _view->devicePixelRatioF() > 0 ? _view->devicePixelRatioF() : 1.0;
    _view->resize(qRound(width / dpr), qRound(height / dpr));
  }

  QWidget* view() const override { return _view; }
  void setRootWidget(QWidget* root) override {
    if (!_view) return;
    static_cast<EngineView*>(_view.data())->setRoot(root);
    // A window the app never showed still comes up with its root view.
    if (std::exchange(_revealWaiting, false)) _view->window()->show();
  }
  void leaveRevealToApp() override {
    _revealLeftToApp = true;
    _shownOnce = false;
    watchWindow();  // to see the app show it
  }

  // The host's reveal at the first frame; false when it waits for the app.
  bool revealNow() {
    if (!_revealLeftToApp || !_view || _view->window()->isVisible()) return true;
    // Shown by the app and hidden since (closed to the tray): it stays so.
    if (_shownOnce) return false;
    _revealWaiting = true;
    watchWindow();
    return false;
  }
  // The window was shown, by whomever.
  void windowShown() {
    _revealWaiting = false;
    _shownOnce = true;
  }
  QStringList entrypointArguments() const override { return _args; }
  QStringList registeredPlugins() const override { return _pluginOrder; }
  QString assetsPath() const override { return resolveBesideProgram(_assets); }
  void quit(int code) override { QCoreApplication::exit(code); }

  PluginRegistrar* registrar(const QString& name) {
    for (auto& r : _registrars)
      if (r->name() == name) return r.get();
    _registrars.push_back(std::make_unique<PluginRegistrar>(name));
    _pluginOrder << name;
    return _registrars.back().get();
  }

  void setNextFrameCallback(ZrVoidCallback cb, void* data) {
    _frameCallback = cb;
    _frameData = data;
    watchWindow();
  }

  // Called after every drawn frame of the view.
  void frameDrawn() {
    if (!_frameCallback) return;
    auto cb = std::exchange(_frameCallback, nullptr);
    void* data = _frameData;
    QTimer::singleShot(0, &_life, [cb, data] { cb(data); });
  }

  void forceRedraw() {
    if (!_view) return;
    watchWindow();
    if (_view->isVisible()) {
      static_cast<EngineView*>(_view.data())->redraw();
      _view->window()->update();
      return;
    }
    // A hidden view still draws its frame, off-screen: its top-left pixel,
    // as the picture is thrown away. A whole frame would first have to fault
    // in megabytes of fresh memory (1280 x 720: 10 ms and more) on the way
    // to the first frame on screen.
    QTimer::singleShot(0, _view, [this, v = _view] {
      if (!v) return;
      QImage frame(1, 1, QImage::Format_ARGB32_Premultiplied);
      v->render(&frame, QPoint(), QRegion(0, 0, 1, 1));
      frameDrawn();
    });
  }

  // A frame of a shown window is drawn when its backing store syncs, which
  // happens on the window's update request, whoever covers whom inside it.
  void watchWindow() {
    if (_view) _view->window()->installEventFilter(_view);
  }

  QPointer<QWidget> hostWindow;

 private:
  QString _assets, _icu, _appLibrary, _entry;
  QStringList _args;
  std::vector<std::string> _argBytes;
  QLibrary _library;
  int (*_entryFn)(int, const char**) = nullptr;
  QPointer<QWidget> _view;
  std::vector<std::unique_ptr<PluginRegistrar>> _registrars;
  QStringList _pluginOrder;
  ZrVoidCallback _frameCallback = nullptr;
  void* _frameData = nullptr;
  bool _revealLeftToApp = false;
  bool _revealWaiting = false;
  bool _shownOnce = false;
};

void EngineView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFF10131A));
  _engine->frameDrawn();
}

bool EngineView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _root && event->type() == QEvent::Paint) _engine->frameDrawn();
  if (watched == window() && event->type() == QEvent::UpdateRequest) _engine->frameDrawn();
  if (watched == window() && event->type() == QEvent::Show) _engine->windowShown();
  return false;
}

struct ViewController {
  std::unique_ptr<EngineImpl> engine;
};

EngineImpl* toEngine(ZrEngineRef ref) { return reinterpret_cast<EngineImpl*>(ref); }

// Loads a plug-in library and runs its registration entry with the current
// engine's registrar of that plug-in. The library stays loaded.
bool loadPlugin(const QString& pluginName, const QString& library, const QByteArray& entry) {
  if (!g_current) return false;
  QLibrary beside(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(library));
  QLibrary bySystem(library);
  QLibrary* lib = beside.load() ? &beside : &bySystem;
  if (lib == &bySystem && !bySystem.load()) {
    std::fprintf(stderr, "plug-in %s: %s\n", qPrintable(pluginName), qPrintable(bySystem.errorString()));
    return false;
  }
  auto registerFn = reinterpret_cast<ZrPluginRegisterFunction>(lib->resolve(entry.constData()));
  if (!registerFn) {
    std::fprintf(stderr, "plug-in %s: %s\n", qPrintable(pluginName), qPrintable(lib->errorString()));
    return false;
  }
  registerFn(g_current->registrar(pluginName)->ref());
  return true;
}
ViewController* toController(ZrViewControllerRef ref) {
  return reinterpret_cast<ViewController*>(ref);
}

}  // namespace

Engine* Engine::current() { return g_current; }

QWidget* PluginRegistrar::view() const { return g_current ? g_current->view() : nullptr; }

}  // namespace zr

using namespace zr;

extern "C" {

ZrEngineRef ZrEngineCreate(const ZrEngineProperties* properties) {
  if (!properties) return nullptr;
  if (!QCoreApplication::instance()) {
    // No shared OpenGL context: nothing draws with OpenGL, and asking for
    // one makes Qt load the GL stack at start (tens of megabytes).
    new QApplication(g_qtArgc, g_qtArgv);
  }
  // Hiding the window (to the tray) must not end the program; destroying it does.
  QApplication::setQuitOnLastWindowClosed(false);
  auto* engine = new EngineImpl(*properties);
  return reinterpret_cast<ZrEngineRef>(engine);
}

bool ZrEngineDestroy(ZrEngineRef engine) {
  delete toEngine(engine);
  return true;
}

ZrViewControllerRef ZrViewControllerCreate(int width, int height, ZrEngineRef engine) {
  std::unique_ptr<EngineImpl> owned(toEngine(engine));
  if (!owned) {
    std::fprintf(stderr, "Failed to create view controller.\n");
    return nullptr;
  }
  if (!owned->start()) return nullptr;
  g_current = owned.get();
  owned->makeView(width, height);
  auto* controller = new ViewController{std::move(owned)};
  return reinterpret_cast<ZrViewControllerRef>(controller);
}

void ZrViewControllerDestroy(ZrViewControllerRef controller) { delete toController(controller); }

ZrEngineRef ZrViewControllerGetEngine(ZrViewControllerRef controller) {
  auto* c = toController(controller);
  return c ? reinterpret_cast<ZrEngineRef>(c->engine.get()) : nullptr;
}

ZrViewRef ZrViewControllerGetView(ZrViewControllerRef controller) {
  auto* c = toController(controller);
  return c && c->engine->view() ? reinterpret_cast<ZrViewRef>(c->engine->view()) : nullptr;
}

void ZrViewControllerForceRedraw(ZrViewControllerRef controller) {
  if (auto* c = toController(controller)) c->engine->forceRedraw();
}

#if !defined(_WIN32)
bool ZrViewControllerHandleTopLevelWindowProc(ZrViewControllerRef, ZrNativeWindow, unsigned int,
                                              uintptr_t, intptr_t, intptr_t*) {
  // Qt's own platform integration already sees every message of the window.
  return false;
}

ZrNativeWindow ZrViewGetNativeWindow(ZrViewRef view) {
  auto* w = reinterpret_cast<QWidget*>(view);
  return w ? reinterpret_cast<ZrNativeWindow>(w->winId()) : nullptr;
}

unsigned int ZrDesktopGetDpiForMonitor(void*) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<unsigned int>(qRound(screen->logicalDotsPerInch())) : 96u;
}

void ZrDesktopResyncOutputStreams(void) {}
#endif

void ZrEngineReloadSystemFonts(ZrEngineRef) {
  // Widgets lay their text out again with the fonts the system now has.
  QCoreApplication::postEvent(QCoreApplication::instance(),
                              new QEvent(QEvent::ApplicationFontChange));
}

void ZrEngineSetNextFrameCallback(ZrEngineRef engine, ZrVoidCallback callback, void* user_data) {
  if (auto* e = toEngine(engine)) e->setNextFrameCallback(callback, user_data);
}

ZrPluginRegistrarRef ZrEngineGetPluginRegistrar(ZrEngineRef engine, const char* plugin_name) {
  auto* e = toEngine(engine);
  if (!e || !plugin_name) return nullptr;
  return e->registrar(QString::fromUtf8(plugin_name))->ref();
}

void ZrEngineRegisterPluginOnFirstCall(ZrEngineRef engine, const char* plugin_name,
                                       const char* library, const char* entry,
                                       const char* channel) {
  auto* e = toEngine(engine);
  if (!e || !plugin_name || !library || !entry || !channel) return;
  const QString name = QString::fromUtf8(plugin_name);
  e->registrar(name);
  const MethodChannel lazy(QString::fromUtf8(channel));
  lazy.setMethodCallHandler([name, lib = QString::fromUtf8(library), fn = QByteArray(entry),
                             lazy](const MethodCall& call, MethodResult result) {
    // This handler is the channel's until the plug-in installs its own.
    lazy.setMethodCallHandler({});
    if (!loadPlugin(name, lib, fn)) {
      result.notImplemented();
      return;
    }
    const MethodCallHandler handler = lazy.handler();
    if (!handler) {
      result.notImplemented();
      return;
    }
    handler(call, result);
  });
}

void ZrViewMakeTopLevel(ZrViewRef view, const char* title, int x, int y, int width, int height) {
  auto* v = reinterpret_cast<QWidget*>(view);
  if (!v || !g_current) return;
  auto* window = new QWidget;
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  window->setWindowTitle(QString::fromUtf8(title ? title : ""));
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(v);
  window->setGeometry(x, y, width, height);
  g_current->hostWindow = window;
  // The program ends when its window is gone.
  QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(),
                   [] { QCoreApplication::exit(0); });
}

bool ZrViewShowTopLevel(ZrViewRef view) {
  auto* v = reinterpret_cast<QWidget*>(view);
  if (!v) return false;
  QWidget* w = v->window();
  const bool wasVisible = w->isVisible();
  // The app may show the window itself, once at its final size and colours:
  // shown now, it would be painted and sent to the X server once more for
  // each change, each picture a full frame the server takes long to copy.
  if (g_current && g_current->view() == v && !g_current->revealNow()) return wasVisible;
  w->show();
  // Showing posts each widget a low-priority repaint request, which would
  // only arrive after the window's first paint and paint it all again, after
  // waiting for the X server to take the first picture. Taken now, the
  // requests join the first paint.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  return wasVisible;
}

int ZrEngineRunLoop(ZrEngineRef) { return QApplication::exec(); }

}  // extern "C"
