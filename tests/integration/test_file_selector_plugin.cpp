// The real file-selection plug-in in-process: "pickImage" opens a file dialog
// (driven here as a user would: choose a file, or cancel), scales an image
// larger than the bound into a new file and hands a smaller one over as it
// is; the app-side picker reads the answer. Several images come from one
// dialog, bounded in width and re-encoded to JPEG at a quality; a video is
// handed over as picked; the camera paths fail cleanly on a machine without
// a camera.
#include "core/media_type.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/image_picker.h"
#include "test_util.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QMessageBox>
#include <QRandomGenerator>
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
void answerDialogWith(const QStringList& paths) {
  const QString path = paths.value(0);
  auto* timer = new QTimer;
  timer->setInterval(10);
  auto* dismisser = new QTimer(timer);
  dismisser->setInterval(10);
  QObject::connect(dismisser, &QTimer::timeout, dismisser, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(0);
  });
  dismisser->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, path, paths] {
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
      return;
    }
    // Typed into the name field as a user would: selectFile() leaves the
    // field alone once it has keyboard focus, which the shown dialog gets at
    // a moment of its own.
    dialog->setDirectory(QFileInfo(path).absolutePath());
    QStringList typed;
    for (const QString& p : paths)
      typed << (paths.size() == 1 ? QFileInfo(p).fileName() : '"' + QFileInfo(p).fileName() + '"');
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      edit->setText(typed.join(' '));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  timer->start();
}

void answerDialogWith(const QString& path) { answerDialogWith(QStringList{path}); }

// Hands the next file dialog to `look`, then cancels it.
void inspectDialog(std::function<void(QFileDialog*)> look) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, look] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        timer->stop();
        timer->deleteLater();
        look(d);
        d->reject();
        return;
      }
  });
  timer->start();
}

// Every file below `root`, folders left out.
QStringList filesBelow(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  return out;
}

// One pixel each; Qt writes neither format.
QByteArray gifBytes() {
  return QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
}
QByteArray webpBytes() { return QByteArray::fromBase64("UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA=="); }

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An image of noise, which JPEG cannot shrink much without losing detail.
QImage noise(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  auto* rng = QRandomGenerator::global();
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgba(rng->bounded(256), rng->bounded(256), rng->bounded(256), 200));
  return image;
}

}  // namespace

class TestFileSelectorPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("FileSelectorPlugin")};
  QTemporaryDir dir;
  QTemporaryDir tempRoot;  // the temporary folder of this run: copies go below it

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(tempRoot.isValid());
    qputenv("TMPDIR", tempRoot.path().toUtf8());
    QCOMPARE(QDir::tempPath(), QDir(tempRoot.path()).canonicalPath());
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

  // What is handed over is named after what it holds: with a quality the
  // picker re-encodes to JPEG and says ".jpg"; without one the format stays.
  // Either way the bytes' magic number, the name's extension and the type
  // derived from them agree. Copies the picker made are "temporary".
  void namesMatchBytes_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("type");  // of the bytes handed over
    const bool webp = QImageReader::supportedImageFormats().contains("webp");
    for (int quality : {85, 0}) {
      const QString q = quality ? QStringLiteral(" at quality 85") : QStringLiteral(" kept");
      QTest::newRow(qPrintable("PNG" + q)) << "shot.png" << quality << (quality ? "jpeg" : "png");
      QTest::newRow(qPrintable("WEBP" + q)) << "shot.webp" << quality << (quality && webp ? "jpeg" : "webp");
      QTest::newRow(qPrintable("GIF" + q)) << "anim.gif" << quality << (quality ? "jpeg" : "gif");
      QTest::newRow(qPrintable("JPEG" + q)) << "photo.JPEG" << quality << "jpeg";
    }
    QTest::newRow("PNG named .jpg, kept") << "wrong.jpg" << 0 << "png";
  }
  void namesMatchBytes() {
    QFETCH(QString, source);
    QFETCH(int, quality);
    QFETCH(QString, type);
    const QString path = dir.filePath(QStringLiteral("types_%1_%2").arg(quality).arg(source));
    QImage image(QSize(48, 32), QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90, 128));
    if (source.endsWith(".gif")) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(gifBytes());
    } else if (source.endsWith(".webp")) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(webpBytes());
    } else {
      QVERIFY(image.save(path, source.endsWith(".JPEG") ? "JPEG" : "PNG"));
    }
    answerDialogWith(path);
    const std::optional<PickedImage> picked = await(ImagePicker::pickImage(PickSource::Gallery, 1600, quality));
    QVERIFY(picked);
    const QByteArray bytes = readAll(picked->path);
    QCOMPARE(imageTypeOf(bytes), type);
    QCOMPARE(nameForImageType(picked->name, type), picked->name);
    QCOMPARE(QFileInfo(picked->name).completeBaseName(), QFileInfo(path).completeBaseName());
    QCOMPARE(picked->temporary, picked->path != path);
    QCOMPARE(picked->temporary, quality > 0 && type == "jpeg");
    ImagePicker::release(*picked);
    QCOMPARE(QFile::exists(picked->path), !picked->temporary);
    QVERIFY(QFile::exists(path));
  }

  // Copies live below the temporary folder in a folder only this user may
  // open, and none is left once read: after a pick, several picks and a
  // cancel the temporary folder holds no file.
  void noLeftovers() {
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
      const QString path = dir.filePath(QStringLiteral("left_%1.png").arg(i));
      QImage image(QSize(2000, 100), QImage::Format_RGB32);
      image.fill(Qt::darkYellow);
      QVERIFY(image.save(path));
      paths << path;
    }
    answerDialogWith(paths[0]);
    const std::optional<PickedImage> one = await(ImagePicker::pickImage(PickSource::Gallery, 1600, 70));
    QVERIFY(one && one->temporary);
    QVERIFY(one->path.startsWith(QDir::tempPath() + "/"));
    const QFileInfo folder(QFileInfo(one->path).absolutePath());
    QVERIFY(folder.absoluteFilePath() != QDir::tempPath());
    QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(filesBelow(QDir::tempPath()), QStringList{one->path});
    ImagePicker::release(*one);
    QCOMPARE(filesBelow(QDir::tempPath()), QStringList());

    answerDialogWith(paths);
    const QList<PickedImage> two = await(ImagePicker::pickImages(1600, 70));
    QCOMPARE(two.size(), 2);
    QCOMPARE(filesBelow(QDir::tempPath()).size(), 2);
    for (const PickedImage& p : two) ImagePicker::release(p);
    QCOMPARE(filesBelow(QDir::tempPath()), QStringList());

    answerDialogWith(QString());
    QVERIFY(!await(ImagePicker::pickImage(PickSource::Gallery, 1600, 70)));
    QCOMPARE(filesBelow(QDir::tempPath()), QStringList());
    for (const QString& p : paths) QVERIFY(QFile::exists(p));  // the user's own files stay
  }

  // Without a Pictures folder the dialog opens in the home folder with an
  // empty name field (it used to show "Pictures" typed in).
  void startsAtHomeWithoutPictures() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    QVERIFY(!QFileInfo::exists(home.filePath("Pictures")));
    QString folder, typed = "unset";
    inspectDialog([&](QFileDialog* d) {
      folder = d->directory().absolutePath();
      if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) typed = edit->text();
    });
    const std::optional<PickedImage> picked = await(ImagePicker::pickImage(1024, 1024));
    qputenv("HOME", oldHome);
    if (oldConfig.isEmpty())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", oldConfig);
    QVERIFY(!picked);
    QCOMPARE(QDir(folder).canonicalPath(), QDir(home.path()).canonicalPath());
    QCOMPARE(typed, QString());
  }

  void cancelGivesNothing() {
    answerDialogWith(QString());
    const std::optional<PickedImage> picked = await(ImagePicker::pickImage(1024, 1024));
    QVERIFY(!picked);
  }

  // Several images in one pick, each bounded in width (aspect kept) and,
  // with a quality, re-encoded to JPEG into a new file; without one the
  // format is kept.
  void pickSeveral_data() {
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("format");
    QTest::newRow("quality 70: JPEG") << 70 << "jpeg";
    QTest::newRow("no quality: formats kept") << 0 << "";
  }
  void pickSeveral() {
    QFETCH(int, quality);
    QFETCH(QString, format);
    struct Source {
      QSize size;
      QString suffix;
      QSize delivered;
    };
    const QList<Source> sources{{{3200, 1600}, "png", {1600, 800}},
                                {{800, 1200}, "jpg", {800, 1200}},
                                {{2000, 4000}, "png", {1600, 3200}}};
    QStringList paths;
    for (const Source& s : sources) {
      const QString path = dir.filePath(QStringLiteral("many_%1x%2.%3")
                                            .arg(s.size.width()).arg(s.size.height()).arg(s.suffix));
      QImage image(s.size, QImage::Format_ARGB32);
      image.fill(QColor(20, 140, 160, 180));
      QVERIFY(image.save(path));
      paths << path;
    }
    answerDialogWith(paths);
    const QList<PickedImage> picked = await(ImagePicker::pickImages(1600, quality));
    QCOMPARE(picked.size(), sources.size());
    for (int i = 0; i < picked.size(); ++i) {
      // Re-encoded to JPEG, a picture is named so.
      const QString named = quality > 0 ? QFileInfo(paths[i]).completeBaseName() + ".jpg" : QFileInfo(paths[i]).fileName();
      QCOMPARE(picked[i].name, named);
      QImageReader reader(picked[i].path);
      QCOMPARE(reader.size(), sources[i].delivered);
      const QString expected = !format.isEmpty() ? format
                               : sources[i].suffix == "jpg" ? QStringLiteral("jpeg")
                                                            : sources[i].suffix;
      QCOMPARE(QString::fromLatin1(reader.format()), expected);
      const bool untouched = quality == 0 && sources[i].size == sources[i].delivered;
      QCOMPARE(picked[i].path == paths[i], untouched);
      if (!untouched) QFile::remove(picked[i].path);
    }
  }

  // The quality is the encoder's: a low one makes a much smaller file.
  void qualityReachesTheEncoder() {
    const QString path = dir.filePath("noise.png");
    QVERIFY(noise(QSize(400, 300)).save(path));
    qint64 sizes[2] = {0, 0};
    const int qualities[2] = {20, 95};
    for (int i = 0; i < 2; ++i) {
      answerDialogWith(path);
      const std::optional<PickedImage> picked =
          await(ImagePicker::pickImage(PickSource::Gallery, 1600, qualities[i]));
      QVERIFY(picked);
      QCOMPARE(QImageReader(picked->path).format(), QByteArray("jpeg"));
      QCOMPARE(QImageReader(picked->path).size(), QSize(400, 300));
      sizes[i] = QFileInfo(picked->path).size();
      QFile::remove(picked->path);
    }
    QVERIFY2(sizes[0] * 2 < sizes[1], qPrintable(QString("%1 %2").arg(sizes[0]).arg(sizes[1])));
  }

  void severalWithLimitOrCancelled() {
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
      const QString path = dir.filePath(QStringLiteral("limit_%1.png").arg(i));
      QImage image(QSize(40, 30), QImage::Format_RGB32);
      image.fill(Qt::darkGreen);
      QVERIFY(image.save(path));
      paths << path;
    }
    answerDialogWith(paths);
    const QList<PickedImage> two = await(ImagePicker::pickImages(1600, 0, 2));
    QCOMPARE(two.size(), 2);
    QCOMPARE(two[0].path, paths[0]);
    QCOMPARE(two[1].path, paths[1]);
    answerDialogWith(QString());
    QVERIFY(await(ImagePicker::pickImages(1600, 70)).isEmpty());
  }

  void videoFromTheAlbum() {
    const QString path = dir.filePath("clip.mp4");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, '\0'));
    f.close();
    answerDialogWith(path);
    const std::optional<PickedMedia> video = await(ImagePicker::pickVideo(PickSource::Gallery));
    QVERIFY(video);
    QCOMPARE(video->path, path);
    QCOMPARE(video->name, QStringLiteral("clip.mp4"));
    answerDialogWith(QString());
    QVERIFY(!await(ImagePicker::pickVideo(PickSource::Gallery)));
  }

  void cameraFailsWithoutACamera() {
    if (!QMediaDevices::videoInputs().isEmpty()) QSKIP("this machine has a camera");
    auto photo = awaitFailure<PlatformException>(ImagePicker::pickImage(PickSource::Camera, 1600, 70));
    QVERIFY(photo);
    QCOMPARE(photo->code(), QStringLiteral("no_camera"));
    auto video = awaitFailure<PlatformException>(ImagePicker::pickVideo(PickSource::Camera));
    QVERIFY(video);
    QCOMPARE(video->code(), QStringLiteral("no_camera"));
  }

  void otherMethodsAreNotImplemented() {
    auto missing = awaitFailure<MissingPluginException>(
        MethodChannel(QStringLiteral("zr/file_selector")).invokeMethod(QStringLiteral("pickFiles")));
    QVERIFY(missing);
  }
};

QTEST_MAIN(TestFileSelectorPlugin)
#include "test_file_selector_plugin.moc"
