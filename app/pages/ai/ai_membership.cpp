/*
 * Shows the state of a user's AI access and sells the membership. AiStatusBar turns an AiAccess
 * into one coloured line, and AiLockedCard offers three ways to get access; both leave the action
 * to callbacks and send no request themselves. showMemberPurchase() is the one path here that
 * pays: it asks in a dialog, sends a single request and reports bought, notBought or unknown. The
 * bar and the dialog format dates through the same helpers, so both read alike.
 */
#include "pages/ai/ai_membership.h"

#include "core/tr.h"
#include "ui/zr_dialog.h"
#include "pages/ai/ai_glyph.h"
#include "services/account/auth_store.h"
#include "services/ai/ai_api.h"
#include "services/net/api.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_label.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace zr {

namespace {

constexpr QRgb kProductBorder = 0xFF454652;  // one-off: outline of the buy-a-product button

// Reads an ISO date-time, also with a space in place of the T: index 10 is the character right
// after the ten of year, month and day. Empty or unreadable text gives nullopt, so callers never
// hold an invalid QDateTime. Text without a zone counts as local time.
std::optional<QDateTime> parseIso(const QString& text) {
  QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  if (s.size() > 10 && s[10] == QLatin1Char(' ')) s[10] = QLatin1Char('T');
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
  if (!dt.isValid()) return std::nullopt;
  return dt;
}

// Month, day, hour and minute are padded to two digits, so month 3 and day 7 give 03-07; the year
// is printed as a plain number.
QString fmtLocal(const QDateTime& dt) {
  const QDateTime local = dt.toLocalTime();
  return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd HH:mm"));
}

// The three outcomes of a confirmed purchase are all announced through this one notice, so they
// share its look and its 4000 ms.
void showFourSecondNotice(QWidget* context, const QString& text) {
  NoticeOptions options;
  options.background = QColor::fromRgba(ZrColors::surfaceHighest);
  options.durationMs = 4000;
  showNotice(context, text, options);
}

}  // namespace

// A missing date and an unreadable one both give an empty string, so raw input does not end up in
// a sentence.
QString _fmtDateTime(const std::optional<QString>& iso) {
  if (!iso) return {};
  const std::optional<QDateTime> dt = parseIso(*iso);
  return dt ? fmtLocal(*dt) : QString();
}

// ---- status bar ----

AiStatusBar::AiStatusBar(std::optional<AiAccess> access, std::function<void()> onTap,
                         QWidget* parent)
    : QFrame(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("aiStatusBar"));
  setCursor(Qt::PointingHandCursor);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(14, 7, 14, 7);
  h->setSpacing(8);
  _icon = new AiGlyph(QStringLiteral("sparkle"), 14, QColor::fromRgba(ZrColors::accentLight), this);
  _text = new ZrLabel(QString(), ZrText::sans({.size = 11.5}), this);
  _text->setWordWrap(true);
  _text->setObjectName(QStringLiteral("aiStatusText"));
  _upgrade = new ZrLabel(zr::tr(QStringLiteral("ai_upgrade_hint")),
                         ZrText::sans({.size = 11.5, .weight = 600}), this);
  h->addWidget(_icon, 0, Qt::AlignVCenter);
  h->addWidget(_text, 1);
  h->addWidget(_upgrade, 0, Qt::AlignVCenter);
  // Runs last because it writes to all three children; the empty text and first icon colour they
  // were built with are placeholders until then.
  setAccess(std::move(access));
}

// Chooses the bar's sentence; an empty result is the signal on which setAccess() hides the bar.
// The early returns deal with absent, disabled and inactive access first, so the trial and member
// cases below can rely on an active one.
QString AiStatusBar::textFor(const std::optional<AiAccess>& a) {
  if (!a || !a->enabled) return {};
  if (!a->active) return zr::tr(QStringLiteral("ai_status_expired"));
  const QString src = a->sourceLabel();
  if (a->isTrial()) {
    // The remaining count is shown as it came and is not worked out from limit minus used, so the
    // three numbers agree only as far as the access data does.
    QString s = zr::tr(QStringLiteral("ai_status_line"));
    s = fillNamed(s, {{"src", src}});
    s = fillNamed(s, {{"used", QString::number(a->usedToday)}});
    s = fillNamed(s, {{"limit", QString::number(a->dailyLimit)}});
    return fillNamed(s, {{"left", QString::number(a->remaining)}});
  }
  if (!a->expiresAt) return fillNamed(zr::tr(QStringLiteral("ai_status_order")), {{"src", src}});
  QString s = fillNamed(zr::tr(QStringLiteral("ai_status_member")), {{"src", src}});
  // memberExpiresAt wins when it is set. showMemberPurchase() chooses in the same way, so the bar
  // and the renewal dialog name the same end.
  return fillNamed(s, {{"date", _fmtDateTime(a->memberExpiresAt ? a->memberExpiresAt : a->expiresAt)}});
}

