/*
 * Keeps a chat as one shared message list and draws its bubbles from that list. _send appends the
 * question and an empty answer, rebuilds the bubbles and awaits the stream; each arriving piece
 * goes through _receive into the last entry, and a zero-interval timer then redraws that one
 * bubble. The coroutine holds the list by shared pointer, so it can finish and store the history
 * after the screen is gone, and it checks a QPointer before touching members once it resumes.
 * Access is fetched separately and decides whether the input bar or the locked card is visible.
 * Without a login token the constructor stops early, so most widget pointers stay null.
 */
#include "pages/ai/home_ai_page.h"

#include "core/button_text.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "pages/ai/ai_glyph.h"
#include "pages/ai/ai_membership.h"
#include "pages/ai/ai_report_sheet.h"
#include "services/account/auth_store.h"
#include "services/ai/ai_api.h"
#include "services/ai/ai_hooks.h"
#include "services/net/api.h"
#include "ui/login_gate.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_label.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <cmath>
#include <QTimer>
#include <QVBoxLayout>

namespace zr {

namespace {

constexpr int kStored = 50;  // messages kept in the preference
// Counts single messages, not pairs: 10 covers at most five questions with their answers.
constexpr int kSent = 10;    // earlier messages sent with a question

// A chat bubble: rounded 14 everywhere but the corner at its speaker's side.
class BubbleFrame : public QWidget {
 public:
  BubbleFrame(bool user, QWidget* parent) : QWidget(parent), _user(user) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel pen is centred on the path, so the half-pixel inset makes the stroke cover whole
    // pixels and keeps it from being cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal big = 14, small = 4;
    // The tight corner is bottom right for the user and bottom left for the assistant.
    const qreal bl = _user ? big : small, br = _user ? small : big;
    QPainterPath path;
    path.moveTo(r.left() + big, r.top());
    path.lineTo(r.right() - big, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + big));
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
    path.lineTo(r.left(), r.top() + big);
    path.quadTo(r.topLeft(), QPointF(r.left() + big, r.top()));
    QColor fill, border;
    if (_user) {
      fill = QColor::fromRgba(ZrColors::accent);
      fill.setAlphaF(0.25);
      border = QColor::fromRgba(ZrColors::accent);
      border.setAlphaF(0.40);
    } else {
      fill = QColor::fromRgba(ZrColors::surfaceLow);
      border = QColor::fromRgba(ZrColors::outlineVariant);
      border.setAlphaF(0.5);
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawPath(path);
  }

 private:
  bool _user;
};

}  // namespace

