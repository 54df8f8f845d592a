// Demo data of the share posters: the demo user's invite code, share records
// (an id and a page under the invite web origin) and their stored posters.
#include "core/settings.h"
#include "demo/demo_data.h"
#include "fake_backend.h"

#include <QHash>
#include <QJsonObject>

#include <memory>

namespace zr::test {

// The three handlers hold one Records object through a shared pointer, so an id issued by the
// first share call is known to the later upload, and the records outlive this function.
void installDemoAiShare(FakeBackend& backend) {
  const auto loggedIn = [](const RecordedRequest& r) {
    // "Bearer " is 7 characters, so the size check refuses a header with an empty token.
    return r.header("Authorization").startsWith("Bearer ") && r.header("Authorization").size() > 7;
  };
  backend.on("GET", "/api/invite/me", [loggedIn](const RecordedRequest& r) {
    if (!loggedIn(r)) return Answer::json(QJsonObject{{"detail", "请先登录"}}, 401);
    return Answer::json(QJsonObject{{"invite_code", "TW7K2Q"}, {"can_bind", false}});
  });
  struct Records {
    int next = 1;
    QHash<QString, QByteArray> images;
  };
  auto records = std::make_shared<Records>();
  backend.on("POST", "/api/share", [records, loggedIn](const RecordedRequest& r) {
    if (!loggedIn(r)) return Answer::json(QJsonObject{{"detail", "请先登录"}}, 401);
    const QString id = QStringLiteral("sh%1").arg(records->next++);
    // The empty entry marks the id as issued; the upload handler below answers 404 for an id
    // without one.
    records->images.insert(id, {});
    return Answer::json(QJsonObject{{"id", id},
                                    {"page_url", Settings::inviteWebOrigin() + QStringLiteral("/s/") + id}});
  });
  backend.onPrefix("POST", "/api/share/", [records, loggedIn](const RecordedRequest& r) {
    if (!loggedIn(r)) return Answer::json(QJsonObject{{"detail", "请先登录"}}, 401);
    const QString path = QString::fromUtf8(r.pathOnly());
    // "/api/share/sh1/image" starts with a slash, so section 0 is empty and section 3 is "sh1".
    const QString id = path.section(QLatin1Char('/'), 3, 3);
    if (!path.endsWith(QStringLiteral("/image")) || !records->images.contains(id))
      return Answer::json(QJsonObject{{"detail", "not found"}}, 404);
    // A second upload for the same id replaces the first poster.
    records->images[id] = r.body;
    return Answer::json(QJsonObject{{"ok", true}, {"bytes", int(r.body.size())}});
  });
}

}  // namespace zr::test
