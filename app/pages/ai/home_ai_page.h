// The AI market chat: questions and streamed answers, the user's access
// strip, the locked card while access has ended, and the conversation kept
// per user across restarts.
#pragma once

#include "services/ai/ai_access.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace zr {

class AiChatCancel;
class BubbleText;
class AiStatusBar;
class AiGlyph;
class ZrLabel;

struct _Msg {
  QString role;  // "user" or "assistant"
  QString content;
};

class HomeAiPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit HomeAiPage(QWidget* parent = nullptr);
  ~HomeAiPage() override;

  // The conversation as shown, oldest first.
  const QList<_Msg>& messages() const { return _chat->messages; }
  bool busy() const { return _busy; }
  const std::optional<AiAccess>& access() const { return _access; }
  QString historyKey() const { return _chat->key; }
  QPlainTextEdit* input() const { return _input; }
  QPushButton* sendButton() const { return _sendButton; }
  AiStatusBar* statusBar() const { return _status; }
  // A purchase is under way: from the tap on an entry point until it has
  // answered and the access has been read back; the entry points are
  // disabled meanwhile.
  bool purchasing() const { return _purchasing; }
  // The locked card's purchase button (null while access is not locked).
  QPushButton* lockedPurchaseButton() const;
  // The visible text of bubble i ("" when it has none).
  QString bubbleText(int i) const;

 private:
  // The preference key of the history of the session's user.
  static QString _lsKey();
  // The bold pieces of a message: (text, bold) in order, empty pieces dropped.
  static QList<QPair<QString, bool>> _mdLiteParts(const QString& text);

 public:
  // The message as rich text: escaped first, then the "**" pieces bold.
  static QString mdLite(const QString& text);

 private:
  static QStringList _quicks();

  QCoro::Task<void> _send(std::optional<QString> preset = std::nullopt);
  QCoro::Task<void> _loadAccess();
  QCoro::Task<void> _openMemberPurchase();
 public:
  void stop();
 private:
  // One piece of the answer under way: grows the last message; pieces that
  // arrive within one turn of the loop are laid out once.
  void _receive(const QString& piece);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The conversation outlives the screen while an answer finishes.
  struct Chat {
    QString key;  // fixed when the screen opens
    QList<_Msg> messages;
  };

  void _restore();
  static void _persist(const Chat& chat);
  void _scrollBottom();
  QWidget* _bubble(int index);
  QWidget* _emptyState();
  QWidget* _inputBar();
  void rebuildList();
  void refreshLastBubble();
  void scheduleLastBubble();
  void updateBottom();
  void updateSendButton();
  void applyBubbleWidth();

  std::shared_ptr<Chat> _chat;
  bool _busy = false;
  std::shared_ptr<AiChatCancel> _cancel;
  std::optional<AiAccess> _access;
  bool _loggedIn = false;
  bool _wantBottom = false;

  AiStatusBar* _status = nullptr;
  bool _purchasing = false;
  void _updatePurchaseEntries();
  QStackedWidget* _area = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _listLayout = nullptr;
  QList<QWidget*> _bubbles;
  QList<BubbleText*> _bubbleLabels;
  QWidget* _bottom = nullptr;
  QVBoxLayout* _bottomLayout = nullptr;
  QWidget* _inputBarWidget = nullptr;
  QWidget* _lockedCard = nullptr;
  QPlainTextEdit* _input = nullptr;
  QPushButton* _sendButton = nullptr;
  QTimer* _flush = nullptr;
};

// Registers "HomeAiPage" and installs the AI report sheet.
void registerHomeAiPage();

}  // namespace zr