// The text of a bubble: one text document laid out once per change at the
// bubble's width (a word-wrapping label lays long texts out several times).
class BubbleText : public QWidget {
 public:
  explicit BubbleText(QWidget* parent) : QWidget(parent) {
    // Qt's default document margin would shift the text and add to the size that relayout
    // measures.
    _doc.setDocumentMargin(0);
    _doc.setUndoRedoEnabled(false);  // shown, never edited: no history of the appends
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  void setLimit(int width) {
    // Every resize of the page calls this for each bubble, so an unchanged width has to cost
    // nothing.
    if (width == _limit) return;
    _limit = width;
    relayout();
  }
  void showPlain(const QString& text, const QFont& font, const QColor& color) {
    _color = color;
    _fit = true;
    // With no stored message the next showMessage takes the full path; otherwise it could append
    // an answer to this plain text.
    _content.reset();
    // The cuts belonged to the document that setPlainText is about to replace.
    _joins.clear();
    _doc.setDefaultFont(font);
    _doc.setPlainText(text);
    relayout();
  }
  // A message with its "**" pieces bold. A message that only grew since it
  // was last shown gets the new characters appended: the text before them is
  // not parsed or laid out again.
  void showMessage(const QString& content, const QFont& font, const QColor& color, bool fitToText) {
    _color = color;
    _fit = fitToText;
    // Appending needs the same font and old text that is an exact prefix of the new. Old text
    // ending in an asterisk is parsed again, because a mark may have been split between two
    // pieces: after "a*" comes "a**b", and the tail "*b" alone would show no mark. The colour
    // needs no check, since paintEvent applies it when drawing.
    const bool grows = _content && _font == font && !_content->isEmpty() &&
                       !_content->endsWith(QLatin1Char('*')) && content.startsWith(*_content);
    if (grows) {
      append(content);
    } else {
      _font = font;
      _joins.clear();
      _doc.setDefaultFont(font);
      _doc.setHtml(HomeAiPage::mdLite(content));
      // Inside a bold piece when the text holds an odd number of marks.
      _boldAtEnd = (content.split(QStringLiteral("**")).size() - 1) % 2 == 1;
    }
    // Stored only now because append finds the new tail by the old length, and before relayout
    // because that may rebuild the document from the stored message.
    _content = content;
    relayout();
  }
  QString plainText() const {
    QString text = _doc.toPlainText();
    // Cuts are recorded in ascending order, so removing from the back keeps the earlier positions
    // valid. Each cut is one line break in the plain text.
    for (auto it = _joins.crbegin(); it != _joins.crend(); ++it) text.remove(*it, 1);
    return text;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = event->rect();
    // Only text without a colour of its own takes this one; bold pieces carry theirs in their
    // format.
    ctx.palette.setColor(QPalette::Text, _color);
    _doc.documentLayout()->draw(&p, ctx);
  }

 private:
  void relayout() {
    int width = _limit;
    if (_fit) {
      // A text width of -1 turns wrapping off, so idealWidth gives the longest line. Rounding up
      // and adding 2 keeps that line from wrapping: 100.3 becomes 103, while 500 under a limit of
      // 284 stays 284.
      _doc.setTextWidth(-1);
      width = qMin(width, int(std::ceil(_doc.idealWidth())) + 2);
    }
    // A new width lays the whole text out again; an edit has already laid
    // out what it changed. Paragraphs cut at line starts (see cutSettled)
    // are whole again before the lines move.
    if (_doc.textWidth() != width) {
      if (!_joins.isEmpty() && _content) {
        _joins.clear();
        _doc.setHtml(HomeAiPage::mdLite(*_content));
      }
      _doc.setTextWidth(width);
    }
    // The size policy is fixed, so this is what gives the bubble its size; the frame around it
    // follows through its layout.
    setFixedSize(width, int(std::ceil(_doc.size().height())));
    update();
  }

  void append(const QString& content) {
    // Starts from the state at the end of the old text. With "a **b" shown and "a **bc** d"
    // arriving, the tail splits into "c" and " d": "c" is bold, the mark flips the state and " d"
    // is normal.
    bool bold = _boldAtEnd;
    const QStringList pieces = content.mid(_content->size()).split(QStringLiteral("**"));
    // An odd number of marks in the tail flips the state, an even number leaves it. In the example
    // one mark turns true into false.
    _boldAtEnd = (bold != ((pieces.size() - 1) % 2 == 1));
    QTextCursor cursor(&_doc);
    cursor.beginEditBlock();  // the pieces are laid out once, at the end
    cursor.movePosition(QTextCursor::End);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      // Flips before the empty-piece check, so a mark at the very start of the tail, which leaves
      // an empty first piece, still counts.
      if (i > 0) bold = !bold;
      if (pieces[i].isEmpty()) continue;
      QTextCharFormat format;
      if (bold) {
        format.setFontWeight(QFont::Bold);
        // The same colour as in mdLite, so an appended bold piece looks like one that was parsed.
        format.setForeground(QColor::fromRgba(ZrColors::text));
      } else {
        format.setFontWeight(QFont::Normal);
      }
      cursor.insertText(pieces[i], format);
    }
    cursor.endEditBlock();
    cutSettled();
  }

  // A paragraph that keeps growing is laid out whole after every append.
  // Once it is long, it is cut at the start of its last line but one: the
  // lines before stay exactly where they were (each line is broken from
  // its own start), and later appends lay out only the short rest. The
  // cuts are not part of the text, and a new width joins them again.
  void cutSettled() {
    static constexpr int kLongParagraph = 1500;
    const QTextBlock block = _doc.lastBlock();
    // Needs a real width as well: without wrapping there are no line starts to cut at.
    if (block.length() < kLongParagraph || _doc.textWidth() <= 0) return;
    _doc.documentLayout()->blockBoundingRect(block);  // laid out
    const QTextLayout* layout = block.layout();
    // With fewer than three lines there is nothing settled in front of the two that stay in the
    // rest.
    if (!layout || layout->lineCount() < 3) return;
    // With 40 lines this is the start of the 39th, so 38 lines are left behind and two go on
    // growing.
    const int start = layout->lineAt(layout->lineCount() - 2).textStart();
    if (start <= 0) return;
    QTextCursor cursor(&_doc);
    // textStart counts from the start of the paragraph, the cursor from the start of the document.
    cursor.setPosition(block.position() + start);
    // The new paragraph takes over the block and character formats, so the cut does not show.
    cursor.insertBlock(block.blockFormat(), cursor.charFormat());
    // This is where the inserted paragraph break now sits, which is the character plainText takes
    // out again.
    _joins.append(block.position() + start);
  }

