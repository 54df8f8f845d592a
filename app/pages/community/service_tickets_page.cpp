/*
 * Shows a user's support tickets and the message thread of one ticket, as two screens built by
 * name through Routes. Each page keeps the last JSON reply in members; _load replaces that data
 * after a successful request and redraw derives the widgets from it, so a failed reload leaves the
 * earlier content standing. The list page runs dialog, request and reload as one chain of
 * coroutines, while the thread page sends a reply, reloads and then scrolls to it. A coroutine can
 * outlive its page, which is why a QPointer is tested after a wait before members are touched.
 */
#include "pages/community/service_tickets_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_dialog.h"
#include "ui/zr_fab.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_states.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QDialog>
#include <QLabel>

namespace zr {

namespace {

// Dialog result of the submit button. Cancel uses 0, and _create goes on only for exactly this
// value, so the two must stay different.
constexpr int kSubmitTicket = 1;

// One message of a thread on its own colour, at most 280 wide.
class Bubble : public QWidget {
 public:
  // Both sizes are fixed here from the text and nothing computes them again, so a bubble is not
  // given new text later: redraw replaces it instead.
  Bubble(const QString& text, bool mine) : _mine(mine) {
    setObjectName(QStringLiteral("ticketBubble"));
    setProperty("mine", mine);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 9, 12, 9);
    _label = new ZrLabel(text, ZrText::sans({.height = 1.4, .size = 13}), this);
    _label->setObjectName(QStringLiteral("bubbleText"));
    _label->setWordWrap(true);
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(_label);
    // Short messages keep their own width; longer ones wrap at 280.
    const int natural = _label->fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), 0, text).width() + 26;
    // The 26 added above covers the 12 left and 12 right margins plus 2 spare pixels. Text 100
    // wide gives 126 and stays so; text 400 wide gives 426 and is cut to 280, which leaves 256 for
    // the wrapped label.
    const int w = std::min(natural, TicketDetailPage::kBubbleMaxWidth);
    setFixedWidth(w);
    // The height follows from wrapping inside the margins: a 280 bubble asks for the height at 256
    // and adds 9 above and 9 below. The 24 and 18 must change together with the margins set above.
    setFixedHeight(_label->heightForWidth(w - 24) + 18);
  }
  bool mine() const { return _mine; }
  // redraw compares this with the incoming message to decide whether the bubble can stay, so the
  // label has to hold the text just as it was passed in.
  QString text() const { return _label->text(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_mine ? withOpacity(ZrColors::accent, 0.35) : argb(ZrColors::surface));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }

 private:
  bool _mine;
  ZrLabel* _label;
};

}  // namespace

// ---------------------------------------------------------------- list

ServiceTicketsPage::ServiceTicketsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ServiceTicketsPage"));
  QVBoxLayout* outer = buildScreenFrame(this, zr::tr(QStringLiteral("svc_title")), true);
  if (QLabel* title = cmBarTitle(this)) title->setFont(ZrText::display(16, {.weight = 700}).font());
  _body = new CmBody(this);
  // The 96 at the bottom lets the last ticket scroll clear of the floating button that lies over
  // the list.
  _body->setInsets(QMargins(16, 12, 16, 96), 10);
  outer->addWidget(_body, 1);
  _newButton = makeFab(this, &paintCmGlyph, QStringLiteral("support"), zr::tr(QStringLiteral("svc_new")), QStringLiteral("newTicket"));
  QPointer<ServiceTicketsPage> self(this);
  // Dropping the returned task does not stop the work: a QCoro task starts at once and runs on
  // without its handle.
  connect(_newButton, &QPushButton::clicked, this, [self] {
    if (self) auto t = self->_createOnce();
  });
  // _loading starts true, so this first call puts up the loading view. It uses _body and
  // _newButton untested, so both are created before it.
  redraw();
  auto start = _load();
}

