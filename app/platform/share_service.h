// Sharing on the desktop, through the plug-in channel "zr/share".
//
// A desktop has no share sheet, so a file is shared by saving it where the
// user chooses (a save dialog that opens in the Downloads folder with the
// suggested name filled in), and a text by putting it on the clipboard.
//
//   "shareFile" {"path": <file to share>, "name": <suggested file name>}
//       answers "shared" (saved) or "dismissed" (the dialog was closed, or an
//       existing file was not to be overwritten); a failure to read or write
//       is an error whose message is the reason.
//   "shareText" {"text": <text>} answers "copied".
#pragma once

#include <QCoroTask>
#include <QString>

namespace zr {

class ShareService {
 public:
  static inline const QString channelName = QStringLiteral("zr/share");
  static inline const QString shared = QStringLiteral("shared");
  static inline const QString dismissed = QStringLiteral("dismissed");
  static inline const QString copied = QStringLiteral("copied");

  // Offers the file at `path` for saving under `suggestedName`, made safe by
  // FileNameRule::shared() (the plug-in checks it again by the same rule). Answers `shared` or `dismissed`; throws PlatformException
  // with the reason when the file cannot be read or written, and what the
  // channel throws otherwise.
  static QCoro::Task<QString> shareFile(QString path, QString suggestedName);

  // Puts `text` on the clipboard; answers `copied`. Throws what the channel
  // throws.
  static QCoro::Task<QString> shareText(QString text);
};

}  // namespace zr
