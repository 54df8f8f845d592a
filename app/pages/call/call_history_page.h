// The user's latest calls: direction and status, duration and time on the
// local clock; a tap calls the other party back. A successful load marks the
// calls seen. The views are built once: a reload updates the rows in place
// (reusing them by position), so the scroll position, focus and a press in
// progress survive it.
#pragma once

#include "services/chat/chat_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>

class QStackedWidget;

namespace zr {

class PullRefreshList;

class CallHistoryPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit CallHistoryPage(QWidget* parent = nullptr);

  bool loading() const { return _loading; }
  bool failed() const { return _failed; }
  const QList<CallRecord>& records() const { return _records; }
  // How many records the last answer held (more than `records` when some were left out).
  qsizetype total() const { return _total; }

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _callback(CallRecord record);

  static QString _statusText(const CallRecord& record);
  static QString _duration(qint64 seconds);
  // The record's time as of `now` (local time); empty without a time.
  static QString _timeText(const std::optional<QDateTime>& created, const QDateTime& now);
  // "missed", "outgoing" or "incoming".
  static QString _iconName(const CallRecord& record);

 public:
  PullRefreshList* list() const { return _list; }

 signals:
  void rebuilt();

 private:
  // Shows the view of the state and brings the rows up to the records.
  void rebuild();
  void updateRows();

  bool _loading = true;
  bool _failed = false;
  QList<CallRecord> _records;
  qsizetype _total = 0;  // how many records the answer held
  QWidget* _leftOut = nullptr;  // the line saying that records were left out
  QStackedWidget* _body = nullptr;
  QWidget* _loadingView = nullptr;
  QWidget* _failedView = nullptr;
  QWidget* _emptyView = nullptr;
  PullRefreshList* _list = nullptr;
  QList<QWidget*> _rows;  // one card per record, in order
};

void registerCallHistoryPage();

}  // namespace zr
