// The app's modal bottom sheet: it slides up inside the window over a dimmed
// backdrop, its top corners rounded, its height a fraction of the window. A
// click on the backdrop, Esc or the mouse's back button closes it without a
// result; the content closes it with one through BottomSheet::close. The
// caller awaits the result.
//
//   const QVariant choice = co_await BottomSheet::showSheet(this, content, {.heightFactor = 0.6});
#pragma once

#include "core/completer.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QVariantAnimation;

namespace zr {

struct BottomSheetOptions {
  double heightFactor = 0.5;  // of the window's height
  bool draggable = false;     // a drag on the handle resizes it between the limits
  double minFactor = 0.25;
  double maxFactor = 0.92;
  bool dismissible = true;    // backdrop click, Esc and back close it
  bool showHandle = true;     // the small grab bar at the top
  QColor background{};        // the panel's fill; invalid: the card colour
};

class BottomSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRadius = 16;
  static constexpr int kAnimationMs = 200;

  // Shows `content` (taking ownership) in a sheet over the window of
  // `context` and completes with the result it closed with: an invalid
  // QVariant when dismissed or when the window went away first.
  static QCoro::Task<QVariant> showSheet(QWidget* context, QWidget* content,
                                    BottomSheetOptions options = {});
  // Opens the sheet and returns it at once (null without a window); `result()` awaits it.
  static BottomSheet* openSheet(QWidget* context, QWidget* content, BottomSheetOptions options = {});

  // Closes the sheet that holds `inside` (a widget anywhere in its content)
  // with `result`. Does nothing when `inside` is in no sheet.
  static void close(QWidget* inside, QVariant result = {});
  // The sheet that holds `inside`, or null.
  static BottomSheet* of(QWidget* inside);
  // The sheets open over the window of `context`, oldest first.
  static QList<BottomSheet*> shownIn(QWidget* context);

  ~BottomSheet() override;

  QCoro::Task<QVariant> result() const { return _completer.wait(); }
  void finish(QVariant result = {});
  QWidget* content() const { return _content; }
  QWidget* panel() const { return _panel; }
  // The panel's height as a fraction of the window.
  double heightFactor() const { return _factor; }
  void setHeightFactor(double factor);
  bool closing() const { return _closing; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  BottomSheet(QWidget* window, QWidget* content, BottomSheetOptions options);
  QRect panelRect(double shown) const;
  void place();
  void setShown(double shown);

  BottomSheetOptions _options;
  QWidget* _panel;
  QPointer<QWidget> _content;
  QWidget* _handle = nullptr;
  Completer _completer;
  double _factor;
  double _shown = 0;  // 0 hidden below the window .. 1 fully up
  bool _closing = false;
  QVariantAnimation* _animation = nullptr;
  std::optional<int> _dragStartY;
  double _dragStartFactor = 0;
};

}  // namespace zr