// The first two tests match those of textFor(), so a bar that has a text also has a colour. The
// warning colour starts at one use left: remaining 2 gives accentLight, 1 or 0 gives warning.
QColor AiStatusBar::colorFor(const std::optional<AiAccess>& a) {
  if (!a || !a->enabled) return {};
  if (!a->active) return QColor::fromRgba(ZrColors::down);
  return QColor::fromRgba(a->remaining <= 1 ? ZrColors::warning : ZrColors::accentLight);
}

// Brings the bar in line with a new access. A non-empty text means textFor() saw an access, which
// is why access-> needs no check further down. When the bar is hidden the children keep their old
// content, so text() and showsUpgrade() test isHidden() first.
void AiStatusBar::setAccess(std::optional<AiAccess> access) {
  const QString text = textFor(access);
  setVisible(!text.isEmpty());
  if (text.isEmpty()) {
    _color = QColor();
    return;
  }
  _color = colorFor(access);
  _icon->set(access->active ? QStringLiteral("sparkle") : QStringLiteral("lock"), _color);
  setPlainText(_text, text);
  _text->setTextStyle(ZrText::sans({.color = _color, .size = 11.5}));
  // Caps the wrapped text at two lines plus 2 px: a line spacing of 15 gives 32. The metrics are
  // read after the style is set, so that they belong to the new font.
  _text->setMaximumHeight(_text->fontMetrics().lineSpacing() * 2 + 2);
  _upgrade->setTextStyle(ZrText::sans({.color = _color, .size = 11.5, .weight = 600}));
  _upgrade->setVisible(access->active && access->isTrial());
  setAccessibleName(text);
  // paintEvent() takes the background from _color, so a new colour needs a repaint.
  update();
}

// isHidden() reports the widget's own explicit state; isVisible() would also be false while the
// parent window is not yet shown.
QString AiStatusBar::text() const { return isHidden() ? QString() : _text->text(); }
bool AiStatusBar::showsUpgrade() const { return !isHidden() && !_upgrade->isHidden(); }
QString AiStatusBar::iconName() const { return _icon->name(); }

// Acts on release and only inside the bar, so dragging off before letting go cancels the tap.
void AiStatusBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
    _onTap();
}

void AiStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor bg = _color;
  // Replaces the alpha of the status colour, leaving a 10 % tint behind text of the same colour.
  bg.setAlphaF(0.10);
  p.fillRect(rect(), bg);
}

// ---- locked card ----

