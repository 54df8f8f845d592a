// The world of the account screens' tests: a temporary data folder, the fake
// secure store, the fake back-end as the app's back-end, and the real root
// view (the app's navigator) shown at the desktop size with the app's theme,
// so screens are pushed, closed and return results as in the app.
#pragma once

#include "core/l10n.h"
#include "testing/auth_store_testing.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "frame/screens_registry.h"
#include "services/account/auth_store.h"
#include "session_fixture.h"
#include "test_util.h"
#include "frame/zerano_app.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <memory>

namespace zr::test {

// What a pushed screen closed with.
struct ScreenResult {
  bool done = false;
  QVariant value;
};

inline QCoro::Task<void> pushNamedInto(QString route, std::shared_ptr<ScreenResult> out) {
  const QVariant value = co_await Navigator::instance()->pushNamed(route);
  out->value = value;
  out->done = true;
}

inline QCoro::Task<void> pushInto(QWidget* screen, std::shared_ptr<ScreenResult> out) {
  const QVariant value = co_await Navigator::instance()->push(screen);
  out->value = value;
  out->done = true;
}

class AccountHarness {
 public:
  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<ZeranoApp> app;

  // Once per test program.
  bool start() {
    data = std::make_unique<TempDataDir>();
    static bool themed = false;
    if (!themed) {
      applyZrTheme(*qApp, buildZrTheme());
      registerScreens();
      themed = true;
    }
    if (!server.start()) return false;
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    return true;
  }

  // Before each test: nobody logged in, no anti-phishing code, no scripts,
  // a fresh root view in `language`.
  void reset(const QString& language) {
    secure.install();
    if (AuthStore::instance().token()) await(AuthStore::instance().logout());
    AuthStore::Testing::applySecurity(AuthStore::instance(), QJsonObject{});
    server.reset();
    server.on("POST", QStringLiteral("/api/push/token"), Answer::json(QJsonObject{}));
    server.onPrefix("DELETE", QStringLiteral("/api/push/token"),
                    [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    L10n::instance().setCode(language);
    app = std::make_unique<ZeranoApp>(
        [](const QString&) {
          auto* shell = new QWidget;
          shell->setObjectName(QStringLiteral("shell"));
          return shell;
        },
        [] { return L10n::instance().current() + QStringLiteral("|false"); });
    app->resize(1280, 800);
    app->show();
    (void)QTest::qWaitForWindowExposed(app.get());
  }

  void finish() {
    // Screens closed during the test go first: the root view does not outlive them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    QTest::qWait(0);
  }

  // Sets the anti-phishing code AuthStore holds (empty: none) and notifies.
  static void setPhishingCode(const QString& code) {
    QJsonObject user;
    if (!code.isEmpty()) user.insert(QStringLiteral("anti_phishing_code"), code);
    AuthStore::Testing::applySecurity(AuthStore::instance(), user);
    emit AuthStore::instance().changed();
  }

  // Pushes the named route; the result arrives in the returned record.
  std::shared_ptr<ScreenResult> open(const QString& route) {
    auto result = std::make_shared<ScreenResult>();
    (void)pushNamedInto(route, result);
    return result;
  }
  std::shared_ptr<ScreenResult> open(QWidget* screen) {
    auto result = std::make_shared<ScreenResult>();
    (void)pushInto(screen, result);
    return result;
  }

  template <typename T>
  T* top() const {
    return qobject_cast<T*>(app->topScreen());
  }

  // The text of the bottom message shown in the window ("" for none).
  QString notice() const;

  // Writes the window as build/screenshots/<name>_<language>.png.
  bool screenshot(const QString& name) const {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
    QDir().mkpath(dir);
    QTest::qWait(50);
    QImage shot = app->grab().toImage();
    // A dialog is a window of its own: drawn over the dimmed view, centred.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != app.get()) {
      QPainter p(&shot);
      p.fillRect(shot.rect(), QColor(0, 0, 0, 140));
      const QPixmap d = modal->grab();
      p.drawPixmap((shot.width() - d.width()) / 2, (shot.height() - d.height()) / 2, d);
    }
    return shot.save(dir + QLatin1Char('/') + name + QLatin1Char('_') + L10n::instance().current() +
                     QStringLiteral(".png"));
  }
};

}  // namespace zr::test

#include "ui/toast.h"

inline QString zr::test::AccountHarness::notice() const {
  const QList<ZrToast*> shown = ZrToast::shownIn(app.get());
  return shown.isEmpty() ? QString() : shown.last()->text();
}
