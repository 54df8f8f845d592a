// When the engine runs the app's entry: once the host is back in its event
// loop, and never after the engine was destroyed (the deferred call ends
// with the engine instead of running on a freed one).
#include "engine/zr_engine.h"

#include <QtTest>

#include <string>

class TestEngineEntry : public QObject {
  Q_OBJECT

  std::wstring library = QStringLiteral(ZR_NULL_APP_LIBRARY).toStdWString();

  ZrViewControllerRef make() {
    ZrEngineProperties project{};
    project.assets_path = L"data/assets";
    project.icu_data_path = L"data/icudtl.dat";
    project.app_library_path = library.c_str();
    ZrEngineRef engine = ZrEngineCreate(&project);
    return engine ? ZrViewControllerCreate(640, 480, engine) : nullptr;
  }
  static bool ran() { return !qgetenv("ZR_NULL_APP_ENTRY_RAN").isEmpty(); }

 private slots:
  void init() { qunsetenv("ZR_NULL_APP_ENTRY_RAN"); }

  void entryRunsFromTheEventLoop() {
    ZrViewControllerRef controller = make();
    QVERIFY(controller);
    QVERIFY(!ran());  // not while the host is still setting up
    QVERIFY(QTest::qWaitFor([] { return ran(); }));
    ZrViewControllerDestroy(controller);
  }

  void engineDestroyedFirstRunsNothing() {
    ZrViewControllerRef controller = make();
    QVERIFY(controller);
    ZrViewControllerDestroy(controller);
    QTest::qWait(50);
    QVERIFY(!ran());
  }
};

QTEST_MAIN(TestEngineEntry)
#include "test_engine_entry.moc"