AiLockedCard::AiLockedCard(std::optional<AiAccess> access, std::function<void()> onBuyMember,
                           std::function<void()> onBuyProduct, std::function<void()> onInvite,
                           QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("aiLockedCard"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 14, 16, 12);
  v->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new AiGlyph(QStringLiteral("lock"), 18, QColor::fromRgba(ZrColors::warning), this));
  head->addWidget(new ZrLabel(zr::tr(QStringLiteral("ai_locked_title")),
                              ZrText::sans({.size = 15, .weight = 600}), this), 1);
  v->addLayout(head);
  auto* desc = new ZrLabel(zr::tr(QStringLiteral("ai_locked_desc")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12.5}), this);
  desc->setWordWrap(true);
  v->addWidget(desc);
  v->addSpacing(4);

  // Used until an access has been read. showMemberPurchase() has the same defaults of 19 and 30,
  // and the two places must change together or the card and the dialog would quote different
  // offers.
  const QString price = access ? access->memberPrice : QStringLiteral("19");
  const QString days = QString::number(access ? access->memberDays : 30);
  QString label = fillNamed(zr::tr(QStringLiteral("ai_open_member_line")), {{"price", price}});
  label = fillNamed(label, {{"days", days}});
  auto makeButton = [this](const QString& text, const QString& css, std::function<void()> action) {
    auto* b = new QPushButton(text, this);
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(ZrText::sans({.size = 13.5, .weight = 600}).font());
    b->setStyleSheet(css);
    // With the card as context the connection ends when the card is destroyed. The test is needed
    // because calling an empty std::function throws.
    QObject::connect(b, &QPushButton::clicked, this, [action] {
      if (action) action();
    });
    return b;
  };
  _member = makeButton(label,
                       QStringLiteral("QPushButton{background:%1;color:%2;border:none;"
                                      "border-radius:10px;padding:10px;}"
                                      "QPushButton:hover{background:%3;}")
                                      .arg(cssColor(ZrColors::accent),
                                           cssColor(ZrColors::white),
                                           cssColor(ZrColors::accentHover)),
                       std::move(onBuyMember));
  // Padding of 9 px plus the 1 px border takes the same 10 px on each side as the borderless
  // member button.
  _product = makeButton(zr::tr(QStringLiteral("ai_buy_product_hint")),
                        QStringLiteral("QPushButton{background:transparent;color:%1;"
                                       "border:1px solid %2;border-radius:10px;padding:9px;}"
                                       "QPushButton:hover{background:rgba(255,255,255,10);}")
                                       .arg(cssColor(ZrColors::text), cssColor(kProductBorder)),
                        std::move(onBuyProduct));
  _invite = makeButton(zr::tr(QStringLiteral("ai_invite_hint")),
                       QStringLiteral("QPushButton{background:transparent;color:%1;border:none;"
                                      "padding:6px;}QPushButton:hover{text-decoration:underline;}")
                                      .arg(cssColor(ZrColors::warning)),
                       std::move(onInvite));
  _member->setObjectName(QStringLiteral("aiBuyMember"));
  _product->setObjectName(QStringLiteral("aiBuyProduct"));
  _invite->setObjectName(QStringLiteral("aiInvite"));
  v->addWidget(_member);
  v->addWidget(_product);
  v->addWidget(_invite);
}

void AiLockedCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(argb(ZrColors::outlineVariant, 128));
  p.setBrush(QColor::fromRgba(ZrColors::surfaceLow));
  // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the widget:
  // at a width of 300 it runs from 0.5 to 299.5.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// ---- purchase ----

