/*
 * Shows a centred notice in place of a feature that needs a login: a painted lock badge, a title
 * naming the feature, a subtitle and a button. The constructor builds it all and looks up the
 * texts once. A click goes to openLogin(), which pushes the login route and does not wait for its
 * result.
 */
#include "ui/login_gate.h"

#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "core/tr.h"
#include "ui/zr_label.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace zr {

namespace {

// The 64-pixel ring with a lock in it.
class LockBadge : public QWidget {
 public:
  // All coordinates in paintEvent() are written for this 64 by 64 square, so the size is fixed
  // with them.
  explicit LockBadge(QWidget* parent) : QWidget(parent) { setFixedSize(64, 64); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = argb(ZrColors::accent);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.12));
    p.drawEllipse(QRectF(0, 0, 64, 64));
    p.setPen(QPen(withOpacity(accent, 0.40), 1));
    p.setBrush(Qt::NoBrush);
    // The inset of half a pixel keeps the ring whole: a pen of width 1 reaches half a pixel to
    // each side of its path, so the stroke ends exactly at 0 and 64.
    p.drawEllipse(QRectF(0.5, 0.5, 63, 63));

    // A padlock 28 pixels high in the light accent, centred.
    const QColor ink = argb(ZrColors::accentLight);
    const QRectF icon(18, 18, 28, 28);
    // In widget coordinates the body spans 23 to 41 across and 30 to 44 down; the shackle and
    // keyhole are placed from it.
    const QRectF body(icon.left() + 5, icon.top() + 12, 18, 14);
    QPen pen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath shackle;
    shackle.moveTo(body.left() + 3.5, body.top());
    shackle.lineTo(body.left() + 3.5, icon.top() + 8);
    // Qt counts angles counter-clockwise from three o'clock, so this starts at the left end and
    // sweeps clockwise over the top. The arc's box is 11 wide, from 26.5 to 37.5, and its centre
    // is at height 26, where the left leg ends, so both legs join it without a step.
    shackle.arcTo(QRectF(body.left() + 3.5, icon.top() + 2.5, 11, 11), 180, -180);
    shackle.lineTo(body.right() - 3.5, body.top());
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Drawn after the shackle, so the body covers the round ends of its legs.
    p.drawRoundedRect(body, 2.5, 2.5);
    p.setBrush(withOpacity(ZrColors::surfaceLowest, 0.9));
    // The keyhole is a dot with a slot running down from its centre, one pixel above the middle of
    // the body.
    p.drawEllipse(QPointF(body.center().x(), body.center().y() - 1), 1.8, 1.8);
    p.drawRect(QRectF(body.center().x() - 0.8, body.center().y() - 1, 1.6, 4));
  }
};

}  // namespace

LoginGate::LoginGate(const QString& featureName, QWidget* parent)
    : QWidget(parent), _name(featureName) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(0);
  // This stretch and the equal one at the end share the spare height, which centres the column
  // vertically.
  column->addStretch(1);

  column->addWidget(new LockBadge(this), 0, Qt::AlignHCenter);
  column->addSpacing(16);

  QString title = zr::tr(QStringLiteral("login_gate_title"));
  // The name is put in after the translation, so each language can place it where its grammar
  // wants it.
  title.replace(QStringLiteral("{name}"), featureName);
  _title = new ZrLabel(title, ZrText::display(16, {.weight = 700}), this);
  _title->setAlignment(Qt::AlignCenter);
  _title->setWordWrap(true);
  column->addWidget(_title);
  column->addSpacing(6);

  _subtitle = new ZrLabel(zr::tr(QStringLiteral("login_gate_sub")),
                          ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), this);
  _subtitle->setAlignment(Qt::AlignCenter);
  _subtitle->setWordWrap(true);
  column->addWidget(_subtitle);
  column->addSpacing(20);

  const QString label = zr::tr(QStringLiteral("go_login"));
  _button = new QPushButton(label, this);
  _button->setAccessibleName(label);
  _button->setFixedSize(180, 44);
  _button->setCursor(Qt::PointingHandCursor);
  _button->setFont(ZrText::sans({.letterSpacing = 2, .size = 13, .weight = 700}).font());
  const QColor accent = argb(ZrColors::accent);
  // The hover and pressed shades are derived from the accent, so a change of accent carries over
  // to them.
  _button->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 10px; }"
                     "QPushButton:hover { background: %2; }"
                     "QPushButton:pressed { background: %3; }")
          .arg(accent.name(), accent.lighter(110).name(), accent.darker(115).name()));
  connect(_button, &QPushButton::clicked, this, &LoginGate::openLogin);
  column->addWidget(_button, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

void LoginGate::openLogin() {
  Navigator* navigator = Navigator::instance();
  // With no navigator there is nowhere to push the route, and the click does nothing.
  if (!navigator) return;
  // Not awaited: the gate's owner reacts to the session itself.
  (void)navigator->pushNamed(QStringLiteral("/login"));
}

}  // namespace zr
