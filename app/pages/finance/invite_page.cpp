/*
 * Draws a scrolling column of cards around one invite code: a poster with share and copy buttons,
 * the code with its two links, the inviter or a field to enter one, and the rules. State sits in
 * _info, _busy and _error, and rebuild() turns it into a fresh widget tree, so code that changes
 * one of them calls rebuild() afterwards. _load() and _bind() are coroutines that follow one path:
 * set _busy, rebuild, await the request, store the answer or the error text, clear _busy, rebuild,
 * emit a signal. The code field is the one input kept across rebuilds; it moves between the page
 * and the inviter card.
 */
#include "pages/finance/invite_page.h"
#include "ui/zr_states.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "pages/finance/invite_poster.h"
#include "pages/finance/referral_ui.h"
#include "services/net/error_text.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_elided_label.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

namespace {

// Caps both the column's maximum width and its size hint.
constexpr int kInviteColumn = 560;
constexpr QRgb kCopyPressed = 0xFF2448CC;  // one-off: the copy buttons while pressed

// The object name goes on the label itself and stays unset when `name` is null.
ZrLabel* inviteLabel(const QString& text, const ZrTextStyle& style, const char* name = nullptr) {
  auto* l = new ZrLabel(text, style);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

ZrTextStyle inviteCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

// The full-width buttons of the share card: filled on the accent or
// outlined, an icon before the label.
class WideButton : public QPushButton {
 public:
  // The text goes to the base class, so text() in paintEvent() and the click handling are
  // QPushButton's own; only the drawing is replaced.
  WideButton(const QString& text, const QString& icon, bool filled, int height)
      : QPushButton(text), _icon(icon), _filled(filled) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(height);
    setAccessibleName(text);
    setFont(ZrText::sans({.size = 14, .weight = 700}).font());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = _filled ? argb(ZrColors::accent) : QColor(Qt::transparent);
    // A filled button darkens while pressed; an outlined one, otherwise transparent inside, gets a
    // 15% accent tint.
    if (isDown()) fill = _filled ? fill.darker(115) : withOpacity(ZrColors::accent, 0.15);
    p.setPen(_filled ? QPen(Qt::NoPen) : QPen(withOpacity(ZrColors::accent, 0.6), 1));
    p.setBrush(fill);
    // The half-pixel inset puts the 1 px outline on pixel centres, so it stays sharp and is not
    // cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QColor ink = _filled ? QColor(Qt::white) : argb(ZrColors::accentLight);
    const QFontMetrics fm(font());
    // Icon (18), gap (8) and text are centred as one group. In a button 300 wide with text 94
    // wide, w is 120 and x is 90, so the icon starts at 90 and the text at 90 + 26 = 116. The 26
    // below must stay equal to 18 + 8.
    const int w = 18 + 8 + fm.horizontalAdvance(text());
    const int x = (width() - w) / 2;
    paintReferralIcon(p, _icon, QRectF(x, (height() - 18) / 2.0, 18, 18), ink);
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRect(x + 26, 0, width() - x - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  QString _icon;
  bool _filled;
};

// The small filled copy button of the code card.
QPushButton* copyButton(const QString& text) {
  auto* b = new QPushButton(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setAccessibleName(text);
  b->setFont(ZrText::sans({.size = 12, .weight = 700}).font());
  // %1 is the resting colour and %2 the pressed one, in the order of the arg() call.
  b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                  " border-radius: 8px; padding: 6px 12px; }"
                                  "QPushButton:pressed { background: %2; }")
                       .arg(cssColor(ZrColors::accent), cssColor(kCopyPressed)));
  return b;
}

// The poster preview: as wide as the card, 1 / 0.53 times as high.
class PosterBox : public QWidget {
 public:
  // Takes the poster as a child, so it is destroyed with the box. There is no layout here:
  // resizeEvent() stretches the poster over the whole box, and the height comes from
  // heightForWidth().
  explicit PosterBox(QWidget* poster) : _poster(poster) {
    poster->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // The aspect is width over height, hence the division: at 0.53, a width of 360 gives 679 after
  // rounding.
  int heightForWidth(int w) const override { return qRound(w / InvitePoster::kPreviewAspect); }
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { _poster->setGeometry(rect()); }

 private:
  QWidget* _poster;
};

// The name is set on the card, not on the inner widget, and the 16 px padding is the card's, which
// is why the inner layouts set their margins to 0.
ZrCard* inviteCard(QWidget* inner, const char* name) {
  ZrCard::Options o;
  o.padding = {16, 16, 16, 16};
  auto* c = new ZrCard(inner, o);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// The list's column: at most kInviteColumn wide, centred.
class Column : public QWidget {
 public:
  // Bounds only the width: a layout hint of 900 by 1200 becomes 560 by 1200.
  QSize sizeHint() const override { return QWidget::sizeHint().boundedTo(QSize(kInviteColumn, QWIDGETSIZE_MAX)); }
};

}  // namespace

// The frame's body and the code field must exist before the first rebuild(), which uses both. The
// task of _load() runs at once up to its first suspension, so by then _busy is set and the spinner
// has replaced the first, empty list.
InvitePage::InvitePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("InvitePage"));
  _body = buildScreenFrame(this, t("inv_title"));
  _codeField = new QLineEdit(this);
  _codeField->setObjectName(QStringLiteral("inviteCodeField"));
  _codeField->setPlaceholderText(t("inv_code_hint"));
  _codeField->setAccessibleName(t("inv_code_hint"));
  // These hints only steer an on-screen keyboard; the typed text is not changed to upper case.
  _codeField->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
  _codeField->setFont(ZrText::mono(13).font());
  _codeField->setMinimumHeight(40);
  styleField(_codeField);
  _codeField->hide();
  // Enter reaches _bind() without going through the bind button, so the button's disabled state
  // does not stop it; the _busy test in _bind() does.
  connect(_codeField, &QLineEdit::returnPressed, this, [this] { auto started = _bind(); });
  rebuild();
  auto first = _load();  // started, not awaited
}

InvitePage::~InvitePage() = default;

// Built from _info on each call, with an empty code while nothing is loaded. The cards call it
// only once _info is set.
QString InvitePage::_inviteLink() const { return inviteWebLink(_info ? _info->inviteCode : QString()); }

QString InvitePage::_inviteAppLink() const { return inviteAppLink(_info ? _info->inviteCode : QString()); }

QCoro::Task<void> InvitePage::_load() {
  // The page can be destroyed while the request is pending, and the coroutine then still resumes.
  // No member may be touched after the co_await, in the handler too, until `self` has been tested.
  QPointer self = this;
  _busy = true;
  _error.reset();
  rebuild();
  try {
    QCoro::Task<InviteInfo> read = InviteApi::me();
    InviteInfo info = co_await std::move(read);
    if (!self) co_return;
    _info = std::move(info);
  } catch (...) {
    if (!self) co_return;
    // _info is left as it was, so a failure before any answer shows the error box alone, and a
    // later one shows it above the cards. std::current_exception() is only of use inside the
    // handler.
    _error = errorText(std::current_exception(), ErrorWording::retryLater());
  }
  // Must be cleared before rebuild(), which reads it to choose the spinner and to enable the bind
  // button. The signal comes last, so listeners find the new widgets in place; it is not emitted
  // when the page is gone.
  _busy = false;
  rebuild();
  emit loadSettled();
}

// Sends the trimmed code and replaces _info with the answer, so the inviter card changes state on
// the next rebuild(). An empty code or a running request returns early, without bindSettled().
QCoro::Task<void> InvitePage::_bind() {
  if (_busy) co_return;
  // Read before anything is awaited, so edits made during the request do not affect what is sent.
  const QString code = _codeField->text().trimmed();
  if (code.isEmpty()) {
    showReferralNotice(this, t("inv_err_empty"));
    co_return;
  }
  QPointer self = this;
  _busy = true;
  _error.reset();
  // Removes an earlier error box and redraws the bind button disabled; the cards stay, because
  // _info is still set.
  rebuild();
  bool bound = false;
  try {
    QCoro::Task<InviteInfo> request = InviteApi::bind(code);
    InviteInfo info = co_await std::move(request);
    if (!self) co_return;
    _info = std::move(info);
    bound = true;
  } catch (...) {
    if (!self) co_return;
    _error = errorText(std::current_exception(), ErrorWording::retryLater());
  }
  _busy = false;
  rebuild();
  // `bound` keeps the success notice out of the failure path, which shares the lines above, and
  // lets it appear after the new cards are in place.
  if (bound) showReferralNotice(this, t("inv_bind_success"));
  emit bindSettled();
}

void InvitePage::_copy(const QString& text, const QString& notice) {
  QGuiApplication::clipboard()->setText(text);
  showReferralNotice(this, notice);
}

// Throws away the whole tree below the header and builds it again from _info, _busy and _error.
// Scroll position is not carried over; the text typed in the code field is, because that widget is
// reused.
void InvitePage::rebuild() {
  // The field outlives the cards it sits in.
  _codeField->hide();
  // Has to happen before the old tree is given up: as a child of the inviter card the field would
  // be deleted with it, leaving _codeField dangling.
  _codeField->setParent(this);
  if (_shown) {
    // Out of the tree at once, deleted on a later turn (the rebuild may come
    // from one of its own buttons).
    _shown->hide();
    _shown->setParent(nullptr);
    _shown->deleteLater();
  }
  // The spinner stands in only while there is nothing to show; with _info present the cards remain
  // during a request.
  if (_busy && !_info) {
    _shown = centredSpinner(QStringLiteral("inviteSpinner"));
  } else {
    auto* area = new QScrollArea;
    area->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
    area->setObjectName(QStringLiteral("inviteList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto* outer = new QWidget;
    outer->setAutoFillBackground(false);
    auto* h = new QHBoxLayout(outer);
    h->setContentsMargins(16, 16, 16, 24);
    auto* column = new Column;
    column->setMaximumWidth(kInviteColumn);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    if (_error) v->addWidget(new FinanceErrorBox(*_error));
    if (_info) {
      v->addWidget(_shareCard());
      v->addWidget(_codeCard());
      v->addWidget(_inviterCard());
      v->addWidget(_ruleCard());
    }
    v->addStretch(1);
    h->addStretch(1);
    // The large stretch gives the column nearly all the width until its maximum stops it, and the
    // side stretches share the rest. With 968 px between the margins the column gets 560 and each
    // side 204.
    h->addWidget(column, 100);
    h->addStretch(1);
    area->setWidget(outer);
    _shown = area;
  }
  _body->addWidget(_shown, 1);
  _shown->show();
  // The field shows only where a card holds it.
  _codeField->setVisible(_codeField->parentWidget() != this);
  emit rebuilt();
}

// Like the other cards that read *_info, it must be called only while _info is set; rebuild()
// checks this.
QWidget* InvitePage::_shareCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  // Code and link are copied into the click handlers, so these do not depend on _info, which a
  // later request may replace.
  const QString code = _info->inviteCode;
  const QString link = _inviteLink();
  v->addWidget(new PosterBox(InvitePoster::preview(code, link)));
  QPointer self = this;
  auto* share = new WideButton(t("inv_share_poster"), QStringLiteral("share"), true, 46);
  share->setObjectName(QStringLiteral("sharePosterButton"));
  connect(share, &QAbstractButton::clicked, this, [self, code, link] {
    if (self) auto opened = InvitePoster::previewAndShare(self, code, link);  // not awaited
  });
  v->addWidget(share);
  auto* copy = new WideButton(t("inv_copy_link"), QStringLiteral("link"), false, 44);
  copy->setObjectName(QStringLiteral("shareCopyLinkButton"));
  connect(copy, &QAbstractButton::clicked, this, [self, link] {
    if (self) self->_copy(link, t("inv_link_copied"));
  });
  v->addWidget(copy);
  return inviteCard(inner, "shareCard");
}

QWidget* InvitePage::_codeCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  QPointer self = this;
  // Adds a caption and, below it, a value widget with its copy button. `copied` is passed apart
  // from the widget, so the clipboard gets the full text even where the label is elided. The row
  // lambda captures by reference and may run only inside this function; the click handler inside
  // it holds copies.
  const auto row = [&](const char* titleKey, QWidget* value, const char* buttonKey, const QString& copied,
                       const char* noticeKey, const char* buttonName) {
    v->addWidget(inviteLabel(t(titleKey), inviteCaption()));
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    h->addWidget(value, 1);
    auto* button = copyButton(t(buttonKey));
    button->setObjectName(QString::fromLatin1(buttonName));
    const QString notice = t(noticeKey);
    connect(button, &QAbstractButton::clicked, this, [self, copied, notice] {
      if (self) self->_copy(copied, notice);
    });
    h->addWidget(button, 0, Qt::AlignVCenter);
    v->addLayout(h);
  };
  const QString code = _info->inviteCode;
  auto* codeBox = new ZrFilledBox(argb(ZrColors::surfaceLowest), withOpacity(ZrColors::accentLight, 0.35), 8);
  auto* ch = new QHBoxLayout(codeBox);
  ch->setContentsMargins(14, 8, 14, 8);
  ch->addWidget(inviteLabel(code, ZrText::mono(20, {.color = argb(ZrColors::accentLight), .letterSpacing = 2, .weight = 700}),
                      "inviteCode"));
  // The row stretches the box, so this keeps the code at its left edge.
  ch->addStretch(1);
  row("inv_my_code", codeBox, "assets_copy", code, "inv_code_copied", "copyCodeButton");
  v->addSpacing(6);
  auto* web = new ZrElidedLabel(_inviteLink(), ZrText::mono(13));
  web->setObjectName(QStringLiteral("inviteWebLink"));
  row("inv_link", web, "inv_copy_link", _inviteLink(), "inv_link_copied", "copyWebLinkButton");
  v->addSpacing(6);
  auto* app = new ZrElidedLabel(_inviteAppLink(), ZrText::mono(13));
  app->setObjectName(QStringLiteral("inviteAppLink"));
  row("inv_app_link", app, "assets_copy", _inviteAppLink(), "inv_app_link_copied", "copyAppLinkButton");
  return inviteCard(inner, "codeCard");
}

// Picks one of three states, and the order matters: a known inviter wins over canBind, then a
// refusal with its reason, and only then the field with the bind button.
QWidget* InvitePage::_inviterCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addWidget(inviteLabel(t("inv_my_inviter"), ZrText::sans({.size = 15, .weight = 600})));
  const InviteInfo& info = *_info;
  if (info.inviterId) {
    auto* box = new ZrFilledBox(argb(ZrColors::surface), withOpacity(ZrColors::outlineVariant, 0.8), 10);
    box->setObjectName(QStringLiteral("inviterBound"));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    h->addWidget(new ReferralIcon(QStringLiteral("person"), 18, argb(ZrColors::textSecondary)));
    // Without a user name the translated prefix and the numeric id stand in, so id 42 shows as the
    // prefix followed by 42.
    const QString name = info.inviterUsername ? *info.inviterUsername
                                              : t("assets_user_prefix") + QString::number(*info.inviterId);
    auto* nameLabel = new ZrElidedLabel(name, ZrText::sans({.size = 14, .weight = 600}));
    nameLabel->setObjectName(QStringLiteral("inviterName"));
    h->addWidget(nameLabel, 1);
    h->addWidget(inviteLabel(t("inv_bound_fixed"), ZrText::mono(12, {.color = argb(ZrColors::up)}), "inviterFixedTag"));
    v->addWidget(box);
  } else if (!info.canBind) {
    auto* box = new ZrFilledBox(withOpacity(ZrColors::down, 0.06), withOpacity(ZrColors::down, 0.25), 10);
    box->setObjectName(QStringLiteral("inviterBlocked"));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(10);
    h->addWidget(new ReferralIcon(QStringLiteral("lock"), 18, argb(ZrColors::down)), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(inviteLabel(t("inv_cannot_bind"), ZrText::sans({.color = argb(ZrColors::down), .size = 14, .weight = 700})));
    // The reason delivered with the answer is shown as it came; the translated default is used
    // only when there is none.
    auto* reason = inviteLabel(info.bindBlockReason ? *info.bindBlockReason : t("inv_cannot_bind_default"),
                         ZrText::sans({.color = argb(ZrColors::down), .size = 12}), "bindBlockReason");
    reason->setWordWrap(true);
    lines->addWidget(reason);
    h->addLayout(lines, 1);
    v->addWidget(box);
  } else {
    auto* prompt = inviteLabel(t("inv_can_bind"), inviteCaption(13), "inviterCanBind");
    prompt->setWordWrap(true);
    v->addWidget(prompt);
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    // Moves the shared field from the page into this card. rebuild() makes it visible again
    // afterwards, since it was hidden at the start of the rebuild.
    h->addWidget(_codeField, 1);
    auto* bind = new QPushButton(t("inv_bind"));
    bind->setObjectName(QStringLiteral("bindButton"));
    bind->setAccessibleName(t("inv_bind"));
    bind->setCursor(Qt::PointingHandCursor);
    bind->setMinimumSize(88, 40);
    // Setting this once per build is enough, because _load() and _bind() call rebuild() after each
    // change of _busy.
    bind->setEnabled(!_busy);
    bind->setFont(ZrText::sans({.size = 14, .weight = 700}).font());
    bind->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px; }"
                                       "QPushButton:disabled { background: rgba(46, 92, 255, 0.5); }")
                                       .arg(cssColor(ZrColors::accent)));
    QPointer self = this;
    connect(bind, &QAbstractButton::clicked, this, [self] {
      if (self) auto started = self->_bind();
    });
    h->addWidget(bind);
    v->addLayout(h);
  }
  return inviteCard(inner, "inviterCard");
}

// Uses translated text only and nothing from _info, though rebuild() adds it together with the
// cards that do.
QWidget* InvitePage::_ruleCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new ReferralIcon(QStringLiteral("info"), 18, argb(ZrColors::accentLight)));
  head->addWidget(inviteLabel(t("inv_rules_title"), ZrText::sans({.size = 15, .weight = 600})), 1);
  v->addLayout(head);
  auto* body = inviteLabel(t("inv_rules_body"), ZrText::sans({.color = argb(ZrColors::textSecondary), .height = 1.7, .size = 12}),
                     "inviteRules");
  // Long text has to wrap, since the surrounding scroll area never shows a horizontal scroll bar.
  body->setWordWrap(true);
  v->addWidget(body);
  return inviteCard(inner, "rulesCard");
}

// The route's argument is ignored, and each call makes a new page without a parent, so ownership
// goes to whoever calls the factory. The page starts loading in its constructor.
void registerInvitePage() {
  Routes::registerScreen(QStringLiteral("InvitePage"), [](const QVariant&) { return new InvitePage; });
}

}  // namespace zr
