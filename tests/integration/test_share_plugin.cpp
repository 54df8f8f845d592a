// The real sharing plug-in in-process, through the app's share service: a
// file is saved where the user chooses (through the real save dialog, driven
// as a user would, or through the folder setting that replaces the dialog),
// under a safe name, never over an existing file without consent; a text goes
// to the clipboard.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/share_service.h"
#include "test_util.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

extern "C" void ZrSharePluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Plays the user at the next save dialog: notes the file it proposes, then
// chooses `choice` (empty: closes the dialog). A question whether to replace
// a file is answered "No", after which the dialog is closed.
struct DialogUser {
  QString proposed;
  bool askedToReplace = false;

  void answerWith(const QString& choice) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, choice] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          askedToReplace = true;
          box->done(QMessageBox::No);
          return;
        }
      }
      QFileDialog* dialog = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
      if (!dialog) return;
      if (!timer->property("seen").toBool()) {
        timer->setProperty("seen", true);
        proposed = dialog->selectedFiles().value(0);
        QObject::connect(dialog, &QDialog::finished, timer, [timer] {
          timer->stop();
          timer->deleteLater();
        });
        if (!choice.isEmpty()) {
          // Typed as a user would: selectFile() leaves the name field alone
          // once it has keyboard focus.
          dialog->setDirectory(QFileInfo(choice).absolutePath());
          if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(choice).fileName());
          // Queued: a question the dialog asks must find this timer free.
          QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
          return;
        }
      }
      dialog->reject();
    });
    timer->start();
  }
};

}  // namespace

class TestSharePlugin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("SharePlugin")};
  QTemporaryDir dir;
  QString poster;
  const QByteArray posterBytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, '\x7f');

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    QDir(dir.path()).mkpath("source");
    QDir(dir.path()).mkpath("saved");
    // The Downloads folder the dialog opens in lies in the test's folder, so
    // the user's own is left alone.
    QDir(dir.path()).mkpath("config");
    QFile dirs(dir.filePath("config/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + dir.filePath("downloads").toUtf8() + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    poster = dir.filePath("source/poster.png");
    QVERIFY(write(poster, posterBytes));
    ZrSharePluginRegisterWithRegistrar(registrar.ref());
  }
  void init() { qunsetenv("ZR_SHARE_SAVE_DIR"); }

  void savedUnderSafeName_data() {
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("saved");
    QTest::newRow("plain") << "tidewell-ai-BTC-1080.png" << "tidewell-ai-BTC-1080.png";
    QTest::newRow("chinese") << "邀请海报.png" << "邀请海报.png";
    QTest::newRow("folder parts dropped") << "../../etc/cron.d/job.png" << "job.png";
    QTest::newRow("windows folder parts") << "C:\\Users\\x\\a.png" << "a.png";
    QTest::newRow("reserved characters") << "a<b>:c?\"d|e*.png" << "a_b__c__d_e_.png";
    QTest::newRow("control characters") << "line\nbreak\t.png" << "line_break_.png";
    QTest::newRow("hidden name") << ".bashrc" << "bashrc";
    QTest::newRow("only dots: the source's name") << ".." << "poster.png";
    QTest::newRow("empty: the source's name") << "" << "poster.png";
  }
  void savedUnderSafeName() {
    QFETCH(QString, suggested);
    QFETCH(QString, saved);
    const QString folder = dir.filePath("saved");
    qputenv("ZR_SHARE_SAVE_DIR", folder.toUtf8());
    const QString answer = await(ShareService::shareFile(poster, suggested));
    QCOMPARE(answer, ShareService::shared);
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList{saved});
    QCOMPARE(readAll(QDir(folder).filePath(saved)), posterBytes);
    QVERIFY(QFile::remove(QDir(folder).filePath(saved)));
  }

  void existingFileIsKept() {
    const QString folder = dir.filePath("saved");
    qputenv("ZR_SHARE_SAVE_DIR", folder.toUtf8());
    const QString existing = QDir(folder).filePath("poster.png");
    QVERIFY(write(existing, "older poster"));
    QCOMPARE(await(ShareService::shareFile(poster, "poster.png")), ShareService::dismissed);
    QCOMPARE(readAll(existing), QByteArray("older poster"));
    QVERIFY(QFile::remove(existing));
  }

  void failuresCarryTheReason_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("code");
    QTest::newRow("missing source") << "source/none.png" << "saved" << "read_failed";
    QTest::newRow("no source given") << "" << "saved" << "read_failed";
    QTest::newRow("folder missing") << "source/poster.png" << "no/such/folder" << "write_failed";
  }
  void failuresCarryTheReason() {
    QFETCH(QString, source);
    QFETCH(QString, folder);
    QFETCH(QString, code);
    qputenv("ZR_SHARE_SAVE_DIR", dir.filePath(folder).toUtf8());
    const QString path = source.isEmpty() ? QString() : dir.filePath(source);
    auto error = awaitFailure<PlatformException>(ShareService::shareFile(path, "x.png"));
    QVERIFY(error);
    QCOMPARE(error->code(), code);
    QVERIFY(!error->message().isEmpty());
    QVERIFY(QDir(dir.filePath("saved")).isEmpty());
  }

  // The real dialog: proposed in Downloads with the safe name; the user's
  // choice is written; a refused replacement and a closed dialog write nothing.
  void saveDialog() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QCOMPARE(downloads, dir.filePath("downloads"));
    DialogUser user;
    const QString chosen = dir.filePath("saved/chosen.png");
    user.answerWith(chosen);
    QCOMPARE(await(ShareService::shareFile(poster, "a/b:c.png")), ShareService::shared);
    QCOMPARE(user.proposed, QDir(downloads).filePath("b_c.png"));
    QCOMPARE(readAll(chosen), posterBytes);

    QVERIFY(write(chosen, "keep me"));
    DialogUser refuser;
    refuser.answerWith(chosen);
    QCOMPARE(await(ShareService::shareFile(poster, "chosen.png")), ShareService::dismissed);
    QVERIFY(refuser.askedToReplace);
    QCOMPARE(readAll(chosen), QByteArray("keep me"));
    QVERIFY(QFile::remove(chosen));

    DialogUser closer;
    closer.answerWith(QString());
    QCOMPARE(await(ShareService::shareFile(poster, "poster.png")), ShareService::dismissed);
    QVERIFY(!closer.proposed.isEmpty());
    QVERIFY(QDir(dir.filePath("saved")).isEmpty());
    QVERIFY(QDir(downloads).isEmpty());
  }

  void textGoesToTheClipboard() {
    const QString text = QStringLiteral("BTC 突破 100,000 美元\n\nSummary <b>not markup</b>");
    QCOMPARE(await(ShareService::shareText(text)), ShareService::copied);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
  }

  void otherMethodsAreNotImplemented() {
    auto missing = awaitFailure<MissingPluginException>(
        MethodChannel(ShareService::channelName).invokeMethod(QStringLiteral("shareImage")));
    QVERIFY(missing);
  }
};

QTEST_MAIN(TestSharePlugin)
#include "test_share_plugin.moc"
