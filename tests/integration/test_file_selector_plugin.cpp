// The real file-selection plug-in in-process: "pickImage" opens a file dialog
// (driven here as a user would: choose a file, or cancel), scales an image
// larger than the bound into a new file and hands a smaller one over as it
// is; the app-side picker reads the answer.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/image_picker.h"
#include "test_util.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

extern "C" void ZrFileSelectorPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

// Answers the next file dialog with `path` (empty: cancels it). A dialog
// whose folder model has not yet seen a new file warns that it does not
// exist and stays open: the warning is dismissed and the answer repeated.
void answerDialogWith(const QString& path) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  auto* dismisser = new QTimer(timer);
  dismisser->setInterval(10);
  QObject::connect(dismisser, &QTimer::timeout, dismisser, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(0);
  });
  dismisser->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    if (!dialog) return;
    if (!timer->property("answering").toBool()) {
      // Answers this dialog only, until it has closed.
      timer->setProperty("answering", true);
      QObject::connect(dialog, &QDialog::finished, timer, [timer] {
        timer->stop();
        timer->deleteLater();
      });
    }
    if (path.isEmpty()) {
      dialog->reject();
    } else {
      dialog->selectFile(path);
      QMetaObject::invokeMethod(dialog, "accept");
    }
  });
  timer->start();
}

}  // namespace

class TestFileSelectorPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("FileSelectorPlugin")};
  QTemporaryDir dir;

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    ZrFileSelectorPluginRegisterWithRegistrar(registrar.ref());
  }

  void pick_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("delivered");
    QTest::addColumn<bool>("sameFile");
    QTest::newRow("wide, scaled") << QSize(2048, 1024) << "png" << QSize(1024, 512) << false;
    QTest::newRow("tall jpeg, scaled") << QSize(640, 2560) << "jpg" << QSize(256, 1024) << false;
    QTest::newRow("within the bound") << QSize(1024, 700) << "png" << QSize(1024, 700) << true;
  }
  void pick() {
    QFETCH(QSize, size);
    QFETCH(QString, format);
    QFETCH(QSize, delivered);
    QFETCH(bool, sameFile);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("pick_%1x%2.%3")
                                          .arg(size.width()).arg(size.height()).arg(format));
    QVERIFY(image.save(path));
    answerDialogWith(path);
    const std::optional<PickedImage> picked = await(ImagePicker::pickImage(1024, 1024));
    QVERIFY(picked);
    QCOMPARE(picked->name, QFileInfo(path).fileName());
    QCOMPARE(picked->path == path, sameFile);
    QImageReader reader(picked->path);
    QCOMPARE(reader.size(), delivered);
    QCOMPARE(QString::fromLatin1(reader.format()), format == "jpg" ? QString("jpeg") : format);
    if (!sameFile) QFile::remove(picked->path);
  }

  void cancelGivesNothing() {
    answerDialogWith(QString());
    const std::optional<PickedImage> picked = await(ImagePicker::pickImage(1024, 1024));
    QVERIFY(!picked);
  }

  void otherMethodsAreNotImplemented() {
    auto missing = awaitFailure<MissingPluginException>(
        MethodChannel(QStringLiteral("zr/file_selector")).invokeMethod(QStringLiteral("pickVideo")));
    QVERIFY(missing);
  }
};

QTEST_MAIN(TestFileSelectorPlugin)
#include "test_file_selector_plugin.moc"
