// The root view: the one window content of the app. It holds the shell at
// the bottom of a stack of screens and is the app's navigator.
#pragma once

#include "core/completer.h"
#include "ui/navigator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedWidget;

namespace zr {

class ZeranoApp : public QWidget, public Navigator {
  Q_OBJECT

 public:
  // Builds the shell for a shell key.
  using ShellFactory = std::function<QWidget*(const QString& shellKey)>;
  // Makes the current shell key ("<language>|<redUp>").
  using KeyFunction = std::function<QString()>;

  ZeranoApp(ShellFactory shellFactory, KeyFunction shellKey, QWidget* parent = nullptr);
  ~ZeranoApp() override;

  // Builds the view again: the shell is replaced only when its key changed.
  void rebuild();

  QWidget* shell() const { return _shell; }
  const QString& shellKey() const { return _key; }
  // The screens pushed above the shell, bottom first.
  QList<QWidget*> screens() const;
  QWidget* topScreen() const;

  // Navigator
  QCoro::Task<QVariant> pushNamed(QString route, QVariant argument = {}) override;
  QCoro::Task<QVariant> push(QWidget* screen) override;
  void pop(QWidget* screen, QVariant result = {}) override;
  void popToRoot() override;
  bool holds(const QWidget* screen) const override;

 signals:
  void shellReplaced();
  void screensChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape (or the Back key) closes the top screen.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> screen;
    Completer result;
    QPointer<QWidget> returnFocus;  // where focus was when the screen opened
  };
  // Shows the top screen; focus goes to `focus` when given and shown, else
  // to the screen's first control.
  void showTop(QWidget* focus = nullptr);

  ShellFactory _shellFactory;
  KeyFunction _keyFunction;
  QStackedWidget* _stack = nullptr;
  QPointer<QWidget> _shell;
  QPointer<QWidget> _shown;  // what showTop last showed
  QString _key;
  std::vector<Entry> _entries;
  // Work the first frame does not need waits until it is drawn (see
  // core/first_frame.h); the hold ends then, or when the view closes first.
  void _endFirstFrameHold();
  bool _holdsFirstFrame = false;
};

// The shell key: the language code, "|", and the colour convention
// ("zh-CN|false" by default).
QString currentShellKey();

// The app's root view: the AdaptiveShell (desktop forced, ZrShell for narrow
// layouts) under the shell key, rebuilt on every change of the language or
// the colour convention; it also keeps the locale, the toolkit's own
// translations and the application title in step.
// Installs the call feature behind the shells' call seam (once); the app
// runs it at start-up, before the root view is made.
void installCallFeature();

ZeranoApp* createZeranoApp(QWidget* parent = nullptr);

// Converts a language code to a locale: "zh-CN" -> zh_CN, "en" -> en.
QLocale _zrLocale(const QString& code);

}  // namespace zr