  QTextDocument _doc;
  QColor _color;
  QFont _font;
  std::optional<QString> _content;  // the message shown, when it is one
  bool _boldAtEnd = false;           // its end lies inside a bold piece
  QList<int> _joins;                 // positions of the cuts made by cutSettled
  int _limit = 400;
  bool _fit = true;
};

namespace {

void showLongNotice(QWidget* screen, const QString& text) {
  NoticeOptions options;
  options.background = QColor::fromRgba(ZrColors::surfaceHighest);
  options.durationMs = 4000;
  showNotice(screen, text, options);
}

void pushRoute(const QString& route) {
  // Without a navigator the tap does nothing.
  if (Navigator* nav = Navigator::instance()) auto opening = nav->pushNamed(route);
}

}  // namespace

QString HomeAiPage::_lsKey() {
  const std::optional<qint64> id = AuthStore::instance().id();
  // A session without an id uses "ai_chat_0"; id 42 gives "ai_chat_42".
  return QStringLiteral("ai_chat_") + QString::number(id.value_or(0));
}

QStringList HomeAiPage::_quicks() {
  // The empty state places these in a grid of two by two and indexes all four, so the count must
  // not drop below four.
  return {zr::tr(QStringLiteral("ai_q1")), zr::tr(QStringLiteral("ai_q2")),
          zr::tr(QStringLiteral("ai_q3")), zr::tr(QStringLiteral("ai_q4"))};
}

QList<QPair<QString, bool>> HomeAiPage::_mdLiteParts(const QString& text) {
  QList<QPair<QString, bool>> parts;
  const QStringList pieces = text.split(QStringLiteral("**"));
  for (qsizetype i = 0; i < pieces.size(); ++i)
    if (!pieces[i].isEmpty()) parts.append({pieces[i], i % 2 == 1});
  return parts;
}

QString HomeAiPage::mdLite(const QString& text) {
  QString html;
  html.reserve(text.size() + 64);
  for (const auto& [piece, bold] : _mdLiteParts(text)) {
    const QString escaped = piece.toHtmlEscaped();  // outside text never becomes markup
    if (bold)
      html += QStringLiteral("<b style=\"color:%1;font-weight:700\">").arg(cssColor(ZrColors::text)) + escaped +
              QStringLiteral("</b>");
    else
      html += escaped;
  }
  // pre-wrap keeps the line breaks and repeated spaces of the message, which rich text would
  // otherwise collapse.
  return QStringLiteral("<div style=\"white-space:pre-wrap;line-height:150%\">") + html +
         QStringLiteral("</div>");
}

HomeAiPage::HomeAiPage(QWidget* parent) : QWidget(parent), _chat(std::make_shared<Chat>()) {
  setObjectName(QStringLiteral("HomeAiPage"));
  // Fixed here, so the history goes back under the key it was read from even if the session
  // changes while an answer runs.
  _chat->key = _lsKey();
  _loggedIn = AuthStore::instance().token().has_value();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // Nothing below exists for a visitor without a token, so methods that can still be called, such
  // as _send and updateBottom, test their pointers first.
  if (!_loggedIn) {
    v->addWidget(new LoginGate(zr::tr(QStringLiteral("ai_title")), this));
    return;
  }

  QPointer self = this;
  _status = new AiStatusBar(std::nullopt, [self] {
    if (self) auto opening = self->_openMemberPurchase();  // started, not awaited
  }, this);
  v->addWidget(_status);

  _area = new QStackedWidget(this);
  // The order matters: rebuildList picks page 0 for an empty chat and page 1 for the messages.
  _area->addWidget(_emptyState());
  _scroll = new QScrollArea(this);
  _scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  _scroll->setObjectName(QStringLiteral("aiMessages"));
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list = new QWidget;
  _list->setObjectName(QStringLiteral("aiMessageList"));
  _listLayout = new QVBoxLayout(_list);
  _listLayout->setContentsMargins(16, 14, 16, 14);
  _listLayout->setSpacing(10);
  // This stretch must stay the last item; rebuildList inserts rows just before it, which keeps a
  // short chat at the top.
  _listLayout->addStretch(1);
  _scroll->setWidget(_list);
  _area->addWidget(_scroll);
  v->addWidget(_area, 1);
  // A growing bubble changes the range only once the layout has run, later than the jump in
  // _scrollBottom, so the view follows here as well.
  connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
    if (_wantBottom) _scroll->verticalScrollBar()->setValue(max);
  });
  // Qt emits this for scrolling by the user but not for setValue, so the jumps made by this page
  // leave the flag alone. It stays off until _scrollBottom sets it again.
  connect(_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int) { _wantBottom = false; });

  _bottom = new QWidget(this);
  _bottomLayout = new QVBoxLayout(_bottom);
  _bottomLayout->setContentsMargins(0, 0, 0, 0);
  _inputBarWidget = _inputBar();
  _bottomLayout->addWidget(_inputBarWidget);
  v->addWidget(_bottom);

  // Pieces arriving within one turn of the loop are laid out once.
  _flush = new QTimer(this);
  _flush->setSingleShot(true);
  _flush->setInterval(0);
  connect(_flush, &QTimer::timeout, this, [this] { refreshLastBubble(); });

  // Stored history first, before anything can be asked.
  _restore();
  // rebuildList stops the flush timer, so the timer has to exist by now.
  rebuildList();
  // Comes last because the result reaches updateBottom, which uses the input bar and the bottom
  // layout.
  auto loading = _loadAccess();  // started, not awaited
}

