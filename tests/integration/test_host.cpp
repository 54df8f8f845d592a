// The Linux host program, started as a user would.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestHost : public QObject {
  Q_OBJECT

  QString program = QStringLiteral(ZR_HOST_PROGRAM);

 private slots:
  // Started from another folder, it still finds data/app.so beside itself
  // and keeps running with its window.
  void findsTheAppBesideItself() {
    QTemporaryDir elsewhere;
    QProcess host;
    host.setWorkingDirectory(elsewhere.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(program, {});
    QVERIFY(host.waitForStarted());
    QVERIFY2(!host.waitForFinished(1500), host.readAllStandardError().constData());
    QCOMPARE(host.state(), QProcess::Running);
    QVERIFY(!host.readAllStandardError().contains("Failed to create view controller."));
    host.kill();
    host.waitForFinished();
  }

  // A copy of the host without data/app.so beside it can't make its view.
  void missingAppLibrary() {
    QTemporaryDir dir;
    const QString copy = dir.filePath("zerano");
    QVERIFY(QFile::copy(program, copy));
    QFile::setPermissions(copy, QFile::permissions(program));
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The engine and plug-ins are found where the original lives.
    env.insert("LD_LIBRARY_PATH", QFileInfo(program).absolutePath());
    host.setProcessEnvironment(env);
    host.start(copy, {});
    QVERIFY(host.waitForFinished(10000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 1);
    const QByteArray err = host.readAllStandardError();
    QVERIFY2(err.contains("Failed to create view controller.\n"), err.constData());
    QVERIFY(err.contains("app.so"));
  }
};

QTEST_MAIN(TestHost)
#include "test_host.moc"
