// The invite code taken from an incoming deep link, kept until the login
// screen uses it. Any link whose query holds a non-empty "invite" counts,
// whatever its scheme, host and path ("zerano://invite?invite=AB12",
// "https://<web origin>/?invite=AB12").
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace zr {

class InviteLinkStore : public QObject {
  Q_OBJECT

 public:
  static InviteLinkStore& instance();

  // Takes the link's invite code: true when it was recognised and is new.
  // The same link delivered twice (start link and again as a later link)
  // is taken once.
  bool handleUri(const std::optional<QString>& link);
  // The pending code, cleared by reading it.
  std::optional<QString> consume();

 signals:
  // A recognised code, upper-cased.
  void onCode(const QString& code);

 private:
  InviteLinkStore() = default;
  std::optional<QString> _pending;
  std::optional<QString> _lastLinkKey;
};

}  // namespace zr