QCoro::Task<PurchaseResult> showMemberPurchase(QWidget* context, std::optional<AiAccess> access) {
  // Carries a purchase from the dialog to the closing notice. The access is taken by value, so the
  // coroutine keeps its own copy while it is suspended, whatever the caller does with the
  // original.
  const QString price = access ? access->memberPrice : QStringLiteral("19");
  // Held in 64 bits because the days are turned into seconds below; in a 32-bit int that product
  // would overflow from 24856 days on.
  const qint64 days = access ? access->memberDays : 30;
  const bool renew = access && access->isMember();
  std::optional<QString> currentEnd;
  if (access) currentEnd = access->memberExpiresAt ? access->memberExpiresAt : access->expiresAt;
  QString next;
  if (renew && currentEnd) {
    // Previews the end after renewal by adding the bought time to the current end: 30 days add
    // 2592000 seconds. If the current end can't be read, next stays empty. The success notice uses
    // the date in the reply, not this one.
    if (const std::optional<QDateTime> end = parseIso(*currentEnd))
      next = fmtLocal(end->addSecs(days * 24 * 3600));
  }

  // The widget may be destroyed while the dialog is open or the request runs, so each notice
  // checks ctx, while the result is returned either way.
  QPointer<QWidget> ctx(context);
  auto* dialog = new ZrDialog(context ? context->window() : nullptr,
                              zr::tr(renew ? QStringLiteral("ai_renew_title")
                                           : QStringLiteral("ai_member_title")));
  dialog->setObjectName(QStringLiteral("memberPurchaseDialog"));
  QString body;
  if (renew) {
    body = zr::tr(QStringLiteral("ai_renew_desc"));
    body = fillNamed(body, {{"current", _fmtDateTime(currentEnd)}});
    body = fillNamed(body, {{"next", next}});
  } else {
    body = zr::tr(QStringLiteral("ai_member_desc"));
  }
  // Price and days are filled in after the branch because both texts go through the same two
  // steps.
  body = fillNamed(body, {{"price", price}});
  body = fillNamed(body, {{"days", QString::number(days)}});
  auto* text = new ZrLabel(body, ZrText::sans({.color = argb(ZrColors::textSecondary), .height = 1.5,
                                                .size = 13.5}),
                           dialog);
  text->setObjectName(QStringLiteral("purchaseText"));
  text->setWordWrap(true);
  text->setMaximumWidth(380);
  dialog->body()->addWidget(text);
  dialog->body()->addSpacing(14);

  auto* row = new QFrame(dialog);
  row->setObjectName(QStringLiteral("payRow"));
  row->setStyleSheet(QStringLiteral("QFrame#payRow{background:%1;border-radius:10px;}")
      .arg(cssColor(ZrColors::surfaceHigh)));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(14, 11, 14, 11);
  h->addWidget(new ZrLabel(zr::tr(QStringLiteral("ai_pay_from_balance")),
                           ZrText::sans({.size = 13}), row), 1);
  auto* amount = new ZrLabel(price + QStringLiteral(" USDT"),
                             ZrText::mono(14, {.color = QColor::fromRgba(ZrColors::up), .weight = 700}), row);
  amount->setObjectName(QStringLiteral("payAmount"));
  h->addWidget(amount);
  dialog->body()->addWidget(row);
  dialog->body()->addSpacing(10);
  auto* note = new ZrLabel(zr::tr(QStringLiteral("ai_pay_note")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), dialog);
  note->setWordWrap(true);
  note->setMaximumWidth(380);
  dialog->body()->addWidget(note);

  dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  QAbstractButton* confirm = dialog->addButton(
      zr::tr(renew ? QStringLiteral("ai_renew_confirm") : QStringLiteral("ai_pay_confirm")), 1);
  confirm->setObjectName(QStringLiteral("purchaseConfirm"));
  confirm->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;"
                                        "border-radius:8px;padding:8px 16px;}"
                                        "QPushButton:hover{background:%3;}")
                                        .arg(cssColor(ZrColors::white),
                                             cssColor(ZrColors::accent),
                                             cssColor(ZrColors::accentHover)));

  const int choice = co_await ZrDialog::ask(dialog);
  // Only 1, the value given to the confirm button, goes on. Any other answer ends here, before a
  // key is made or a request sent.
  if (choice != 1) co_return PurchaseResult::notBought;

  // One key per confirmed dialog; nothing retries with it.
  const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString token = AuthStore::instance().token().value_or(QString());
  QJsonObject reply;
  std::optional<QString> refusal;
  bool unknown = false;
  // The two handlers keep different outcomes apart: an ApiException is taken as a refusal whose
  // message can be shown, while any other exception leaves open whether the payment went through.
  try {
    reply = co_await AiApi::buyMembership(token, key, renew);
  } catch (const ApiException& e) {
    refusal = e.message;
  } catch (...) {
    unknown = true;
  }
  if (refusal) {
    if (ctx) showFourSecondNotice(ctx, *refusal);
    co_return PurchaseResult::notBought;
  }
  if (unknown) {
    // The request may have reached the back-end: no retry is offered; the
    // caller reads the membership back before offering a purchase again.
    if (ctx) showFourSecondNotice(ctx, zr::tr(QStringLiteral("ai_pay_unknown")));
    co_return PurchaseResult::unknown;
  }
  // The new end comes from access.expires_at in the reply. If the object or the field is missing
  // or null, newEnd stays unset and the notice falls back to the success text without a date; the
  // purchase still counts as bought.
  std::optional<QString> newEnd;
  const QJsonValue acc = reply.value(QStringLiteral("access"));
  if (acc.isObject()) {
    const QJsonValue e = acc.toObject().value(QStringLiteral("expires_at"));
    if (!e.isUndefined() && !e.isNull()) newEnd = jsonValueText(e);
  }
  if (ctx) {
    const QString text = newEnd ? fillNamed(zr::tr(QStringLiteral("ai_buy_success_until")),
                                            {{"date", _fmtDateTime(newEnd)}})
                                : zr::tr(QStringLiteral("ai_pay_success"));
    showFourSecondNotice(ctx, text);
  }
  co_return PurchaseResult::bought;
}

}  // namespace zr
