/*
 * Sets up the state a session test needs: a data folder named by an environment variable, and
 * logins awaited against scripted answers.
 */
#include "session_fixture.h"

#include "core/prefs.h"
#include "services/account/auth_store.h"
#include "test_util.h"

namespace zr::test {

TempDataDir::TempDataDir() : _dir(std::make_unique<QTemporaryDir>()) {
  // The variable is set before the reload, so the preferences are reloaded with the new folder
  // already in place.
  qputenv("ZR_DATA_DIR", _dir->path().toUtf8());
  Prefs::reload();
}

TempDataDir::~TempDataDir() {
  // The folder itself is removed after this body, when the member is destroyed.
  qunsetenv("ZR_DATA_DIR");
  Prefs::reload();
}

QJsonObject loginAnswer(const QString& token, qint64 id, const QString& username,
                        const QJsonObject& extraUserFields) {
  QJsonObject user{{QStringLiteral("id"), id}, {QStringLiteral("username"), username}};
  // Extra fields replace defaults of the same name: an extra id of 9 wins over 7.
  for (auto it = extraUserFields.begin(); it != extraUserFields.end(); ++it)
    user.insert(it.key(), it.value());
  return QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("user"), user}};
}

bool logIn(FakeBackend& server, const QString& token, qint64 id, const QString& username) {
  server.on("POST", QStringLiteral("/api/auth/login"),
            Answer::json(loginAnswer(token, id, username)));
  try {
    await(AuthStore::instance().login(username, QStringLiteral("pw"), QString()));
  } catch (...) {
    return false;
  }
  return AuthStore::instance().token() == token;
}

void logOut(FakeBackend& server) {
  if (AuthStore::instance().token()) await(AuthStore::instance().logout());
  // Clearing comes last, so requests made by the logout are forgotten too.
  server.clearRequests();
}

}  // namespace zr::test
