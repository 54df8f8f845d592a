#include "pages/ai/share_files.h"

#include "core/tr.h"
#include "platform/share_service.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QTemporaryDir>
#include <QFile>

#include <stdexcept>

namespace zr {

QString fileNamePart(const QString& text) {
  QString out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '_')
      out.append(c);
  }
  return out;
}

QCoro::Task<QString> sharePngFile(QByteArray png, QString fileName) {
  QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error("no temporary folder");
  const QString path = dir.filePath(QStringLiteral("poster.png"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush())
    throw std::runtime_error("cannot write the temporary poster");
  file.close();
  QCoro::Task<QString> task = ShareService::shareFile(path, fileName);
  const QString answer = co_await std::move(task);
  co_return answer;
}

void showSaveNotice(QWidget* screen, const std::optional<QString>& savedPath) {
  const QString text = savedPath ? zr::tr(QStringLiteral("ai_share_saved_hint"))
                                       .replace(QStringLiteral("{path}"), *savedPath)
                                 : zr::tr(QStringLiteral("ai_share_failed"));
  showNotice(screen, text, {.background = QColor::fromRgba(ZrColors::surfaceHighest), .durationMs = 4000});
}

}  // namespace zr
