// Channel "zr/file_selector": the image and video picker.
//
// "pickImage" {"source": "gallery" | "camera", "maxWidth", "maxHeight",
//     "quality"}: one image from a file dialog, or one photo from the camera;
//     null when nothing was chosen, else {"path", "name"}.
// "pickImages" {"maxWidth", "maxHeight", "quality", "limit"}: several images
//     from one file dialog; a list of {"path", "name"}, empty when nothing was
//     chosen (at most "limit" when that is above 0, in the order picked).
// "pickVideo" {"source": "gallery" | "camera"}: one video file, or one
//     recorded with the camera; null or {"path", "name"}.
//
// An image larger than the bound (a width-only bound when "maxHeight" is 0)
// is scaled down, aspect kept. With a "quality" (1 to 100) the image is
// re-encoded to JPEG at that quality into a new file; without one it keeps
// its format, and one within the bound is handed over as it is.
//
// The camera paths use Qt Multimedia (QCamera with QImageCapture or
// QMediaRecorder) behind a small preview dialog. Without a camera they fail
// with "no_camera"; a failed capture fails with "camera_failed" and the
// reason. On Windows the same Qt classes use Media Foundation.
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QCamera>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageCapture>
#include <QImageReader>
#include <QPainter>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QVideoWidget>

namespace {

const QString kImageFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)");
const QString kVideoFilter =
    QStringLiteral("Videos (*.mp4 *.mov *.m4v *.webm *.mkv *.avi *.3gp)");

struct Bound {
  int maxWidth = 0;
  int maxHeight = 0;
  int quality = 0;  // 1..100: re-encode to JPEG; else keep the format
};

Bound boundFrom(const QVariantMap& args) {
  Bound b;
  b.maxWidth = std::max(0, args.value(QStringLiteral("maxWidth")).toInt());
  b.maxHeight = std::max(0, args.value(QStringLiteral("maxHeight")).toInt());
  const int q = args.value(QStringLiteral("quality")).toInt();
  b.quality = q >= 1 && q <= 100 ? q : 0;
  return b;
}

QString tempFile(const QString& suffix) {
  QTemporaryFile out(QDir::tempPath() + QStringLiteral("/zr_pick_XXXXXX.") + suffix);
  out.setAutoRemove(false);
  if (!out.open()) return {};
  return out.fileName();
}

// The file to hand over for the picked image at `path`: the file itself when
// nothing is to change, else a new file with the scaled or re-encoded image.
QString prepared(const QString& path, const Bound& bound) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  const bool tooLarge = size.isValid() && ((bound.maxWidth > 0 && size.width() > bound.maxWidth) ||
                                           (bound.maxHeight > 0 && size.height() > bound.maxHeight));
  if (!tooLarge && bound.quality == 0) return path;
  QImage image = reader.read();
  if (image.isNull()) return path;
  if (tooLarge) {
    const QSize box(bound.maxWidth > 0 ? bound.maxWidth : image.width(),
                    bound.maxHeight > 0 ? bound.maxHeight : image.height());
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  if (bound.quality > 0) {
    // JPEG has no transparency: lay the image on white first.
    if (image.hasAlphaChannel()) {
      QImage flat(image.size(), QImage::Format_RGB32);
      flat.fill(Qt::white);
      QPainter(&flat).drawImage(0, 0, image);
      image = flat;
    }
    const QString out = tempFile(QStringLiteral("jpg"));
    if (out.isEmpty() || !image.save(out, "JPEG", bound.quality)) return path;
    return out;
  }
  const QString suffix = QFileInfo(path).suffix();
  const QString out = tempFile(suffix.isEmpty() ? QStringLiteral("png") : suffix);
  const QByteArray format = QImageReader::imageFormat(path);
  if (out.isEmpty() || !image.save(out, format.isEmpty() ? "PNG" : format.constData())) return path;
  return out;
}

QVariantMap picked(const QString& original, const QString& file) {
  return {{QStringLiteral("path"), file}, {QStringLiteral("name"), QFileInfo(original).fileName()}};
}

QString startFolder(QStandardPaths::StandardLocation where) {
  const QString folder = QStandardPaths::writableLocation(where);
  return folder.isEmpty() ? QDir::homePath() : folder;
}

