// A logged-in session for tests of the services that read AuthStore: a
// temporary data folder for the preferences and the chat cache, the fake
// secure store on its channel, and a login answered by the fake back-end.
#pragma once

#include "fake_backend.h"
#include "fake_secure_store.h"

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace zr::test {

// Points the preferences (and the chat cache) at a fresh temporary folder
// for as long as it lives.
class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  QString path() const { return _dir->path(); }

 private:
  std::unique_ptr<QTemporaryDir> _dir;
};

// A login answer in the back-end's shape.
QJsonObject loginAnswer(const QString& token, qint64 id, const QString& username,
                        const QJsonObject& extraUserFields = {});

// Scripts /api/auth/login with that answer and logs in. Returns false when
// the login failed.
bool logIn(FakeBackend& server, const QString& token, qint64 id,
           const QString& username = QStringLiteral("alice"));

// Logs out (when logged in) and forgets the recorded requests.
void logOut(FakeBackend& server);

}  // namespace zr::test