HomeAiPage::~HomeAiPage() {
  // Stop the answer under way; the running question still stores the
  // history. Aborted on the next turn: the request's end must not reach
  // this half-destroyed screen.
  if (std::shared_ptr<AiChatCancel> cancel = _cancel)
    QMetaObject::invokeMethod(QCoreApplication::instance(), [cancel] { cancel->cancel(); },
                              Qt::QueuedConnection);
}

void HomeAiPage::_restore() {
  const QString stored = Prefs::getString(_chat->key);
  if (stored.isEmpty()) return;
  const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
  // Stored text that is not an array gives an empty chat, and a bad entry is skipped without
  // losing the others.
  if (!doc.isArray()) return;
  for (const QJsonValue& item : doc.array()) {
    if (!item.isObject()) continue;
    const QJsonObject o = item.toObject();
    const QJsonValue role = o.value(QStringLiteral("role"));
    const QJsonValue content = o.value(QStringLiteral("content"));
    if (!content.isString()) continue;
    if (role != QJsonValue(QStringLiteral("user")) && role != QJsonValue(QStringLiteral("assistant")))
      continue;
    _chat->messages.append({role.toString(), content.toString()});
  }
}

void HomeAiPage::_persist(const Chat& chat) {
  // With 53 messages this starts at index 3; with 7 it starts at 0. The list in memory is not
  // shortened.
  const qsizetype from = qMax<qsizetype>(0, chat.messages.size() - kStored);
  QJsonArray list;
  for (qsizetype i = from; i < chat.messages.size(); ++i)
    list.append(QJsonObject{{QStringLiteral("role"), chat.messages[i].role},
                            {QStringLiteral("content"), chat.messages[i].content}});
  Prefs::setString(chat.key, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

QCoro::Task<void> HomeAiPage::_loadAccess() {
  QPointer self = this;
  std::optional<AiAccess> access = co_await fetchAiAccess();
  if (!self) co_return;
  // An empty result replaces the old access too, and updateBottom then shows the input bar.
  _access = std::move(access);
  if (_status) _status->setAccess(_access);
  updateBottom();
}

QPushButton* HomeAiPage::lockedPurchaseButton() const {
  if (!_lockedCard) return nullptr;
  // _lockedCard is the padded holder; the card itself sits inside it.
  auto* card = _lockedCard->findChild<AiLockedCard*>();
  return card ? card->memberButton() : nullptr;
}

void HomeAiPage::_updatePurchaseEntries() {
  if (_status) _status->setEnabled(!_purchasing);
  if (QPushButton* buy = lockedPurchaseButton()) buy->setEnabled(!_purchasing);
}

QCoro::Task<void> HomeAiPage::_openMemberPurchase() {
  // One purchase at a time: a second entry point opens nothing.
  if (_purchasing) co_return;
  QPointer self = this;
  // Set before the first co_await, so another entry point tapped meanwhile already finds it.
  _purchasing = true;
  _updatePurchaseEntries();
  // A copy, because a _loadAccess started elsewhere can replace _access while the purchase is
  // open.
  const std::optional<AiAccess> current = _access;
  const PurchaseResult result = co_await showMemberPurchase(this, current);
  if (!self) co_return;
  // A purchase whose outcome is unknown may have gone through: the access
  // is read back before a purchase is offered again.
  if (result == PurchaseResult::bought || result == PurchaseResult::unknown) {
    QCoro::Task<void> loading = _loadAccess();
    co_await std::move(loading);
    if (!self) co_return;
  }
  // Cleared after the reading: a locked card built by _loadAccess starts disabled, and the next
  // call enables it.
  _purchasing = false;
  _updatePurchaseEntries();
}

QCoro::Task<void> HomeAiPage::_send(std::optional<QString> preset) {
  // There is no input box when the page shows the login gate.
  if (!_input) co_return;
  const QString question = (preset ? *preset : _input->toPlainText()).trimmed();
  // Leaves before the box is cleared, so pressing Return during an answer keeps the typed draft.
  if (question.isEmpty() || _busy) co_return;
  _input->clear();

  std::shared_ptr<Chat> chat = _chat;
  QList<AiApi::HistoryItem> history;
  // Taken before the new question is appended, since the question is passed on its own. With 14
  // messages, indexes 4 to 13 are sent.
  for (qsizetype i = qMax<qsizetype>(0, chat->messages.size() - kSent); i < chat->messages.size(); ++i)
    history.append({chat->messages[i].role, chat->messages[i].content});
  chat->messages.append({QStringLiteral("user"), question});
  // The empty answer is shown as thinking, grown by _receive, and later tells by being empty that
  // nothing arrived.
  chat->messages.append({QStringLiteral("assistant"), QString()});
  // Must come before rebuildList, which shows the thinking text only while busy.
  _busy = true;
  rebuildList();
  updateSendButton();
  _scrollBottom();

  auto cancel = std::make_shared<AiChatCancel>();
  // stop and the destructor reach the request through the member, while this coroutine keeps its
  // own pointer for the checks after the await.
  _cancel = cancel;
  QPointer self = this;
  AiApi::DeltaCallback onDelta = [self](const QString& piece) {
    if (self) self->_receive(piece);
  };
  const QString token = AuthStore::instance().token().value_or(QString());
  const QString lang = L10n::instance().current();

  // C++ does not allow co_await inside a catch handler, so the handlers just note what happened
  // and the follow-up runs after them.
  bool failed = false;
  int status = 0;
  QString message;
  try {
    const QString answer = co_await AiApi::chatStream(cancel, history, lang, question, onDelta, token);
    // The text is already in the list, put there piece by piece by the callback.
    Q_UNUSED(answer);
    // A finished stream without text gets a notice in its place; after a stop the entry keeps
    // whatever it had.
    if (!chat->messages.isEmpty() && chat->messages.last().content.isEmpty() && !cancel->cancelled())
      chat->messages.last().content = zr::tr(QStringLiteral("ai_empty_reply"));
  } catch (const ApiException& e) {
    failed = true;
    status = e.statusCode;
    message = e.message;
  } catch (...) {
    failed = true;
    // The status stays 0, so this failure goes to the general branch below.
    message = QStringLiteral("network");
  }

  if (failed && (status == 402 || status == 429)) {
    if (self) {
      // Refused with 402 or 429, the question is taken back: first the answer's entry, then the
      // question, so the history keeps no unanswered pair.
      if (!chat->messages.isEmpty()) chat->messages.removeLast();
      if (!chat->messages.isEmpty() && chat->messages.last().role == QLatin1String("user"))
        chat->messages.removeLast();
      rebuildList();
      QCoro::Task<void> loading = _loadAccess();
      co_await std::move(loading);
    }
    // Checked again because the screen can close while the access is being read.
    if (self)
      showLongNotice(this, zr::tr(status == 402 ? QStringLiteral("ai_locked_title")
                                                : QStringLiteral("ai_quota_exceeded")));
  } else if (failed) {
    // Text that did arrive is kept as it is; just an empty answer is replaced, for example by the
    // failure text followed by ": network)".
    if (!cancel->cancelled() && !chat->messages.isEmpty() && chat->messages.last().content.isEmpty())
      chat->messages.last().content = QStringLiteral("(") + zr::tr(QStringLiteral("ai_conn_fail")) +
                                      QStringLiteral(": ") + message + QStringLiteral(")");
  }

  if (self) {
    // Must be cleared before the refresh, or an answer left empty would go on showing as thinking.
    _busy = false;
    if (_cancel == cancel) _cancel.reset();
    refreshLastBubble();
    updateSendButton();
  }
  // Outside the check on purpose: it needs the shared chat alone, so a question whose screen has
  // closed is still stored.
  _persist(*chat);
  if (self) auto reloading = _loadAccess();  // started, not awaited
}

void HomeAiPage::_receive(const QString& piece) {
  if (_chat->messages.isEmpty()) return;
  _chat->messages.last().content += piece;
  scheduleLastBubble();
  _scrollBottom();
}

void HomeAiPage::stop() {
  // Only asks for the end. The page stays busy, and the button stays a stop button, until _send
  // resumes.
  if (_busy && _cancel) _cancel->cancel();
}

void HomeAiPage::_scrollBottom() {
  if (!_scroll) return;
  _wantBottom = true;
  QPointer self = this;
  // Deferred because rows just added have no geometry until the layout has run.
  QTimer::singleShot(0, this, [self] {
    if (self && self->_scroll)
      self->_scroll->verticalScrollBar()->setValue(self->_scroll->verticalScrollBar()->maximum());
  });
}

QWidget* HomeAiPage::_bubble(int index) {
  const _Msg& m = _chat->messages[index];
  const bool user = m.role == QLatin1String("user");
  auto* row = new QWidget(_list);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* frame = new BubbleFrame(user, row);
  frame->setObjectName(user ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));
  auto* fv = new QVBoxLayout(frame);
  fv->setContentsMargins(14, 10, 14, 10);
  auto* label = new BubbleText(frame);
  label->setObjectName(QStringLiteral("bubbleText"));
  // 28 is the frame's left and right padding of 14 each. A page 400 wide gives 312 for the frame
  // and 284 for the text.
  label->setLimit(qMax(120, int(width() * 0.78)) - 28);
  fv->addWidget(label);
  if (user) h->addStretch(1);
  h->addWidget(frame);
  if (!user) h->addStretch(1);
  // Labels are found by message index, so bubbles must be built in the order of the messages.
  _bubbleLabels.append(label);
  return row;
}

// Shows a message in its bubble; short messages take their own width,
// long ones fill the bubble's limit.
static void showMessage(BubbleText* label, const _Msg& m, bool thinking) {
  const bool user = m.role == QLatin1String("user");
  if (thinking) {
    label->showPlain(zr::tr(QStringLiteral("ai_thinking")), ZrText::mono(13).font(),
                     QColor::fromRgba(ZrColors::textSecondary));
    return;
  }
  // From 400 characters on the bubble takes the full limit. That skips the unwrapped measuring in
  // relayout, which lays out the whole text at each change.
  label->showMessage(m.content, ZrText::sans({.size = 14}).font(), QColor::fromRgba(user ? ZrColors::text : ZrColors::textSecondary),
                     m.content.size() < 400);
}

void HomeAiPage::rebuildList() {
  if (!_listLayout) return;
  // A refresh still waiting is pointless, since all bubbles are drawn anew below.
  _flush->stop();
  // The old rows stay in the layout until the event loop deletes them; the new ones go in after
  // them and before the stretch.
  for (QWidget* b : _bubbles) b->deleteLater();
  _bubbles.clear();
  _bubbleLabels.clear();
  for (int i = 0; i < _chat->messages.size(); ++i) {
    QWidget* row = _bubble(i);
    _listLayout->insertWidget(_listLayout->count() - 1, row);
    _bubbles.append(row);
    const bool thinking = _busy && i == _chat->messages.size() - 1 &&
                          _chat->messages[i].role == QLatin1String("assistant") &&
                          _chat->messages[i].content.isEmpty();
    showMessage(_bubbleLabels.last(), _chat->messages[i], thinking);
  }
  applyBubbleWidth();
  _area->setCurrentIndex(_chat->messages.isEmpty() ? 0 : 1);
}

void HomeAiPage::scheduleLastBubble() {
  // A running timer is left alone, so further pieces join the refresh already waiting.
  if (_flush && !_flush->isActive()) _flush->start();
}

void HomeAiPage::refreshLastBubble() {
  // The labels match the messages only while the counts agree; otherwise an index could point at
  // the wrong bubble.
  if (_bubbleLabels.isEmpty() || _chat->messages.size() != _bubbleLabels.size()) {
    rebuildList();
    return;
  }
  const int i = int(_chat->messages.size()) - 1;
  const _Msg& m = _chat->messages[i];
  const bool thinking = _busy && m.role == QLatin1String("assistant") && m.content.isEmpty();
  showMessage(_bubbleLabels[i], m, thinking);
}

QString HomeAiPage::bubbleText(int i) const {
  if (i < 0 || i >= _bubbleLabels.size()) return {};
  // Brings a bubble with a waiting refresh up to date first, so the caller does not read text
  // older than the message.
  if (_flush && _flush->isActive()) const_cast<HomeAiPage*>(this)->refreshLastBubble();
  return _bubbleLabels[i]->plainText();
}

void HomeAiPage::applyBubbleWidth() {
  // A page 1000 wide gives 780; one 100 wide gives the minimum of 120. The 28 below must match the
  // padding set in _bubble.
  const int max = qMax(120, int(width() * 0.78));
  for (BubbleText* l : _bubbleLabels) l->setLimit(max - 28);
  for (QWidget* row : _bubbles)
    if (QWidget* frame = row->findChild<BubbleFrame*>()) frame->setMaximumWidth(max);
}

void HomeAiPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyBubbleWidth();
}

