/*
 * Draws and wires the controls that account forms are built from. The controls work out their
 * colours from focus, enabled or busy state while painting, so a state change only needs a
 * repaint. A page lays its controls into the column returned by centredColumn, and the title bar's
 * back button leaves through closeScreen and the navigator. Requesting an e-mail code runs as a
 * coroutine that watches its widgets, because they can be destroyed while it waits.
 */
#include "pages/account/auth_form.h"

#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_accessible_events.h"
#include "ui/zr_glow.h"
#include "core/tr.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace zr {

// Icons are drawn on a grid of 24 by 24 units that is scaled to the shorter side of the box, pen
// included: in an 18 px box the scale is 0.75 and the 1.8 unit pen becomes 1.35 px wide.
void paintLineIcon(QPainter& p, LineIcon icon, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = qMin(box.width(), box.height());
  // Centres the square in the box: for a box of 30 by 20 at the origin, s is 20 and the drawing
  // starts at (5, 0).
  p.translate(box.center().x() - s / 2, box.center().y() - s / 2);
  p.scale(s / 24.0, s / 24.0);
  QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case LineIcon::Person:
      p.drawEllipse(QPointF(12, 8), 4, 4);
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
      // 180 * 16 is the upper half: the shoulders rise to y = 14 and end at y = 20.
      p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
      break;
    case LineIcon::Lock:
    case LineIcon::LockReset:
      p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
      // The shackle's half circle ends at y = 8.5, the middle of its rectangle; the two lines
      // below carry it on to the body's top edge at 10.5.
      p.drawArc(QRectF(8, 3.5, 8, 10), 0, 180 * 16);
      p.drawLine(QPointF(8, 8.5), QPointF(8, 10.5));
      p.drawLine(QPointF(16, 8.5), QPointF(16, 10.5));
      if (icon == LineIcon::LockReset) {
        // Starts at 60 degrees and runs 300, which leaves a gap at the upper right, as in a reset
        // arrow without its head.
        p.drawArc(QRectF(9.5, 13, 5, 5), 60 * 16, 300 * 16);
      } else {
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 15.5), 1.1, 1.1);
      }
      break;
    case LineIcon::Mail:
      p.drawRoundedRect(QRectF(3, 6, 18, 13), 2, 2);
      p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(12, 13.5), QPointF(20.5, 7)}));
      break;
    case LineIcon::Pin:
      p.drawRoundedRect(QRectF(2.5, 7, 19, 10), 2, 2);
      p.setBrush(color);
      for (qreal x : {7.0, 12.0, 17.0}) p.drawEllipse(QPointF(x, 12), 1.2, 1.2);
      break;
    case LineIcon::Shield: {
      QPainterPath path;
      path.moveTo(12, 3);
      path.lineTo(19.5, 6);
      path.cubicTo(19.5, 13, 17, 18.5, 12, 21);
      path.cubicTo(7, 18.5, 4.5, 13, 4.5, 6);
      path.closeSubpath();
      p.drawPath(path);
      p.drawPolyline(QPolygonF({QPointF(8.8, 12), QPointF(11, 14.2), QPointF(15.3, 9.8)}));
      break;
    }
    case LineIcon::Gift:
      p.drawRect(QRectF(4, 10, 16, 10));
      p.drawRect(QRectF(3, 7, 18, 3));
      p.drawLine(QPointF(12, 7), QPointF(12, 20));
      // The two loops mirror each other: both touch the ribbon's line at (12, 5.5) and leave open
      // the quarter next to the lid.
      p.drawArc(QRectF(7.5, 3.5, 4.5, 4), 0, 270 * 16);
      p.drawArc(QRectF(12, 3.5, 4.5, 4), -90 * 16, 270 * 16);
      break;
    case LineIcon::Error:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 16.3), 0.8, 0.8);
      break;
    case LineIcon::Back:
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
      break;
  }
  // Also undoes the filled brush that some icons set for their dots, so the caller's painter is
  // unchanged.
  p.restore();
}

