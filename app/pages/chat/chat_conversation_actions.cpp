// What the user does to a message or the other party: the action sheet
// (reactions, reply, copy, recall, report), reports with their reason sheet,
// blocking, the header menu and the call.
#include "pages/chat/chat_conversation_page.h"

#include "core/tr.h"
#include "ui/zr_dialog.h"
#include "ui/zr_screen_frame.h"
#include "pages/chat/chat_ui.h"
#include "services/call/call_service.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/net/error_text.h"
#include "ui/bottom_sheet.h"
#include "ui/text_styles.h"
#include "ui/toast.h"
#include "ui/zr_label.h"
#include "ui/zr_sheets.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QMouseEvent>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zr {

namespace {

// One quick reaction of the action sheet: a button (Tab, Space, an
// assistive press) that closes the sheet with its emoji.
class ReactionButton : public QAbstractButton {
 public:
  // The emoji goes back with the prefix "react:", which _showActions strips and uses to tell a
  // reaction from its other answers. The parameter has been moved from, so the body reads _emoji.
  explicit ReactionButton(QString emoji) : _emoji(std::move(emoji)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(_emoji);
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [this] { BottomSheet::close(this, QStringLiteral("react:") + _emoji); });
    setFixedSize(48, 48);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* label = new ZrLabel(_emoji, ZrText::sans({.size = 26}));
    label->setAlignment(Qt::AlignCenter);
    l->addWidget(label);
  }

  // Without this the layout's hint, taken from the emoji label, would be reported instead of the
  // fixed 48 by 48.
  QSize sizeHint() const override { return size(); }

 protected:
  // The emoji is drawn by the child label, so only the focus ring is left to paint here. The 2 px
  // pen reaches 1 px to each side of its path, so the inset of 1 px keeps the ring inside the
  // button.
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argb(ZrColors::accent), 2));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }

 private:
  QString _emoji;
};

}  // namespace

// Builds the sheet, waits for its answer and runs the matching action. Each row and reaction
// answers with a string that the chain at the end compares, so a new row needs a branch there with
// the same string. The message is taken by value because the list may change or lose it while the
// sheet is open.
QCoro::Task<void> ChatConversationPage::_showActions(ChatMessage m) {
  QPointer self = this;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("messageActions"));
  // The sheet reads as the message it acts on, as its row reads in the list.
  if (const int row = _list->rowOfMessage(m.id); row >= 0) content->setAccessibleName(_list->rowText(row));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 4, 16, 16);
  v->setSpacing(4);
  auto* reactions = new QHBoxLayout;
  for (const QString& emoji : kQuickReactions) {
    auto* b = new ReactionButton(emoji);
    // Named by position, from react_0 onwards; indexOf finds the first match, so an emoji listed
    // twice would give two buttons one name.
    b->setObjectName(QStringLiteral("react_") + QString::number(kQuickReactions.indexOf(emoji)));
    reactions->addWidget(b, 1, Qt::AlignCenter);
  }
  v->addLayout(reactions);
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, withOpacity(ZrColors::outlineVariant, 0.8));
  line->setPalette(pal);
  v->addWidget(line);
  const QColor text = argb(ZrColors::text);
  v->addWidget(makeConversationSheetRow(QStringLiteral("action_reply"), zr::tr(QStringLiteral("chat_reply")),
                                        QStringLiteral("reply"), text, QStringLiteral("reply")));
  // Other kinds get no copy row, as the copy branch below puts the raw content on the clipboard.
  if (m.msgType == QLatin1String("text"))
    v->addWidget(makeConversationSheetRow(QStringLiteral("action_copy"), zr::tr(QStringLiteral("chat_copy")),
                                          QStringLiteral("copy"), text, QStringLiteral("copy")));
  const bool mine = m.senderId == _myId();
  if (mine)
    v->addWidget(makeConversationSheetRow(QStringLiteral("action_recall"), zr::tr(QStringLiteral("chat_recall")),
                                          QStringLiteral("recall"), text, QStringLiteral("undo")));
  else
    v->addWidget(makeConversationSheetRow(QStringLiteral("action_report"), zr::tr(QStringLiteral("report")),
                                          QStringLiteral("report"), text, QStringLiteral("flag")));
  v->addStretch(1);
  const QVariant choice = co_await BottomSheet::showSheet(this, content, {.heightFactor = 0.42});
  // The page may have been closed during the wait, so self is tested before any member is used; an
  // invalid answer means nothing was chosen.
  if (!self || !choice.isValid()) co_return;
  const QString action = choice.toString();
  if (action.startsWith(QLatin1String("react:"))) {
    // "react:" is 6 characters long, so mid(6) leaves the bare emoji. The task is not awaited;
    // _toggleReaction catches its own failures.
    auto toggling = _toggleReaction(m, action.mid(6));
  } else if (action == QLatin1String("reply")) {
    // The reply target and the mode are set before refreshComposer, so that it works from both;
    // voice mode is left because the reply is typed into the input focused last.
    _replyTo = m;
    if (_voiceMode) _voiceMode = false;
    refreshComposer();
    _input->setFocus();
  } else if (action == QLatin1String("copy")) {
    QGuiApplication::clipboard()->setText(m.content);
    showToast(this, zr::tr(QStringLiteral("chat_copied")));
  } else if (action == QLatin1String("recall")) {
    co_await _recall(m);
  } else if (action == QLatin1String("report")) {
    co_await _reportMessage(m);
  }
}