QWidget* HomeAiPage::_emptyState() {
  // Created without a parent; the stacked widget takes ownership when the page is added.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("aiEmptyState"));
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(24, 24, 24, 24);
  v->setSpacing(10);
  v->addStretch(1);
  v->addWidget(new AiGlyph(QStringLiteral("robot"), 40, QColor::fromRgba(ZrColors::accentLight), page), 0,
               Qt::AlignHCenter);
  auto* title = new ZrLabel(zr::tr(QStringLiteral("ai_ask_something")),
                            ZrText::sans({.size = 17, .weight = 600}), page);
  title->setAlignment(Qt::AlignCenter);
  v->addWidget(title);
  auto* hint = new ZrLabel(zr::tr(QStringLiteral("ai_ask_hint")),
                           ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .size = 12.5}), page);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  v->addWidget(hint);
  v->addSpacing(8);
  const QStringList quicks = _quicks();
  QPointer self = this;
  for (int row = 0; row < 2; ++row) {
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    h->addStretch(1);
    for (int col = 0; col < 2; ++col) {
      const QString q = quicks[row * 2 + col];
      // In button text Qt reads an ampersand as a shortcut mark, so the caption goes through
      // literalAmpersands while the accessible name keeps the plain question.
      auto* chip = new QPushButton(literalAmpersands(q), page);
      chip->setObjectName(QStringLiteral("aiQuick"));
      chip->setAccessibleName(q);
      chip->setCursor(Qt::PointingHandCursor);
      chip->setFont(ZrText::sans({.size = 13}).font());
      chip->setStyleSheet(QStringLiteral(
          "QPushButton{background:%1;color:%2;border:1px solid %3;"
          "border-radius:16px;padding:7px 14px;}QPushButton:hover{border-color:%4;}")
          .arg(cssColor(ZrColors::surface),
               cssColor(ZrColors::text),
               cssColor(ZrColors::outlineVariant),
               cssColor(ZrColors::accentLight)));
      connect(chip, &QPushButton::clicked, page, [self, q] {
        if (self) auto sending = self->_send(q);  // started, not awaited
      });
      h->addWidget(chip);
    }
    h->addStretch(1);
    v->addLayout(h);
  }
  v->addStretch(2);
  return page;
}

