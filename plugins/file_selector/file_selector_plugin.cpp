// Channel "zr/file_selector": the image and video picker.
//
// "pickImage" {"source": "gallery" | "camera", "maxWidth", "maxHeight",
//     "quality"}: one image from a file dialog, or one photo from the camera;
//     null when nothing was chosen, else {"path", "name", "temporary"}.
// "pickImages" {"maxWidth", "maxHeight", "quality", "limit"}: several images
//     from one file dialog; a list of such maps, empty when nothing was
//     chosen (at most "limit" when that is above 0, in the order picked).
// "pickVideo" {"source": "gallery" | "camera"}: one video file, or one
//     recorded with the camera; null or such a map.
//
// An image larger than the bound (a width-only bound when "maxHeight" is 0)
// is scaled down, aspect kept. With a "quality" (1 to 100) the image is
// re-encoded to JPEG at that quality into a new file; without one it keeps
// its format, and one within the bound is handed over as it is. The "name"
// is the picked file's name with the extension of what "path" holds (a PNG
// re-encoded to JPEG is named ".jpg").
//
// Files the plug-in makes (prepared copies, camera photos and recordings)
// live in a folder of this process that only its user can open, and have
// "temporary" true: the app removes each once it has read it, and the folder
// goes when the application ends. A picked file handed over as it is has
// "temporary" false and is never removed.
//
// The file dialogs open in the Pictures (or Videos) folder, or in the home
// folder where that does not exist.
//
// The camera paths use Qt Multimedia (QCamera with QImageCapture or
// QMediaRecorder) behind a small preview dialog. Without a camera they fail
// with "no_camera"; a failed capture fails with "camera_failed" and the
// reason. On Windows the same Qt classes use Media Foundation.
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QCamera>
#include <QCoreApplication>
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
#include <QTemporaryDir>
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

// The folder of the files this plug-in makes; created at first use with
// owner-only access and removed with everything in it when the application
// ends. Null when it cannot be made.
QTemporaryDir* pickFolder() {
  static QTemporaryDir* folder = nullptr;
  if (!folder) {
    folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tidewell-picks-XXXXXX"));
    qAddPostRoutine([] {
      delete folder;
      folder = nullptr;
    });
  }
  return folder->isValid() ? folder : nullptr;
}

// A new empty file in the plug-in's folder, kept for the caller.
QString tempFile(const QString& suffix) {
  QTemporaryDir* folder = pickFolder();
  if (!folder) return {};
  QTemporaryFile out(folder->path() + QStringLiteral("/pick_XXXXXX.") + suffix);
  out.setAutoRemove(false);
  if (!out.open()) return {};
  return out.fileName();
}

// The file extension of an image format the reader names ("jpeg" -> "jpg").
QString suffixOf(const QByteArray& format) {
  return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}

// `name` with the extension of `format`: kept when it already ends so, else
// replaced. An unknown format leaves the name as it is.
QString nameFor(const QString& name, const QByteArray& format) {
  if (format.isEmpty()) return name;
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == suffixOf(format) || (format == "jpeg" && suffix == QLatin1String("jpeg")) ||
      (format == "tiff" && suffix == QLatin1String("tif")))
    return name;
  const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
  return (base.isEmpty() ? QStringLiteral("image") : base) + QLatin1Char('.') + suffixOf(format);
}

struct Prepared {
  QString path;
  QByteArray format;  // what the file holds; empty when not known
  bool temporary = false;
};

// The file to hand over for the picked image at `path`: the file itself when
// nothing is to change, else a new file in the plug-in's folder with the
// scaled or re-encoded image.
Prepared prepared(const QString& path, const Bound& bound) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QByteArray format = reader.format();
  const Prepared asItIs{path, format, false};
  const QSize size = reader.size();
  const bool tooLarge = size.isValid() && ((bound.maxWidth > 0 && size.width() > bound.maxWidth) ||
                                           (bound.maxHeight > 0 && size.height() > bound.maxHeight));
  if (!tooLarge && bound.quality == 0) return asItIs;
  QImage image = reader.read();
  if (image.isNull()) return asItIs;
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
    if (out.isEmpty()) return asItIs;
    if (!image.save(out, "JPEG", bound.quality)) {
      QFile::remove(out);
      return asItIs;
    }
    return {out, QByteArrayLiteral("jpeg"), true};
  }
  const QByteArray keep = format.isEmpty() ? QByteArrayLiteral("png") : format;
  const QString out = tempFile(suffixOf(keep));
  if (out.isEmpty()) return asItIs;
  if (!image.save(out, keep.constData())) {
    QFile::remove(out);
    return asItIs;
  }
  return {out, keep, true};
}

// The answer for the image picked as `original` (a file of the user, or a
// camera photo of this plug-in when `captured`).
QVariantMap pickedImage(const QString& original, const Bound& bound, bool captured = false) {
  Prepared file = prepared(original, bound);
  if (captured) {
    if (file.path != original) QFile::remove(original);
    file.temporary = true;
  }
  return {{QStringLiteral("path"), file.path},
          {QStringLiteral("name"), nameFor(QFileInfo(original).fileName(), file.format)},
          {QStringLiteral("temporary"), file.temporary}};
}

QVariantMap pickedVideo(const QString& file, bool recorded) {
  return {{QStringLiteral("path"), file},
          {QStringLiteral("name"), QFileInfo(file).fileName()},
          {QStringLiteral("temporary"), recorded}};
}

// Where a file dialog opens: the given standard folder when it exists, else
// the home folder (a folder that does not exist would be typed into the
// dialog's file-name field).
QString startFolder(QStandardPaths::StandardLocation where) {
  const QString folder = QStandardPaths::writableLocation(where);
  return folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder;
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
  // The files made for this capture; whichever is not handed over goes.
  QStringList planned;
  if (video) {
    session.setRecorder(&recorder);
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder.setMediaFormat(format);
    planned << tempFile(QStringLiteral("mp4"));
    recorder.setOutputLocation(QUrl::fromLocalFile(planned.last()));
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
      planned << tempFile(QStringLiteral("jpg"));
      capture.captureToFile(planned.last());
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
  for (const QString& file : std::as_const(planned))
    if (!file.isEmpty() && file != result) QFile::remove(file);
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
    result.success(pickedImage(path, bound, camera));
  } else if (call.method == QLatin1String("pickImages")) {
    const Bound bound = boundFrom(args);
    const int limit = args.value(QStringLiteral("limit")).toInt();
    QStringList paths = QFileDialog::getOpenFileNames(
        view, QString(), startFolder(QStandardPaths::PicturesLocation), kImageFilter);
    if (limit > 0 && paths.size() > limit) paths = paths.mid(0, limit);
    QVariantList list;
    for (const QString& path : paths) list.append(pickedImage(path, bound));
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
    result.success(pickedVideo(path, camera));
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