// Picks one of three views from _loading and _tickets, so callers change those members first and
// call this afterwards. _load does not set _loading back to true, so a later reload keeps the list
// on screen while it waits.
void ServiceTicketsPage::redraw() {
  if (_loading) {
    _body->showLoading();
  } else if (_tickets.isEmpty()) {
    _body->showText(zr::tr(QStringLiteral("svc_empty")), QStringLiteral("emptyText"));
  } else {
    QPointer<ServiceTicketsPage> self(this);
    QList<CmRow> rows;
    for (const QJsonValue& v : std::as_const(_tickets)) {
      const QJsonObject t = v.toObject();
      // A row carries a key for the ticket, a stamp of its content and a function that builds its
      // card. The function holds its own copy of the ticket, so it does not depend on _tickets,
      // which a reload may replace.
      rows.append({cmRecordKey(t), cmRecordStamp(t), [self, t]() -> QWidget* {
                     auto* inner = new QWidget;
                     auto* h = new QHBoxLayout(inner);
                     h->setContentsMargins(0, 0, 0, 0);
                     h->setSpacing(10);
                     auto* texts = new QVBoxLayout;
                     texts->setSpacing(4);
                     auto* subject = new ZrLabel(cm::text(t.value(QStringLiteral("subject"))),
                                                 ZrText::sans({.size = 13.5, .weight = 600}), inner);
                     subject->setObjectName(QStringLiteral("ticketSubject"));
                     subject->setWordWrap(true);
                     texts->addWidget(subject);
                     auto* status = new ZrLabel(zr::tr(QStringLiteral("svc_status")) + QStringLiteral(": ") + cm::text(t.value(QStringLiteral("status"))),
                                                ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 11}), inner);
                     status->setObjectName(QStringLiteral("ticketStatus"));
                     texts->addWidget(status);
                     h->addLayout(texts, 1);
                     h->addWidget(new CmGlyph(QStringLiteral("chevron"), 18, argb(ZrColors::textSecondary), inner));
                     // The tap handler needs only the id, since the thread page loads the ticket's
                     // current state itself.
                     const qint64 id = cm::id(t.value(QStringLiteral("id")));
                     ZrCardOptions o;
                     o.padding = QMargins(14, 12, 10, 12);
                     o.onTap = [self, id] {
                       if (self) auto task = self->_openTicket(id);
                     };
                     auto* card = new ZrCard(inner, o);
                     card->setObjectName(QStringLiteral("ticketCard"));
                     return card;
                   }, {}});
    }
    _body->showRows(rows);
    _body->scrollArea()->setObjectName(QStringLiteral("ticketList"));
  }
  // The button shares the page with the body but has no place in its layout. It is put back on top
  // after each change of content; otherwise the body could cover it and take its clicks.
  _newButton->raise();
}

QCoro::Task<void> ServiceTicketsPage::_load() {
  QPointer<ServiceTicketsPage> self(this);
  try {
    const QJsonArray reply = co_await CommunityApi::serviceTickets();
    // The page may have been destroyed during the wait. Until this test has passed, only locals
    // such as self may be used.
    if (!self) co_return;
    _tickets = reply;
  } catch (...) {
    // A failed request leaves _tickets as it was. Control still reaches the lines below, so the
    // loading state ends either way.
    if (!self) co_return;
  }
  _loading = false;
  redraw();
}

QCoro::Task<void> ServiceTicketsPage::_openTicket(qint64 id) {
  QPointer<ServiceTicketsPage> self(this);
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  // The map key has to match the one registerServiceTicketsPages reads for this screen. Under
  // another key the page would be built for ticket 0.
  QWidget* screen = Routes::build(QStringLiteral("TicketDetailPage"), QVariantMap{{QStringLiteral("ticketId"), id}});
  co_await nav->push(screen);
  if (!self) co_return;
  // A status changed meanwhile shows at once.
  co_await _load();
}

// Lets one ticket run at a time. The guard covers the whole chain, a dialog reopened after a
// refusal included, because _create calls itself and not this method, which would return at its
// first line.
QCoro::Task<void> ServiceTicketsPage::_createOnce() {
  if (_creating) co_return;
  QPointer<ServiceTicketsPage> self(this);
  _creating = true;
  _newButton->setEnabled(false);
  QCoro::Task<void> creating = _create();
  co_await std::move(creating);
  if (!self) co_return;
  // Cancelled, blank, failed and successful tickets all come back here, as _create ends each of
  // them with a plain return, so the button works again after any of them.
  _creating = false;
  _newButton->setEnabled(true);
}