QWidget* HomeAiPage::_inputBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("aiInputBar"));
  auto* v = new QVBoxLayout(bar);
  v->setContentsMargins(16, 10, 16, 10);
  v->setSpacing(6);
  auto* h = new QHBoxLayout;
  h->setSpacing(8);
  _input = new QPlainTextEdit(bar);
  _input->setObjectName(QStringLiteral("aiInput"));
  _input->setPlaceholderText(zr::tr(QStringLiteral("ai_input_hint")));
  _input->setAccessibleName(zr::tr(QStringLiteral("ai_input_hint")));
  _input->setFont(ZrText::sans({.size = 14}).font());
  _input->setTabChangesFocus(true);
  _input->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:%2;"
                                       "border:1px solid %3;border-radius:10px;padding:4px 8px;}")
                                       .arg(cssColor(ZrColors::surfaceLow),
                                            cssColor(ZrColors::text),
                                            cssColor(ZrColors::outlineVariant)));
  _input->installEventFilter(this);
  const int line = _input->fontMetrics().lineSpacing();
  auto fit = [this, line] {
    // The document of a QPlainTextEdit reports its height in lines, not pixels, and wrapped lines
    // count too.
    const int lines = int(_input->document()->size().height());
    // Grows from one line to four: with a line of 17 pixels, one line gives 35, three give 69 and
    // six stop at 86, where the scroll bar appears.
    _input->setFixedHeight(qBound(1, lines, 4) * line + 18);
    _input->setVerticalScrollBarPolicy(lines > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  };
  connect(_input, &QPlainTextEdit::textChanged, bar, fit);
  // The box starts empty and no textChanged has come yet, so the one-line height is set by hand.
  _input->setFixedHeight(line + 18);
  _input->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  h->addWidget(_input, 1);
  _sendButton = new QPushButton(bar);
  _sendButton->setObjectName(QStringLiteral("aiSend"));
  _sendButton->setCursor(Qt::PointingHandCursor);
  _sendButton->setFixedHeight(38);
  _sendButton->setFont(ZrText::sans({.size = 13, .weight = 600}).font());
  connect(_sendButton, &QPushButton::clicked, this, [this] {
    if (_busy)
      stop();
    else
      auto sending = _send();  // started, not awaited
  });
  h->addWidget(_sendButton, 0, Qt::AlignBottom);
  v->addLayout(h);
  auto* note = new ZrLabel(zr::tr(QStringLiteral("ai_disclaimer")),
                           ZrText::mono(11, {.color = QColor::fromRgba(ZrColors::textSecondary)}), bar);
  note->setAlignment(Qt::AlignCenter);
  v->addWidget(note);
  updateSendButton();
  return bar;
}

