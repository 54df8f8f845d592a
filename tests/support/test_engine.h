// An engine made in the test process the way the host makes it: over an app
// library, with entry arguments, optionally inside a host-like top-level
// window. The caller registers the plug-ins it wants with registrar().
#pragma once

#include "engine/engine.h"
#include "engine/zr_engine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

namespace zr::test {

class TestEngine {
 public:
  TestEngine() = default;
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;
  // Destroying a host-like window ends the event loop for good (as it ends
  // the host), so a test process does that last.
  ~TestEngine() {
    if (_controller) ZrViewControllerDestroy(_controller);
  }

  bool start(const QString& appLibrary, const QStringList& arguments = {}) {
    _library = appLibrary.toStdWString();
    for (const QString& a : arguments) _args.push_back(a.toUtf8());
    for (const QByteArray& a : _args) _argv.push_back(a.constData());
    ZrEngineProperties project{};
    project.assets_path = L"data/assets";
    project.icu_data_path = L"data/icudtl.dat";
    project.app_library_path = _library.c_str();
    project.entrypoint_argc = int(_argv.size());
    project.entrypoint_argv = _argv.empty() ? nullptr : _argv.data();
    ZrEngineRef engine = ZrEngineCreate(&project);
    if (!engine) return false;
    _controller = ZrViewControllerCreate(1280, 720, engine);
    return _controller != nullptr;
  }

  ZrEngineRef engine() const { return ZrViewControllerGetEngine(_controller); }
  ZrPluginRegistrarRef registrar(const char* name) const {
    return ZrEngineGetPluginRegistrar(engine(), name);
  }
  // Puts the view into its own top-level window, hidden, as the host does.
  void makeTopLevel() {
    ZrViewMakeTopLevel(ZrViewControllerGetView(_controller), "zerano", 10, 10, 1280, 720);
  }
  void setRoot(QWidget* root) { Engine::current()->setRootWidget(root); }
  QWidget* view() const { return Engine::current() ? Engine::current()->view() : nullptr; }
  QWidget* window() const { return view() ? view()->window() : nullptr; }

 private:
  ZrViewControllerRef _controller = nullptr;
  std::wstring _library;
  QList<QByteArray> _args;
  std::vector<const char*> _argv;
};

}  // namespace zr::test
