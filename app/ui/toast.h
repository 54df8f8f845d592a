// Floating messages at the bottom of a screen's window. A new message first
// removes the one still shown; nothing is shown for a screen that has closed.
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
  // Takes the message away at once.
  void dismiss();

  // The messages a window shows (normally one).
  static QList<ZrToast*> shownIn(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void place();

  QPointer<QWidget> _host;
  NoticeOptions _options;
  ZrLabel* _label;
  QWidget* _action = nullptr;
  QTimer* _timer = nullptr;
};

// Shows `text` in a floating message at the bottom of the window of
// `screen`, replacing the message shown there. Does nothing (null) when the
// screen is gone or its window is not shown.
ZrToast* showNotice(QWidget* screen, const QString& text, NoticeOptions options = {});

// The app's short notice: 2 seconds on 0xFF272A31, or with `error` on
// 0xFFFF6363 at 90 %.
ZrToast* showToast(QWidget* screen, const QString& text, bool error = false);

}  // namespace zr