// The pixmap has twice the pixels in each direction and a device ratio of 2, so painting still
// uses logical units: size 22 gives 44 by 44 pixels. The painter has to end before the pixmap is
// handed to the icon.
QIcon lineIcon(LineIcon icon, const QColor& color, int size) {
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintLineIcon(p, icon, QRectF(0, 0, size, size), color);
  p.end();
  return QIcon(pm);
}

// ---------------------------------------------------------------------------

BusyRing::BusyRing(int diameter, QColor color, QWidget* parent)
    : QWidget(parent), _color(std::move(color)), _timer(new QTimer(this)) {
  setFixedSize(diameter, diameter);
  // Clicks fall through to the widget below, such as the button the ring is laid over.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _timer->setInterval(40);
  connect(_timer, &QTimer::timeout, this, [this] {
    // 24 degrees every 40 ms make a full turn in 15 steps, or 600 ms.
    _angle = (_angle + 24) % 360;
    update();
  });
}

// The timer runs only while the ring is shown, so a hidden ring causes no wake-ups.
void BusyRing::showEvent(QShowEvent*) { _timer->start(); }
void BusyRing::hideEvent(QHideEvent*) { _timer->stop(); }

void BusyRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A tenth of the diameter, but at least 2 px: rings of 18 and 20 px both get 2, one of 30 px
  // gets 3.
  const qreal w = qMax<qreal>(2, width() / 10.0);
  QPen pen(_color, w, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  // Inset by half the pen width and half a pixel more, so the stroke is not cut off at the
  // widget's edge.
  const QRectF r = QRectF(rect()).adjusted(w / 2 + 0.5, w / 2 + 0.5, -w / 2 - 0.5, -w / 2 - 0.5);
  // The negated start angle makes the ring turn clockwise, as Qt's angles grow the other way. The
  // arc covers 270 degrees; the open quarter is what makes the turning visible.
  p.drawArc(r, -_angle * 16, 270 * 16);
}

// ---------------------------------------------------------------------------

AuthField::AuthField(const QString& hint, LineIcon icon, bool obscure, QWidget* parent)
    : QLineEdit(parent), _icon(icon) {
  setPlaceholderText(hint);
  setAccessibleName(hint);
  setFrame(false);
  setFixedHeight(kHeight);
  // Input in the mono face; the hint of an empty field in the body face, so
  // hints that mix scripts read evenly.
  const QFont mono = ZrText::mono(13).font();
  const QFont sans = ZrText::sans({.size = 13}).font();
  // The text is still empty here and textChanged has not fired, so the hint's face has to be set
  // by hand.
  setFont(sans);
  connect(this, &QLineEdit::textChanged, this,
          [this, mono, sans](const QString& text) { setFont(text.isEmpty() ? sans : mono); });
  // The icon is painted from x = 14 to 32, so a left margin of 40 keeps the text clear of it.
  setTextMargins(40, 0, 12, 0);
  // The background must stay transparent: paintEvent draws box, border and icon first, and the
  // base class then draws the text over them. The rule's brace stays open until the optional
  // password line has been added.
  QString sheet = QStringLiteral(
      "QLineEdit { background: transparent; border: none; color: %1;"
      " selection-background-color: %2; selection-color: %3;")
      .arg(cssColor(ZrColors::text), cssColor(ZrColors::accent), cssColor(ZrColors::white));
  if (obscure) {
    // No completion or prediction of any kind, and nothing of it reaches
    // assistive technology.
    zrMakeSecretField(this);
    sheet += QStringLiteral(" lineedit-password-character: 8226;");
  }
  sheet += QStringLiteral(" }");
  setStyleSheet(sheet);
  QPalette pal = palette();
  pal.setColor(QPalette::PlaceholderText, argb(ZrColors::textSecondary));
  setPalette(pal);
}