// Asks for subject and message, sends them and reloads the list. A refused ticket makes it call
// itself with the typed text in _keptTicket, so each refusal adds one nested call until the user
// cancels or a request ends otherwise.
QCoro::Task<void> ServiceTicketsPage::_create() {
  QPointer<ServiceTicketsPage> self(this);
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("svc_new")));
  dialog->setObjectName(QStringLiteral("ticketDialog"));
  dialog->setMinimumWidth(440);
  CmField subject = makeCmField(dialog, QStringLiteral("ticketSubjectField"), zr::tr(QStringLiteral("svc_subject")), kSubjectLimit, 1);
  dialog->body()->addWidget(subject.box);
  dialog->body()->addSpacing(10);
  CmField message = makeCmField(dialog, QStringLiteral("ticketMessageField"), zr::tr(QStringLiteral("svc_message_hint")), kMessageLimit, 4);
  dialog->body()->addWidget(message.box);
  if (_keptTicket) {
    // Reopened after a failed request: what was typed is still there.
    subject.setText(_keptTicket->first);
    message.setText(_keptTicket->second);
    // Used once: if the reopened dialog is cancelled, the text is dropped and the next new ticket
    // starts blank.
    _keptTicket.reset();
  }
  QAbstractButton* cancel = dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  cancel->setObjectName(QStringLiteral("ticketCancel"));
  cancel->setStyleSheet(cancel->styleSheet() + QStringLiteral("QPushButton{color:%1;}")
      .arg(cssColor(ZrColors::textSecondary)));
  QAbstractButton* submit = dialog->addButton(zr::tr(QStringLiteral("submit")), kSubmitTicket);
  submit->setObjectName(QStringLiteral("ticketSubmit"));
  submit->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;"
                                       "padding:8px 16px;}").arg(cssColor(ZrColors::accent)));
  // These live in the coroutine's frame, which stays alive while the dialog is awaited, so the
  // handler below can fill them by reference. Reading the fields at finished means that nothing
  // after the wait has to reach into the dialog.
  QString typedSubject, typedMessage;
  connect(dialog, &QDialog::finished, this, [&typedSubject, &typedMessage, subject, message] {
    typedSubject = subject.text();
    typedMessage = message.text();
  });
  const int result = co_await ZrDialog::ask(dialog);
  if (!self || result != kSubmitTicket) co_return;
  const QString s = typedSubject.trimmed();
  const QString m = typedMessage.trimmed();
  // Spaces alone count as empty: a subject of three spaces trims to nothing and no request is
  // made.
  if (s.isEmpty() || m.isEmpty()) co_return;
  // C++ allows no co_await inside a catch handler, and the handling below has to wait for _load or
  // _create. The exception is therefore carried out of the handler in this variable.
  std::exception_ptr failure;
  try {
    // The message goes first and the subject second, the reverse of the fields in the dialog. Both
    // are QString, so the compiler would not notice a swap.
    co_await CommunityApi::createTicket(m, s);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showSubmissionMessage(this, errorText(failure, ErrorWording::retryLater()));
    // A refusal brings the dialog back with what was typed. Without an
    // answer the request may have gone through: the list is read back
    // instead of offering to send it again.
    if (!cm::refusedByServer(failure)) {
      co_await _load();
      co_return;
    }
    // Kept as typed, not trimmed, so the fields come back just as the user left them. It has to be
    // set before the call, which reads it while building its dialog.
    _keptTicket = std::make_pair(typedSubject, typedMessage);
    co_await _create();
    co_return;
  }
  co_await _load();
}

// ---------------------------------------------------------------- thread

