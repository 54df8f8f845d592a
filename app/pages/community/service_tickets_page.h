// Customer service: the user's tickets with a dialog for a new one, and one
// ticket's thread with the reply bar while it is not closed.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zr {

class CmBody;
class CmGlyphButton;

class ServiceTicketsPage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kSubjectLimit = 120;
  static constexpr int kMessageLimit = 2000;

  explicit ServiceTicketsPage(QWidget* parent = nullptr);
  const QJsonArray& tickets() const { return _tickets; }
  bool loading() const { return _loading; }
  QPushButton* newButton() const { return _newButton; }

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _create();
  // The new-item button: one dialog and request at a time.
  QCoro::Task<void> _createOnce();
 public:
  bool creating() const { return _creating; }
 private:
  QCoro::Task<void> _openTicket(qint64 id);

 private:
  void redraw();

  QJsonArray _tickets;
  bool _loading = true;
  bool _creating = false;
  CmBody* _body = nullptr;
  QPushButton* _newButton = nullptr;
  // What a failed request left for the reopened dialog.
  std::optional<std::pair<QString, QString>> _keptTicket;
};

class TicketDetailPage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kBubbleMaxWidth = 280;

  explicit TicketDetailPage(qint64 ticketId, QWidget* parent = nullptr);
  qint64 ticketId() const { return _ticketId; }
  const std::optional<QJsonObject>& ticket() const { return _ticket; }
  const QJsonArray& messages() const { return _messages; }
  bool loading() const { return _loading; }
  bool sending() const { return _sending; }
  QLineEdit* replyField() const { return _reply; }
  CmGlyphButton* sendButton() const { return _sendButton; }
  QWidget* replyBar() const { return _replyBar; }
  // The thread's scrolling list (null while the first load runs).
  QScrollArea* threadArea() const { return _thread; }

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _send();

 private:
  void redraw();
  void scrollToLastReply();

  qint64 _ticketId;
  std::optional<QJsonObject> _ticket;
  QJsonArray _messages;
  bool _loading = true;
  bool _sending = false;
  CmBody* _body = nullptr;
  QScrollArea* _thread = nullptr;
  QVBoxLayout* _threadLayout = nullptr;
  QList<QWidget*> _bubbles;
  QWidget* _replyBar = nullptr;
  QLineEdit* _reply = nullptr;
  CmGlyphButton* _sendButton = nullptr;
};

void registerServiceTicketsPages();

}  // namespace zr
