#include "ui/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace zr {

const QString SecretClipboard::kHintFormat = QStringLiteral("x-kde-passwordManagerHint");

std::chrono::milliseconds SecretClipboard::_clearAfter = std::chrono::seconds(60);

QTimer* SecretClipboard::_timer() {
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(qApp);
    timer->setSingleShot(true);
  }
  return timer;
}

namespace {

// Windows clipboard formats by name: excluded from monitoring programs, from
// the clipboard history and from the cloud clipboard (the last two as DWORD 0).
QString windowsFormat(const char* name) {
  return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

bool stillOurs(const QString& secret) {
  const QMimeData* now = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  return now && now->hasFormat(SecretClipboard::kHintFormat) && now->text() == secret;
}

}  // namespace

void SecretClipboard::copy(const QString& secret) {
  auto* data = new QMimeData;
  data->setText(secret);
  data->setData(kHintFormat, QByteArrayLiteral("secret"));
  const QByteArray dwordZero(4, '\0');
  data->setData(windowsFormat("ExcludeClipboardContentFromMonitorProcessing"), QByteArray(1, '\0'));
  data->setData(windowsFormat("CanIncludeInClipboardHistory"), dwordZero);
  data->setData(windowsFormat("CanUploadToCloudClipboard"), dwordZero);
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);

  // One clearing for the newest copy: a copy made meanwhile starts it again.
  QTimer* timer = _timer();
  timer->disconnect();
  QObject::connect(timer, &QTimer::timeout, timer, [secret] {
    if (stillOurs(secret)) QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  });
  timer->start(_clearAfter);
}

}  // namespace zr
