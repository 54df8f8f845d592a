// Floating messages at the bottom of a screen's window. A new message first
// removes the one still shown, unless it asks to wait in line: a queued
// message appears once the messages before it have gone. Nothing is shown for
// a screen that has closed.
#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;

namespace zr {

class ZrLabel;

struct NoticeOptions {
  QColor background = argb(ZrColors::surfaceHigh);
  int durationMs = 2000;  // 0: stays until its action is used or it is replaced
  QString actionLabel{};  // empty: no action
  std::function<void()> onAction{};
  QColor actionColor{};   // invalid: the primary colour
  bool queued = false;    // waits behind the message shown instead of replacing it
  bool tapToDismiss = false;  // a tap on the message takes it away
};

class ZrToast : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMarginH = 15;
  static constexpr int kMarginBottom = 10;
  static constexpr int kPadH = 16;
  static constexpr int kPadV = 14;
  static constexpr int kRadius = 4;

  ZrToast(QWidget* host, const QString& text, NoticeOptions options);

  QString text() const;
  QColor background() const { return _options.background; }
  int durationMs() const { return _options.durationMs; }
  QWidget* actionButton() const { return _action; }
  bool isQueued() const { return _waiting; }
  // Takes the message away at once (a waiting one leaves the line); the
  // next message in line, if any, appears.
  void dismiss();

  // The messages a window shows (normally one).
  static QList<ZrToast*> shownIn(QWidget* window);
  // The messages waiting in line in a window, first to appear first.
  static QList<ZrToast*> waitingIn(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  friend ZrToast* showNotice(QWidget*, const QString&, NoticeOptions);
  friend void clearNotices(QWidget*);
  ZrToast(QWidget* host, QWidget* screen, const QString& text, NoticeOptions options, bool wait);
  void place();
  void start();
  void remove(bool showNext);
  static void showNextIn(QWidget* window);

  QPointer<QWidget> _host;
  QPointer<QWidget> _screen;
  NoticeOptions _options;
  bool _waiting = false;
  ZrLabel* _label;
  QWidget* _action = nullptr;
  QTimer* _timer = nullptr;
};

// Shows `text` in a floating message at the bottom of the window of
// `screen`, replacing the message shown there (messages waiting in line stay
// in line behind it). With `queued` the message instead waits until the
// messages shown and queued before it have gone; it is dropped when its
// screen has closed by then. Does nothing (null) when the screen is gone or
// its window is not shown.
ZrToast* showNotice(QWidget* screen, const QString& text, NoticeOptions options = {});

// Takes away every message of the window of `screen`, shown or waiting.
void clearNotices(QWidget* screen);

// The app's short notice: 2 seconds on 0xFF272A31, or with `error` on
// 0xFFFF6363 at 90 %.
ZrToast* showToast(QWidget* screen, const QString& text, bool error = false);

}  // namespace zr