TicketDetailPage::TicketDetailPage(qint64 ticketId, QWidget* parent) : QWidget(parent), _ticketId(ticketId) {
  setObjectName(QStringLiteral("TicketDetailPage"));
  QVBoxLayout* outer = buildScreenFrame(this, zr::tr(QStringLiteral("svc_title")), true);
  if (QLabel* title = cmBarTitle(this)) title->setFont(ZrText::display(15, {.weight = 700}).font());
  _body = new CmBody(this);
  outer->addWidget(_body, 1);

  _replyBar = new QWidget(this);
  _replyBar->setObjectName(QStringLiteral("replyBar"));
  // Autofill paints the bar with the Window colour of its palette, so the colour is set there and
  // not in a style sheet.
  _replyBar->setAutoFillBackground(true);
  QPalette pal = _replyBar->palette();
  pal.setColor(QPalette::Window, argb(ZrColors::surfaceLow));
  _replyBar->setPalette(pal);
  auto* row = new QHBoxLayout(_replyBar);
  row->setContentsMargins(12, 8, 8, 8);
  row->setSpacing(6);
  _reply = new QLineEdit(_replyBar);
  _reply->setObjectName(QStringLiteral("replyField"));
  _reply->setPlaceholderText(zr::tr(QStringLiteral("svc_message_hint")));
  _reply->setAccessibleName(zr::tr(QStringLiteral("svc_message_hint")));
  _reply->setFont(ZrText::sans({.size = 14}).font());
  _reply->setStyleSheet(QStringLiteral(
      "QLineEdit{background:%1;color:%2;border:none;border-radius:18px;padding:8px 14px;}")
      .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::text)));
  row->addWidget(_reply, 1);
  _sendButton = new CmGlyphButton(QStringLiteral("send"), 20, argb(ZrColors::accentLight), _replyBar);
  _sendButton->setObjectName(QStringLiteral("replySend"));
  _sendButton->setFixedSize(40, 40);
  QPointer<TicketDetailPage> self(this);
  connect(_sendButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto t = self->_send();
  });
  row->addWidget(_sendButton);
  outer->addWidget(_replyBar);

  // redraw uses the send button, the reply bar and the body untested, so it can run only once all
  // three exist. _load comes after it because it ends in redraw as well.
  redraw();
  auto start = _load();
}

// Brings title, reply bar and bubbles in line with _ticket, _messages, _loading and _sending. It
// runs at both ends of a send as well as after a load, so it has to bear repetition: with
// unchanged messages no bubble is touched.
void TicketDetailPage::redraw() {
  const QString subject = _ticket ? cm::text(_ticket->value(QStringLiteral("subject"))) : QString();
  if (QLabel* title = cmBarTitle(this)) setPlainText(title, _ticket ? subject : zr::tr(QStringLiteral("svc_title")));
  _sendButton->setEnabled(!_sending);
  // Only exactly "closed" takes no replies; a ticket not loaded counts as open.
  const bool closed = _ticket && _ticket->value(QStringLiteral("status")).toString() == QLatin1String("closed");
  _replyBar->setVisible(!_loading && !closed);
  if (_loading) {
    _body->show(centredSpinner(QStringLiteral("cmSpinner")));
    return;
  }
  if (!_thread) {
    // The thread is built once; reloads update its bubbles in place.
    QVBoxLayout* col = nullptr;
    _thread = makeScrollList(QMargins(14, 12, 14, 16), &col);
    _thread->setObjectName(QStringLiteral("thread"));
    col->setSpacing(8);
    // The bubbles get a layout of their own inside the column, so appended ones land above the
    // stretch added after it. That stretch keeps a short thread at the top.
    _threadLayout = new QVBoxLayout;
    _threadLayout->setContentsMargins(0, 0, 0, 0);
    _threadLayout->setSpacing(8);
    col->addLayout(_threadLayout);
    col->addStretch(1);
    _body->show(_thread);
  }
  // A bubble still showing its message stays; from the first that differs,
  // bubbles are made anew.
  int same = 0;
  // Bubbles A, B, C against messages A, X, C, D stop at same = 1: B and C go, and X, C, D are
  // built. After a plain reply, A, B against A, B, C gives same = 2 and only C is built.
  while (same < _bubbles.size() && same < _messages.size()) {
    const QJsonObject m = _messages.at(same).toObject();
    const bool mine = cm::text(m.value(QStringLiteral("sender_type"))) == QLatin1String("user");
    // The list stores plain QWidget pointers because Bubble is known only in this source file. The
    // cast holds as long as nothing but a Bubble is appended to it.
    auto* b = static_cast<Bubble*>(_bubbles.at(same));
    if (b->mine() != mine || b->text() != cm::text(m.value(QStringLiteral("content")))) break;
    ++same;
  }
  while (_bubbles.size() > same) {
    QWidget* gone = _bubbles.takeLast();
    // deleteLater waits for the event loop, so the old bubble is hidden now and does not show
    // beside its replacement.
    gone->hide();
    gone->deleteLater();
  }
  for (int i = same; i < _messages.size(); ++i) {
    const QJsonObject m = _messages.at(i).toObject();
    // Any sender type other than "user" goes to the left. The test must stay the same as in the
    // comparing loop above, or unchanged bubbles would be rebuilt on each redraw.
    const bool mine = cm::text(m.value(QStringLiteral("sender_type"))) == QLatin1String("user");
    auto* bubble = new Bubble(cm::text(m.value(QStringLiteral("content"))), mine);
    _threadLayout->addWidget(bubble, 0, mine ? Qt::AlignRight : Qt::AlignLeft);
    _bubbles.append(bubble);
  }
}

