// The one-line bar the shells place under their page area while a call is
// under way: the other party, the call's label, mute and hang-up; a tap on
// it runs `onOpen`. It takes no space without a call or once the call ended,
// and it keeps no clock of its own: the label is worked out when it is built.
#pragma once

#include "services/call/call_service.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace zr {

class MiniCallBar : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit MiniCallBar(std::function<void()> onOpen, QWidget* parent = nullptr);

 private:
  // The small label under the name, for the call as of `now`.
  static QString _label(const CallState& call, const QDateTime& now);
 public:
  QString label() const { return _shownLabel; }
  // Builds the bar again from the current call.
  void rebuild();

 signals:
  void rebuilt();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> _onOpen;
  QWidget* _content = nullptr;
  QString _shownLabel;
};

}  // namespace zr