QCoro::Task<void> ChatConversationPage::_toggleReaction(ChatMessage m, QString emoji) {
  QPointer self = this;
  try {
    const qint64 id = m.id;
    // The service answers with the message's reactions after the toggle, and these replace the
    // shown ones; this method changes nothing on screen before that. The message is looked up by
    // id again, since _messages may have changed during the wait, and one that has gone is
    // skipped.
    const QList<Reaction> reactions = co_await ChatApi::toggleReaction(id, emoji);
    if (!self) co_return;
    for (ChatMessage& shown : _messages) {
      if (shown.id != id) continue;
      shown = shown.copyWith(reactions);
      rebuild();
      // Leaves the loop right after rebuild, so `shown` isn't used again should the list have
      // changed.
      break;
    }
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("chat_action_failed")));
  }
}

QCoro::Task<void> ChatConversationPage::_recall(ChatMessage m) {
  QPointer self = this;
  // Read before the wait, so the local delete uses the conversation the recall was sent from.
  const qint64 conv = _conversation.id;
  try {
    const qint64 id = m.id;
    // The service goes first: if the call fails, the exception skips both removals and the message
    // stays on screen and in the local store.
    const QJsonObject answer = co_await ChatApi::recallMessage(id);
    Q_UNUSED(answer);
    if (!self) co_return;
    _messages.removeIf([id](const ChatMessage& x) { return x.id == id; });
    rebuild();
    ChatDb::deleteMessage(conv, id);
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("chat_recall_failed")));
  }
}

QCoro::Task<std::optional<QString>> ChatConversationPage::_pickReason() {
  QPointer self = this;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("reportReasons"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 4, 16, 16);
  v->setSpacing(0);
  auto* title = new ZrLabel(zr::tr(QStringLiteral("report_title")), ZrText::sans({.size = 16, .weight = 700}));
  v->addWidget(title);
  content->setAccessibleName(title->text());
  v->addSpacing(6);
  // Each code serves three ways: in the row's name, in the translation key and, bare, as the
  // sheet's answer. A code "x" needs a text under "report_x".
  for (const QString& code : kReportReasons)
    v->addWidget(makeConversationSheetRow(QStringLiteral("reason_") + code, zr::tr(QStringLiteral("report_") + code),
                                          code, argb(ZrColors::text)));
  v->addStretch(1);
  const QVariant choice = co_await BottomSheet::showSheet(this, content, {.heightFactor = 0.5});
  // A sheet closed without a choice and a closed page both give nullopt, so the callers stop
  // without sending.
  if (!self || !choice.isValid()) co_return std::nullopt;
  co_return choice.toString();
}

