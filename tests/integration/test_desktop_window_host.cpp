// The real Linux host under a virtual X server, driven as a user would by a
// small driver preloaded into it (support/host_driver): the window comes up
// with its options, closing hides it while the program keeps running, the
// tray's "显示主窗口" brings it back, and "退出" ends the program with exit code 0.
// The run also leaves the autostart entry and the tray icon file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestDesktopWindowHost : public QObject {
  Q_OBJECT

 private slots:
  void closeHidesAndQuitEnds() {
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty())
      QSKIP("xvfb-run is not installed: the host can't be run under a virtual X server here");

    QTemporaryDir config, runtime, elsewhere;
    QVERIFY(config.isValid() && runtime.isValid() && elsewhere.isValid());
    const QString program = QFileInfo(QStringLiteral(ZR_HOST_PROGRAM)).canonicalFilePath();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LD_PRELOAD", QStringLiteral(ZR_HOST_DRIVER));
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess host;
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(elsewhere.path());
    host.start(xvfbRun, {"-a", "-s", "-screen 0 1600x1000x24", program});
    QVERIFY(host.waitForStarted());
    const bool finished = host.waitForFinished(60000);
    const QString output =
        QString::fromUtf8(host.readAllStandardError() + host.readAllStandardOutput());
    if (!finished) {
      host.kill();
      host.waitForFinished();
    }
    QVERIFY2(finished, qPrintable(output));

    // The driver's steps, in order.
    QStringList steps;
    for (const QString& line : output.split('\n'))
      if (line.startsWith("driver: ")) steps << line.mid(8);
    QCOMPARE(steps, QStringList({"window shown 1280x800 min 1100x720", "hidden after close",
                                 "still hidden, choosing show", "the same window is back",
                                 "quit chosen"}));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QVERIFY2(host.exitCode() == 0, qPrintable(output));
    QVERIFY2(!output.contains("autostart setup failed"), qPrintable(output));
    QVERIFY2(!output.contains("tray icon init failed"), qPrintable(output));

    const QString entry = QString::fromUtf8(readFile(config.filePath("autostart/Tidewell.desktop")));
    QVERIFY2(entry.split('\n').contains("Exec=\"" + program + "\""), qPrintable(entry));
    const QByteArray asset = readFile(QStringLiteral(ZR_ICON_FILE));
    QVERIFY(!asset.isEmpty());
    QCOMPARE(readFile(runtime.filePath("zr_tray.ico")), asset);
  }
};

QTEST_GUILESS_MAIN(TestDesktopWindowHost)
#include "test_desktop_window_host.moc"
