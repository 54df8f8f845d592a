/*
 * Scripts the fake back-end's session routes with canned answers: login, profile, two-factor
 * setup, device list and push token. A successful login hands out one constant token, and the
 * profile, two-factor and device handlers compare the Authorization header with it before they
 * answer. No handler keeps state, so the answers are the same however often and in whatever order
 * the routes are called.
 */
#include "demo/demo_data.h"

#include "fake_backend.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zr::test {

namespace {

// The demo account: user name "demo", password "demo1234".
const QString kDemoToken = QStringLiteral("demo-session-token");

// Serves both the login reply and the profile route, so the two cannot disagree about the user.
QJsonObject demoUser() {
  return QJsonObject{{"id", 1001},
                     {"username", "demo"},
                     {"email", "demo@tidewell.local"},
                     {"nickname", "Demo Trader"},
                     {"avatar", ""},
                     {"has_fund_password", false},
                     {"has_2fa", false},
                     {"anti_phishing_code", ""}};
}

bool authorised(const RecordedRequest& r) {
  return r.header("Authorization") == "Bearer " + kDemoToken.toUtf8();
}

Answer unauthorised() {
  return Answer::json(QJsonObject{{"error", "unauthorized"}, {"message", "Please log in again"}}, 401);
}

// The shell's needs: session, profile, chat badge counters, push token.
void installShellData(FakeBackend& backend) {
  backend.on("POST", "/api/auth/login", [](const RecordedRequest& r) {
    // A body that is not a JSON object becomes an empty one here; both fields then read as empty
    // strings and the login ends in the 401 below.
    const QJsonObject body = r.json().toObject();
    if (body.value("username").toString() != "demo" || body.value("password").toString() != "demo1234")
      return Answer::json(QJsonObject{{"error", "invalid_credentials"}, {"message", "用户名或密码错误"}}, 401);
    return Answer::json(QJsonObject{{"token", kDemoToken}, {"user", demoUser()}});
  });
  backend.on("GET", "/api/auth/me", [](const RecordedRequest& r) {
    return authorised(r) ? Answer::json(demoUser()) : unauthorised();
  });
  // The security screens' reads: a fresh authenticator key and the devices
  // the demo account is logged in on (this one first).
  backend.on("POST", "/api/auth/2fa/setup", [](const RecordedRequest& r) {
    if (!authorised(r)) return unauthorised();
    // The key is constant, and the URL below repeats it, so typing the key and scanning the URL
    // enrol the same authenticator.
    const QString secret = QStringLiteral("JBFHX9CSUMMI2IFV");
    return Answer::json(QJsonObject{
        {"secret", secret},
        {"otpauth_url", "otpauth://totp/Tidewell:demo?secret=" + secret + "&issuer=Tidewell"}});
  });
  backend.on("GET", "/api/auth/devices", [](const RecordedRequest& r) {
    if (!authorised(r)) return unauthorised();
    // The times are constants in UTC, so any "last seen" age computed from them grows with the
    // real date.
    return Answer::json(QJsonArray{
        QJsonObject{{"id", 1}, {"platform", "windows"}, {"device_name", "Desktop"}, {"ip", "127.0.0.1"},
                    {"last_seen_at", "2026-03-07T09:12:44Z"}, {"current", true}},
        QJsonObject{{"id", 2}, {"platform", "ios"}, {"device_name", "iPhone 15"}, {"ip", "192.168.1.23"},
                    {"last_seen_at", "2026-03-06T21:40:02Z"}, {"current", false}},
        QJsonObject{{"id", 3}, {"platform", "android"}, {"device_name", "Pixel 8"}, {"ip", "10.0.8.4"},
                    {"last_seen_at", "2026-03-01T08:05:30Z"}, {"current", false}}});
  });
  // The friend requests come from the demo messenger (demo/chat.cpp).
  backend.on("POST", "/api/push/token", Answer::json(QJsonObject{{"ok", true}}));
  // Neither push route looks at the header, so both succeed without a session.
  backend.on("DELETE", "/api/push/token", Answer::json(QJsonObject{{"ok", true}}));
}

}  // namespace

void installDemoAccount(FakeBackend& backend) { installShellData(backend); }

}  // namespace zr::test
