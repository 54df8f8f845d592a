// The full-screen call screen: the other party, the call's status and its
// buttons; it follows CallService and closes itself 1.5 s after the call is
// over. Closing it never ends the call by itself. Its widgets are built
// once: a change of the call updates texts and states in place, the clock
// only its status line, so a press in progress is never lost to a redraw.
#pragma once

#include "services/call/call_service.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace zr {

class CallPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit CallPage(QWidget* parent = nullptr);
  ~CallPage() override;

  int elapsed() const { return _elapsed; }
  bool clockRunning() const { return _clock.isActive(); }
  bool closeArmed() const { return _closeTimer.isActive(); }

  // The avatar's letter: the first character upper-cased, "?" for none.
  static QString avatarLetter(const QString& name);

 private:
  // The status line under the name.
  static QString _statusText(const std::optional<CallState>& call, int elapsedSeconds);
  // A number padded with "0" to at least two digits.
  static QString _two(int n);

  // Minimise: closes this screen (this one, never whatever is on top).
  void _popSelf();
  // Opens the diagnostics sheet.
  void _showDiagnostics();
  // Test hook: the length of one second of the clock and the close delay.
  void _setSecondMs(int ms) { _secondMs = ms; }

 signals:
  // The shown texts and buttons were brought up to date.
  void updated();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void _onCallChange();
  // Brings the shown name, status line and buttons up to date.
  void _update();
  void _tick();
  void _buildControls();

  QTimer _clock, _closeTimer;
  int _elapsed = 0;
  int _secondMs = 1000;
  QWidget* _avatar = nullptr;
  QLabel* _name = nullptr;
  QLabel* _status = nullptr;
  QWidget* _incomingRow = nullptr;  // decline, answer
  QWidget* _callRow = nullptr;      // mute, hang-up, speaker
  QAbstractButton* _mute = nullptr;
  QAbstractButton* _speaker = nullptr;
  QMetaObject::Connection _listener;
  QPointer<QWidget> _diagnosticsSheet;  // closes with the screen
};

// The content of the diagnostics sheet: refreshes every 2 s while it lives.
class CallDiagnosticsView : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit CallDiagnosticsView(QWidget* parent = nullptr);

  QStringList shownLines() const { return _shown; }
  QString text() const;
  bool refreshing() const { return _timer.isActive(); }
 private:
  QCoro::Task<void> _refresh();
  void _copy();
  void _setPeriodMs(int ms);
 public:
  void stopRefreshing() { _timer.stop(); }

 private:
  // The received kilobytes of the first "收音频" line (0 when none).
  static double _receivedKb(const QStringList& lines);

 signals:
  void refreshed();

 private:
  QTimer _timer;
  QStringList _shown;
  std::optional<double> _previousKb;
  QString _rateLine;
  QPlainTextEdit* _text = nullptr;
};

}  // namespace zr