QColor AuthField::borderColor() const {
  return hasFocus() ? argb(ZrColors::accent) : withOpacity(ZrColors::outlineVariant, 0.6);
}

qreal AuthField::borderWidth() const { return hasFocus() ? 1.5 : 1.0; }

// Border colour and width depend on focus, so the whole box is repainted, not just the cursor area
// the base class looks after.
void AuthField::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  update();
}

void AuthField::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  update();
}

// The inner block ends this painter before QLineEdit::paintEvent opens its own, since a widget can
// have only one active painter at a time.
void AuthField::paintEvent(QPaintEvent* e) {
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal bw = borderWidth();
    // A pen is centred on its path, so half its width is taken off each side: 0.75 px for the
    // focused border of 1.5.
    const QRectF r = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    p.setPen(QPen(borderColor(), bw));
    p.setBrush(argb(ZrColors::surfaceLowest));
    p.drawRoundedRect(r, 10, 10);
    paintLineIcon(p, _icon, QRectF(14, (height() - 18) / 2.0, 18, 18),
                  argb(ZrColors::textSecondary));
  }
  QLineEdit::paintEvent(e);
}

// ---------------------------------------------------------------------------

CodeButton::CodeButton(QWidget* parent) : QPushButton(parent) {
  setFixedHeight(48);
  setCursor(Qt::PointingHandCursor);
  setFont(ZrText::mono(12, {.weight = 600}).font());
  setState(0, false);
}

// A countdown of 42 shows "42s" and disables the button; at 0 the send label returns, and the
// button is enabled unless a request is still running. The caller does the counting and calls this
// for each step.
void CodeButton::setState(int countdown, bool busy) {
  setText(countdown > 0 ? QStringLiteral("%1s").arg(countdown)
                        : zr::tr(QStringLiteral("login_send_code")));
  setAccessibleName(text());
  setEnabled(countdown == 0 && !busy);
  updateGeometry();
  update();
}

QColor CodeButton::borderColor() const {
  return isEnabled() ? argb(ZrColors::accent) : argb(ZrColors::outlineVariant);
}

QColor CodeButton::labelColor() const {
  return isEnabled() ? argb(ZrColors::accentLight) : argb(ZrColors::textSecondary);
}

// Measures both the send label and a sample countdown, whichever is showing, so the button keeps
// its width when the text changes. The extra 32 px leave 16 on each side.
QSize CodeButton::sizeHint() const {
  const QFontMetrics fm(font());
  const int w = qMax(fm.horizontalAdvance(zr::tr(QStringLiteral("login_send_code"))),
                     fm.horizontalAdvance(QStringLiteral("60s")));
  return {w + 32, 48};
}

void CodeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(borderColor(), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.setPen(labelColor());
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------

namespace {
// Wraps a line icon in a fixed-size widget so that it can take a place in a layout.
class IconView : public QWidget {
 public:
  IconView(LineIcon icon, QColor color, int size, QWidget* parent)
      : QWidget(parent), _icon(icon), _color(std::move(color)) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintLineIcon(p, _icon, QRectF(rect()), _color);
  }

 private:
  LineIcon _icon;
  QColor _color;
};
}  // namespace

ErrorBox::ErrorBox(QWidget* parent) : QFrame(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  _icon = new IconView(LineIcon::Error, argb(ZrColors::down), 16, this);
  _label = new ZrLabel({}, ZrText::sans({.color = argb(ZrColors::down), .size = 12}), this);
  _label->setWordWrap(true);
  row->addWidget(_icon, 0, Qt::AlignTop);
  row->addWidget(_label, 1);
  hide();
}

void ErrorBox::setMessage(const QString& text) {
  // Compared before the label changes. The same error set twice in a row is announced once; after
  // being cleared it is announced again, because a hidden box reads as empty.
  const bool changed = message() != text;
  setPlainText(_label, text);
  setAccessibleName(text);
  setVisible(!text.isEmpty());
  if (changed) zrAnnounce(this, text);
}

