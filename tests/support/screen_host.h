// A root view in a 1280 x 800 window for screen tests: a plain shell at the
// bottom, screens pushed above it, and helpers to find dialogs, click cards
// and buttons, read the notice shown and save screenshots.
#pragma once

#include "core/l10n.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "fake_backend.h"
#include "services/account/auth_store.h"
#include "session_fixture.h"
#include "test_util.h"
#include "ui/zr_dialog.h"
#include "frame/zerano_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <memory>

namespace zr::test {

class ScreenHost {
 public:
  ScreenHost() {
    static bool themed = false;
    if (!themed) {
      applyZrTheme(*qApp, buildZrTheme());
      themed = true;
    }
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
    // Keys and focus need an active window (on a real display too).
    app->activateWindow();
    (void)QTest::qWaitForWindowActive(app.get());
  }
  // Pushes the screen above the shell (not awaited).
  template <typename T>
  T* push(T* screen) {
    auto shown = app->push(screen);
    QCoreApplication::processEvents();
    return screen;
  }
  // The text of the notice shown in the window, or "" for none.
  QString notice() const {
    const auto shown = ZrToast::shownIn(app.get());
    return shown.isEmpty() ? QString() : shown.last()->text();
  }
  QColor noticeColor() const {
    const auto shown = ZrToast::shownIn(app.get());
    return shown.isEmpty() ? QColor() : shown.last()->background();
  }
  void clearNotice() {
    for (ZrToast* t : ZrToast::shownIn(app.get())) t->dismiss();
  }
  // Writes the window (or another window, such as a dialog) as <dir>/<name>.png.
  void screenshot(const QString& name, QWidget* window = nullptr) {
#ifdef ZR_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(ZR_SCREENSHOT_DIR));
    QCoreApplication::processEvents();
    QWidget* shown = window ? window : app.get();
    shown->grab().save(QStringLiteral(ZR_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
#else
    Q_UNUSED(name);
    Q_UNUSED(window);
#endif
  }

  std::unique_ptr<ZeranoApp> app;
};

// Waits for the dialog named `objectName` under `parent`.
inline ZrDialog* waitDialog(QWidget* parent, const QString& objectName) {
  ZrDialog* found = nullptr;
  waitUntil([&] {
    found = parent->findChild<ZrDialog*>(objectName);
    return found && found->isVisible();
  }, 3000);
  return found;
}

// The button of `widget` whose text is `text`, or null.
inline QAbstractButton* buttonWithText(QWidget* widget, const QString& text) {
  for (QAbstractButton* b : widget->findChildren<QAbstractButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

inline void tap(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Logs in with the user fields given (id 7, "alice" unless overridden).
inline bool logInWith(FakeBackend& server, const QJsonObject& userFields) {
  server.on("POST", QStringLiteral("/api/auth/login"),
            Answer::json(loginAnswer(QStringLiteral("tok-1"), 7, QStringLiteral("alice"), userFields)));
  try {
    await(AuthStore::instance().login(QStringLiteral("alice"), QStringLiteral("pw"), QString()));
  } catch (...) {
    return false;
  }
  server.clearRequests();
  return AuthStore::instance().isLoggedIn();
}

}  // namespace zr::test