QCoro::Task<void> ChatConversationPage::_reportMessage(ChatMessage m) {
  QPointer self = this;
  const std::optional<QString> reason = co_await _pickReason();
  if (!self || !reason) co_return;
  try {
    const qint64 conv = _conversation.id;
    const QString code = *reason;
    const qint64 target = m.senderId;
    // With a message id the report is about this message and its sender; _reportUser passes an
    // empty one to report the person alone.
    const std::optional<qint64> messageId = m.id;
    const QJsonObject answer = co_await ChatApi::report(conv, code, target, messageId);
    Q_UNUSED(answer);
    if (self) showToast(this, zr::tr(QStringLiteral("report_done")));
  } catch (...) {
    if (self) showToast(this, errorText(std::current_exception(), ErrorWording::detailedMessages()));
  }
}

QCoro::Task<void> ChatConversationPage::_reportUser(qint64 userId) {
  QPointer self = this;
  const std::optional<QString> reason = co_await _pickReason();
  if (!self || !reason) co_return;
  try {
    const qint64 conv = _conversation.id;
    const QString code = *reason;
    const std::optional<qint64> none;
    const QJsonObject answer = co_await ChatApi::report(conv, code, userId, none);
    Q_UNUSED(answer);
    if (self) showToast(this, zr::tr(QStringLiteral("report_done")));
  } catch (...) {
    if (self) showToast(this, errorText(std::current_exception(), ErrorWording::detailedMessages()));
  }
}

QCoro::Task<void> ChatConversationPage::_blockUser(qint64 userId, QString name) {
  QPointer self = this;
  QCoro::Task<bool> asking = confirmDanger(
      this, QStringLiteral("blockDialog"), zr::tr(QStringLiteral("block_title")),
      zr::tr(QStringLiteral("block_confirm")).replace(QStringLiteral("{name}"), name),
      zr::tr(QStringLiteral("block_confirm_btn")),
      {.greyCancel = false, .cancelName = QStringLiteral("blockCancel"), .confirmName = QStringLiteral("blockConfirm")});
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed) co_return;
  try {
    const QJsonObject answer = co_await ChatApi::blockUser(userId);
    Q_UNUSED(answer);
    if (!self) co_return;
    // The toast comes before popScreen, since that closes this page and nothing should use it
    // afterwards. On failure the page stays open with the error shown.
    showToast(this, zr::tr(QStringLiteral("block_done")));
    popScreen(this);
  } catch (...) {
    if (self) showToast(this, errorText(std::current_exception(), ErrorWording::detailedMessages()));
  }
}

QCoro::Task<void> ChatConversationPage::_showHeaderMenu() {
  QPointer self = this;
  if (!_conversation.otherUser) co_return;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("conversationMenu"));
  content->setAccessibleName(_conversation.otherUser->displayName());  // the one it acts on
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 4, 16, 16);
  v->addWidget(makeConversationSheetRow(QStringLiteral("menu_report"), zr::tr(QStringLiteral("report")),
                                        QStringLiteral("report"), argb(ZrColors::text), QStringLiteral("flag")));
  v->addWidget(makeConversationSheetRow(QStringLiteral("menu_block"), zr::tr(QStringLiteral("block_user")),
                                        QStringLiteral("block"), argb(ZrColors::down), QStringLiteral("close")));
  v->addStretch(1);
  const QVariant choice = co_await BottomSheet::showSheet(this, content, {.heightFactor = 0.28});
  // otherUser is tested again because the conversation may have changed while the menu was open.
  // The copy below keeps the id and the name valid through the next waits.
  if (!self || !choice.isValid() || !_conversation.otherUser) co_return;
  const ChatUser other = *_conversation.otherUser;
  if (choice.toString() == QLatin1String("report")) co_await _reportUser(other.id);
  else if (choice.toString() == QLatin1String("block")) co_await _blockUser(other.id, other.displayName());
}

QCoro::Task<void> ChatConversationPage::_startVoiceCall() {
  if (!_conversation.otherUser) co_return;
  // The call service shows why a call cannot start, and the call bar and
  // call screen follow it: the result is not needed here.
  const qint64 calleeId = _conversation.otherUser->id;
  const QString username = _conversation.otherUser->username;
  const std::optional<qint64> conversationId = _conversation.id;
  // No member is used after this wait, so unlike its neighbours this method needs no guard for a
  // page closed in the meantime.
  const bool placed = co_await CallService::instance().startCall(calleeId, username, conversationId);
  Q_UNUSED(placed);
}

}  // namespace zr