// isHidden() looks at the box's own flag, not at its parents, so a message set on a page that is
// not on screen yet is still returned.
QString ErrorBox::message() const { return isHidden() ? QString() : _label->text(); }

void ErrorBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(ZrColors::down, 0.3), 1));
  p.setBrush(withOpacity(ZrColors::down, 0.1));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---------------------------------------------------------------------------

FormButton::FormButton(const QString& label, Kind kind, QWidget* parent)
    : QPushButton(label, parent), _kind(kind) {
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(48);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont f = ZrText::sans({.size = 14, .weight = 700}).font();
  if (kind == Kind::Submit) f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  setFont(f);
  const bool submit = kind == Kind::Submit;
  // The ring is a child without a layout; resizeEvent keeps it in the middle.
  _ring = new BusyRing(submit ? 18 : 20,
                       submit ? QColor(Qt::white) : argb(ZrColors::accentLight), this);
  _ring->hide();
}

// Only a Submit button is disabled while busy. A Save button still emits clicked, so its owner has
// to ignore clicks itself, as AntiPhishingPage::_submit does.
void FormButton::setBusy(bool busy) {
  _busy = busy;
  if (_kind == Kind::Submit) setEnabled(!busy);
  _ring->setVisible(busy);
  update();
}

QColor FormButton::fillColor() const {
  if (_kind == Kind::Submit) return _busy ? withOpacity(ZrColors::accent, 0.5) : argb(ZrColors::accent);
  return _busy ? argb(ZrColors::surfaceHigh) : argb(ZrColors::accent);
}

void FormButton::resizeEvent(QResizeEvent* e) {
  QPushButton::resizeEvent(e);
  // In a button 560 px wide and 48 high, an 18 px ring goes to (271, 15).
  _ring->move((width() - _ring->width()) / 2, (height() - _ring->height()) / 2);
}

void FormButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fillColor());
  p.drawRoundedRect(QRectF(rect()), 12, 12);
  // The label is left out while busy, since the ring, a child painted after its parent, takes its
  // place.
  if (_busy) return;
  p.setPen(_kind == Kind::Submit ? QColor(Qt::white) : argb(ZrColors::textBright));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------

TitleBar::TitleBar(QWidget* screen, const QString& title, QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  _back = new QPushButton(this);
  zrSetAccessibleNameKey(_back, QStringLiteral("a11y_back"));
  // The screen is named by its title: what is announced when it opens.
  if (screen && !title.isEmpty() && screen->accessibleName().isEmpty()) screen->setAccessibleName(title);
  _back->setIcon(lineIcon(LineIcon::Back, argb(ZrColors::text), 22));
  _back->setIconSize(QSize(22, 22));
  _back->setFixedSize(44, 44);
  _back->setFlat(true);
  _back->setCursor(Qt::PointingHandCursor);
  _back->setStyleSheet(QStringLiteral(
      "QPushButton { border: none; border-radius: 22px; background: transparent; }"
      "QPushButton:hover { background: rgba(255,255,255,20); }"));
  // The bar does not own the screen; once the screen is gone, a click does nothing.
  QPointer<QWidget> target = screen;
  connect(_back, &QPushButton::clicked, this, [target] {
    if (target) closeScreen(target);
  });
  _title = new ZrLabel(title, ZrText::display(17, {.weight = 700}), this);
  _title->setAlignment(Qt::AlignCenter);
  _title->setVisible(!title.isEmpty());
}

void TitleBar::resizeEvent(QResizeEvent*) {
  _back->move(8, (height() - _back->height()) / 2);
  // The back button spans x = 8 to 52. Keeping 64 px free on both sides clears it and still
  // centres the title on the whole bar: at a width of 400 the title gets 272.
  _title->setGeometry(64, 0, width() - 128, height());
}