bool HomeAiPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _input && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift with Return falls through and makes a new line. Only Shift is tested, because Enter on
    // the keypad brings a modifier of its own.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ShiftModifier)) {
      auto sending = _send();  // started, not awaited
      // Taking the event keeps the line break out of the box, even when _send turns the text down.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HomeAiPage::updateSendButton() {
  if (!_sendButton) return;
  const QString text = zr::tr(_busy ? QStringLiteral("ai_stop") : QStringLiteral("ai_send"));
  _sendButton->setText(text);
  _sendButton->setAccessibleName(text);
  QPixmap icon(16, 16);
  icon.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is turned into an icon.
    QPainter p(&icon);
    AiGlyph::paint(p, _busy ? QStringLiteral("stop") : QStringLiteral("send"), QRectF(0, 0, 16, 16),
                   _busy ? QColor::fromRgba(ZrColors::onBright) : QColor(Qt::white));
  }
  _sendButton->setIcon(QIcon(icon));
  _sendButton->setStyleSheet(
      _busy ? QStringLiteral("QPushButton{background:rgba(255,180,171,204);color:%1;border:none;"
                             "border-radius:10px;padding:0 14px;}").arg(cssColor(ZrColors::onBright))
            : QStringLiteral("QPushButton{background:%1;color:%2;border:none;"
                             "border-radius:10px;padding:0 14px;}QPushButton:hover{background:%3;}")
                             .arg(cssColor(ZrColors::accent),
                                  cssColor(ZrColors::white),
                                  cssColor(ZrColors::accentHover)));
}