void TicketDetailPage::scrollToLastReply() {
  // The newest own bubble, once it has its place in the column.
  QWidget* own = nullptr;
  // No early exit: messages are stored in thread order, so the last match is the one wanted.
  for (QWidget* b : std::as_const(_bubbles))
    if (static_cast<Bubble*>(b)->mine()) own = b;
  if (!own || !_thread) return;
  QPointer<QScrollArea> scroll(_thread);
  QPointer<QWidget> bubble(own);
  // A redraw may remove the bubble before the timer fires, so both widgets are held by QPointer
  // and tested again.
  QTimer::singleShot(0, this, [scroll, bubble] {
    if (!scroll || !bubble) return;
    // The column's new size reaches the scroll bars first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll->ensureWidgetVisible(bubble, 0, 16);
  });
}

QCoro::Task<void> TicketDetailPage::_load() {
  QPointer<TicketDetailPage> self(this);
  const qint64 id = _ticketId;
  try {
    const QJsonObject reply = co_await CommunityApi::ticketDetail(id);
    if (!self) co_return;
    // Ticket and messages come from one reply and are replaced together, so the status that hides
    // the reply bar belongs to the thread on screen.
    _ticket = reply;
    _messages = reply.value(QStringLiteral("messages")).toArray();
  } catch (...) {
    if (!self) co_return;
  }
  _loading = false;
  redraw();
}

QCoro::Task<void> TicketDetailPage::_send() {
  QPointer<TicketDetailPage> self(this);
  const QString text = _reply->text().trimmed();
  if (text.isEmpty() || _sending) co_return;
  // One reply at a time: the button stays off until this one has ended.
  _sending = true;
  redraw();
  const qint64 id = _ticketId;
  // Separates the two endings: only an accepted reply clears the field, reloads and scrolls. After
  // a failure the text stays in the field for another try.
  bool sent = false;
  try {
    co_await CommunityApi::replyTicket(id, text);
    sent = true;
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (!self) co_return;
    showSubmissionMessage(this, errorText(e, ErrorWording::retryLater()));
  }
  if (!self) co_return;
  if (sent) {
    _reply->clear();
    // _sending is still true during this reload, so the button comes back only after the reload
    // has ended.
    co_await _load();
    if (!self) co_return;
  }
  _sending = false;
  redraw();
  // Comes last because the new bubble is made by the redraw inside _load. Any earlier, the
  // previous own message would be the newest one found.
  if (sent) scrollToLastReply();
}

void registerServiceTicketsPages() {
  Routes::registerScreen(QStringLiteral("ServiceTicketsPage"),
                         [](const QVariant&) -> QWidget* { return new ServiceTicketsPage; });
  Routes::registerScreen(QStringLiteral("TicketDetailPage"), [](const QVariant& argument) -> QWidget* {
    const QVariantMap map = argument.toMap();
    // Takes a map or a bare number: a map with ticketId 42 and a plain 42 both open ticket 42. A
    // value that does not convert to a number gives 0.
    const qint64 id = map.contains(QStringLiteral("ticketId")) ? map.value(QStringLiteral("ticketId")).toLongLong()
                                                               : argument.toLongLong();
    return new TicketDetailPage(id);
  });
}

}  // namespace zr