// One photo or one video from the camera, through a preview dialog; fills
// `error` and answers nothing when it fails, nothing without an error when
// the user closes the dialog.
QString fromCamera(QWidget* parent, bool video, QString* code, QString* error) {
  if (QMediaDevices::videoInputs().isEmpty()) {
    *code = QStringLiteral("no_camera");
    *error = QStringLiteral("no camera found");
    return {};
  }
  QDialog dialog(parent);
  auto* layout = new QVBoxLayout(&dialog);
  auto* preview = new QVideoWidget(&dialog);
  preview->setMinimumSize(480, 360);
  layout->addWidget(preview);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QCamera camera(QMediaDevices::defaultVideoInput());
  QMediaCaptureSession session;
  session.setCamera(&camera);
  session.setVideoOutput(preview);
  QImageCapture capture;
  QMediaRecorder recorder;
  if (video) {
    session.setRecorder(&recorder);
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder.setMediaFormat(format);
    recorder.setOutputLocation(QUrl::fromLocalFile(tempFile(QStringLiteral("mp4"))));
  } else {
    session.setImageCapture(&capture);
  }
  QString result;
  QObject::connect(&camera, &QCamera::errorOccurred, &dialog,
                   [&](QCamera::Error, const QString& text) {
                     *code = QStringLiteral("camera_failed");
                     *error = text;
                     dialog.reject();
                   });
  QObject::connect(&capture, &QImageCapture::imageSaved, &dialog,
                   [&](int, const QString& file) {
                     result = file;
                     dialog.accept();
                   });
  QObject::connect(&capture, &QImageCapture::errorOccurred, &dialog,
                   [&](int, QImageCapture::Error, const QString& text) {
                     *code = QStringLiteral("camera_failed");
                     *error = text;
                     dialog.reject();
                   });
  QObject::connect(&recorder, &QMediaRecorder::errorOccurred, &dialog,
                   [&](QMediaRecorder::Error, const QString& text) {
                     *code = QStringLiteral("camera_failed");
                     *error = text;
                     dialog.reject();
                   });
  QObject::connect(&recorder, &QMediaRecorder::recorderStateChanged, &dialog,
                   [&](QMediaRecorder::RecorderState state) {
                     if (state == QMediaRecorder::StoppedState &&
                         !recorder.actualLocation().isEmpty()) {
                       result = recorder.actualLocation().toLocalFile();
                       dialog.accept();
                     }
                   });
  // OK takes the photo; for a video OK starts the recording and OK again
  // ends it.
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    if (!video) {
      capture.captureToFile(tempFile(QStringLiteral("jpg")));
    } else if (recorder.recorderState() == QMediaRecorder::RecordingState) {
      recorder.stop();
    } else {
      recorder.record();
    }
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  camera.start();
  dialog.exec();
  if (recorder.recorderState() != QMediaRecorder::StoppedState) recorder.stop();
  camera.stop();
  return result;
}

void handle(QWidget* view, const zr::MethodCall& call, const zr::MethodResult& result) {
  const QVariantMap args = call.arguments.toMap();
  const bool camera = args.value(QStringLiteral("source")).toString() == QLatin1String("camera");
  if (call.method == QLatin1String("pickImage")) {
    const Bound bound = boundFrom(args);
    QString path;
    if (camera) {
      QString code, error;
      path = fromCamera(view, false, &code, &error);
      if (!code.isEmpty()) {
        result.error(code, error);
        return;
      }
    } else {
      path = QFileDialog::getOpenFileName(view, QString(),
                                          startFolder(QStandardPaths::PicturesLocation),
                                          kImageFilter);
    }
    if (path.isEmpty()) {
      result.success();
      return;
    }
    result.success(picked(path, prepared(path, bound)));
  } else if (call.method == QLatin1String("pickImages")) {
    const Bound bound = boundFrom(args);
    const int limit = args.value(QStringLiteral("limit")).toInt();
    QStringList paths = QFileDialog::getOpenFileNames(
        view, QString(), startFolder(QStandardPaths::PicturesLocation), kImageFilter);
    if (limit > 0 && paths.size() > limit) paths = paths.mid(0, limit);
    QVariantList list;
    for (const QString& path : paths) list.append(picked(path, prepared(path, bound)));
    result.success(list);
  } else if (call.method == QLatin1String("pickVideo")) {
    QString path;
    if (camera) {
      QString code, error;
      path = fromCamera(view, true, &code, &error);
      if (!code.isEmpty()) {
        result.error(code, error);
        return;
      }
    } else {
      path = QFileDialog::getOpenFileName(view, QString(),
                                          startFolder(QStandardPaths::MoviesLocation), kVideoFilter);
    }
    if (path.isEmpty()) {
      result.success();
      return;
    }
    result.success(picked(path, path));
  } else {
    result.notImplemented();
  }
}

}  // namespace

ZR_PLUGIN_EXPORT void ZrFileSelectorPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/file_selector"))
      .setMethodCallHandler([registrar](const zr::MethodCall& call, zr::MethodResult result) {
        handle(registrar->view(), call, result);
      });
}