void HomeAiPage::updateBottom() {
  if (!_bottomLayout) return;
  // Access that is not known, or not enabled, leaves the input open; the lock needs an enabled
  // access that is not active.
  const bool locked = _access && _access->enabled && !_access->active;
  if (_lockedCard) {
    // The card gets its access when it is built, so a new one is made at each change.
    _lockedCard->deleteLater();
    _lockedCard = nullptr;
  }
  if (locked) {
    QPointer self = this;
    auto* card = new AiLockedCard(
        _access,
        [self] {
          if (self) auto opening = self->_openMemberPurchase();  // started, not awaited
        },
        [] { pushRoute(QStringLiteral("/products")); }, [] { pushRoute(QStringLiteral("/invite")); },
        _bottom);
    auto* holder = new QWidget(_bottom);
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(16, 10, 16, 14);
    hv->addWidget(card);
    _lockedCard = holder;
    _bottomLayout->addWidget(holder);
    // The card may be built while a purchase is running, and its button then has to start
    // disabled.
    _updatePurchaseEntries();
  }
  // The bar is hidden rather than deleted, so a typed draft is still there when access returns.
  _inputBarWidget->setVisible(!locked);
}

void registerHomeAiPage() {
  Routes::registerScreen(QStringLiteral("HomeAiPage"),
                         [](const QVariant&) -> QWidget* { return new HomeAiPage; });
  installAiKlineReport([](QWidget* context, const QString& instId, const QString& bar) {
    auto opening = _AiKlineSheet::showAiKlineReport(context, instId, bar);  // not awaited
  });
  // The lambda captures nothing, and its access comes by value, so it lives in the coroutine's
  // frame across the await.
  AiMemberPurchase::install([](QWidget* context, std::optional<AiAccess> access) -> QCoro::Task<bool> {
    QCoro::Task<PurchaseResult> task = showMemberPurchase(context, std::move(access));
    const PurchaseResult result = co_await std::move(task);
    // An unknown outcome counts as true, in line with _openMemberPurchase, which also reads the
    // access again in that case.
    co_return result == PurchaseResult::bought || result == PurchaseResult::unknown;
  });
}

}  // namespace zr