namespace {
class LogoView : public QWidget {
 public:
  explicit LogoView(QWidget* parent) : QWidget(parent), _logo(QStringLiteral(":/assets/logo_v2.png")) {
    setFixedSize(96, 84);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 56 px square leaves 20 px at the sides and 14 above and below, room for the glow around
    // it.
    const QRectF box((width() - 56) / 2.0, (height() - 56) / 2.0, 56, 56);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    // The glow lies outside the shape, so it has to be painted before the clip is set.
    paintGlow(p, shape, withOpacity(ZrColors::accent, 0.45), 24);
    p.setClipPath(shape);
    // An image that could not be loaded is null; the rounded square is then filled with the accent
    // colour.
    if (_logo.isNull())
      p.fillPath(shape, argb(ZrColors::accent));
    else
      p.drawImage(box, _logo);
  }

 private:
  QImage _logo;
};
}  // namespace

QWidget* makeLogo(QWidget* parent) { return new LogoView(parent); }

// Without a navigator the call does nothing and the screen stays.
void closeScreen(QWidget* screen, const QVariant& result) {
  if (Navigator* nav = Navigator::instance()) nav->pop(screen, result);
}

void showSnackBar(QWidget* screen, const QString& text) {
  NoticeOptions options;
  options.durationMs = 4000;
  showNotice(screen, text, std::move(options));
}

// Builds page, scroll area, content and column, and returns the column without a layout for the
// caller to fill. The scroll area is added to the page's layout if there is one; without one it is
// merely a child of the page, and nothing sizes it.
QWidget* centredColumn(QWidget* page, int maxWidth, QRgb background) {
  auto* scroll = new QScrollArea(page);
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
      "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
      .arg(cssColor(ZrColors::surfaceHighest)));
  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  QPalette pal = content->palette();
  pal.setColor(QPalette::Window, argb(background));
  content->setPalette(pal);
  // The viewport gets the same colour as the content, so no other shade shows around it.
  scroll->viewport()->setPalette(pal);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(24, 24, 24, 32);
  auto* column = new QWidget(content);
  column->setMaximumWidth(maxWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addStretch(1);
  // The factor of 1000 against 1 gives the column nearly all the width until it reaches maxWidth;
  // what is left is shared by the two side stretches. With content 1000 px wide and a limit of
  // 560, the margins leave 952, so 196 px go to each side.
  row->addWidget(column, 1000);
  row->addStretch(1);
  // The scroll area takes ownership of the content here; it had no parent until now.
  scroll->setWidget(content);
  if (page->layout()) page->layout()->addWidget(scroll);
  return column;
}

}  // namespace zr

#include "services/net/api.h"
#include "services/account/auth_store.h"

namespace zr {

// The strings are taken by value because the coroutine outlives the call: references could dangle
// after the first wait. Failures come back as text in the result and are not shown here, so the
// caller has to display them.
QCoro::Task<EmailCodeResult> requestEmailCode(QPointer<QWidget> screen,
                                              QPointer<QLineEdit> codeField, QString email,
                                              QString purpose) {
  EmailCodeResult result;
  try {
    const std::optional<QString> debugCode =
        co_await AuthStore::instance().sendEmailCode(email, purpose);
    // Set before the screen is checked, so the caller learns that the code went out even when the
    // page has closed meanwhile.
    result.sent = true;
    if (!screen) co_return result;
    // When the call returns the code itself, it is put straight into the field, and the notice
    // says so. If no code came back or the field is gone, the notice only says that one was sent.
    if (debugCode && codeField) {
      codeField->setText(*debugCode);
      showSnackBar(screen, zr::tr(QStringLiteral("login_dev_code_filled")));
    } else {
      showSnackBar(screen, zr::tr(QStringLiteral("login_code_sent")));
    }
  } catch (const ApiException& e) {
    result.error = e.message;
  } catch (...) {
    result.error = zr::tr(QStringLiteral("login_err_network"));
  }
  co_return result;
}

}  // namespace zr
