/*
 * Builds the shareable invite poster as a tree of widgets, shows it in a dialog and hands it on as
 * a PNG. One widget class works in two modes: the natural one lays out the content at a fixed
 * width, while the preview one owns a hidden natural poster and paints a scaled image of it.
 * Sharing takes another path: it has a fresh natural poster rendered to PNG bytes, then passes
 * these to the platform's share call. The dialog joins the two, with the preview on screen and a
 * button that starts the share. The tinted background, the logo and the last few QR images are
 * kept in function-level statics, so all posters share them.
 */
#include "pages/finance/invite_poster.h"

#include "core/settings.h"
#include "core/tr.h"
#include "core/url_encode.h"
#include "ui/zr_card.h"
#include "ui/zr_spinner.h"
#include "platform/share_files.h"
#include "pages/finance/referral_ui.h"
#include "ui/qr_image.h"
#include "ui/save_png.h"
#include "ui/share_poster.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <QEasingCurve>

namespace zr {

namespace {

// The poster is one figure with a palette of its own.
constexpr QRgb kPosterGround = 0xFF070D1C;  // one-off: the poster's ground
constexpr QRgb kPosterRule = 0xFF34415E;  // one-off: the poster's rules and outlines
constexpr QRgb kInk = ZrColors::textBright;
constexpr QRgb kTint = 0xFF315DFF;  // one-off: tint over the poster picture
constexpr QRgb kPillFill = 0xFF1A2742;     // one-off: the poster's invite pill
constexpr QRgb kStripFill = 0xFF0D1528;    // one-off: the poster's feature strip
constexpr QRgb kCodeFill = 0xFF121D34;     // one-off: the poster's invite-code box
constexpr qreal kRadius = 16;
// With the numbers below, the code itself is drawn 172 - 2 * 10 = 152 wide, and the white card
// around it measures 172 + 2 * 13 = 198.
constexpr int kQrSize = 172;       // including the quiet margin
constexpr int kQrMargin = 10;
constexpr int kQrCardInset = 13;
constexpr int kBadge = 38;

// The background picture tinted once; every poster draws the same pixels.
const QImage& tintedBackground() {
  // The per-pixel blend runs on the first call only. A picture that fails to load stays null for
  // the rest of the process, and paintNatural() then leaves the plain ground and the gradient.
  static const QImage image = [] {
    const QImage picture(QStringLiteral(":/assets/invite_poster_bg.jpg"));
    return picture.isNull() ? QImage() : _InvitePosterView::colorBlend(picture, argb(kTint), 0.24);
  }();
  return image;
}

const QImage& logo() {
  static const QImage image(QStringLiteral(":/assets/logo_v2.png"));
  return image;
}

// The QR code of the link, modules in the poster's ink on white, without a
// quiet zone (the card adds its own margin); level H, so that the logo badge
// over its centre still leaves it readable.
QImage qrModules(const QString& link, int pixels) {
  // The pixel size is part of the key because the same link is asked for at different sizes when
  // the device pixel ratio differs.
  struct Entry {
    QString link;
    int pixels;
    QImage image;
  };
  // Holds at most four entries, newest first. A hit does not move its entry, so the one built
  // longest ago is dropped, even if it is in use. There is no lock: call this from the GUI thread,
  // where widgets paint.
  static QList<Entry> cache;
  for (const Entry& e : std::as_const(cache))
    if (e.pixels == pixels && e.link == link) return e.image;
  QImage image = qrCodeImage(link, pixels, QrErrorCorrection::high, 0);
  if (!image.isNull()) {
    // The loop below reads each scan line as an array of QRgb, which needs a 32-bit format.
    image = image.convertToFormat(QImage::Format_RGB32);
    // Pixels with a grey value under 128 become ink and the rest keep their colour, so only the
    // dark modules are recoloured.
    const QRgb ink = kPosterGround;
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (qGray(line[x]) < 128) line[x] = ink;
    }
  }
  // A null result is stored as well, so a link that could not be encoded is not tried again on
  // every repaint while its entry lasts.
  cache.prepend(Entry{link, pixels, image});
  if (cache.size() > 4) cache.removeLast();
  return image;
}

// Stretches the image to the box without keeping its proportions, so callers pass a box of the
// image's own shape. The clip is intersected with the one already set, and save/restore keeps both
// the clip and the smoothing hint from leaking into the caller's painting.
void drawRoundedImage(QPainter& p, const QImage& image, const QRectF& box, qreal radius) {
  if (image.isNull()) return;
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  p.setClipPath(clip, Qt::IntersectClip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(box, image);
  p.restore();
}

// The label is returned without a parent; it gets one, and with it an owner, when the caller adds
// it to a layout that sits on a widget.
ZrLabel* posterLabel(const QString& text, const ZrTextStyle& style, const char* name = nullptr) {
  auto* l = new ZrLabel(text, style);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

ZrTextStyle posterCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

// The 34-pixel logo with corners rounded at 7.
class LogoMark : public QWidget {
 public:
  explicit LogoMark(int size, qreal radius) : _radius(radius) { setFixedSize(size, size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawRoundedImage(p, logo(), QRectF(rect()), _radius);
  }

 private:
  qreal _radius;
};

// The "INVITE" pill of the header.
class InvitePill : public QWidget {
 public:
  InvitePill() {
    _font = ZrText::mono(12, {.letterSpacing = 0.8, .weight = 600}).font();
    const QFontMetrics fm(_font);
    // The width is left padding 8, dot 5, gap 5, the text, and right padding 8. paintEvent()
    // relies on the same sums: the dot starts at 8 and the text at 8 + 5 + 5 = 18, so change them
    // together.
    setFixedSize(8 + 5 + 5 + fm.horizontalAdvance(text()) + 8, fm.height() + 10);
    setAccessibleName(text());
  }
  static QString text() { return QStringLiteral("INVITE"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(kPosterRule, 0.65), 1));
    p.setBrush(withOpacity(kPillFill, 0.8));
    // A pen one unit wide straddles its path. Moving the outline in by half a unit keeps the whole
    // stroke inside the widget, where it would otherwise be cut in half at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(ZrColors::accentLight));
    p.drawEllipse(QRectF(8, height() / 2.0 - 2.5, 5, 5));
    p.setFont(_font);
    p.setPen(argb(ZrColors::accentLight));
    p.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  QFont _font;
};

// The feature strip: three cells with thin dividers between them.
class FeatureStrip : public QWidget {
 public:
  FeatureStrip() {
    setObjectName(QStringLiteral("posterFeatures"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 11, 0, 11);
    row->setSpacing(0);
    // Each pair is an icon name and the translation key of its caption.
    const char* cells[3][2] = {{"line_chart", "inv_poster_feature_market"},
                               {"radar", "inv_poster_feature_whale"},
                               {"voice", "inv_poster_feature_voice"}};
    for (int n = 0; n < 3; ++n) {
      if (n > 0) {
        auto* divider = new ZrFilledBox(withOpacity(kPosterRule, 0.45), QColor(), 0);
        divider->setFixedSize(1, 30);
        row->addWidget(divider, 0, Qt::AlignVCenter);
      }
      auto* cell = new QWidget;
      auto* v = new QVBoxLayout(cell);
      v->setContentsMargins(4, 0, 4, 0);
      v->setSpacing(5);
      v->addWidget(new ReferralIcon(QString::fromLatin1(cells[n][0]), 17, argb(ZrColors::accentLight)), 0, Qt::AlignHCenter);
      auto* text = new ElidingLabel(t(cells[n][1]));
      text->setObjectName(QStringLiteral("posterFeature"));
      v->addWidget(text);
      // The equal stretch, together with the zero width hint of ElidingLabel, gives the three
      // cells the same share of the strip however long their captions are.
      row->addWidget(cell, 1);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(kPosterRule, 0.45), 1));
    p.setBrush(withOpacity(kStripFill, 0.82));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  // One line, centred, cut with an ellipsis.
  class ElidingLabel : public ZrLabel {
   public:
    explicit ElidingLabel(const QString& text) : ZrLabel(text, posterCaption()) {
      setAlignment(Qt::AlignCenter);
    }
    // Both hints report a width of 0, so a long translation cannot push the strip wider than the
    // poster; only the height of the text counts in the layout.
    QSize minimumSizeHint() const override { return {0, ZrLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, ZrLabel::sizeHint().height()}; }

   protected:
    // The text is shortened at paint time from the current width, so it follows each resize while
    // text() still returns the whole caption.
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setFont(font());
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
  };
};

// The QR card: a white box around the code of the link, the logo badge over
// its centre. Its shadow is drawn by the poster below it.
class QrCard : public QWidget {
 public:
  // The size is fixed, so the layout cannot stretch the square; the link also serves as the
  // accessible name.
  explicit QrCard(QString link) : _link(std::move(link)) {
    setObjectName(QStringLiteral("posterQrCard"));
    setFixedSize(kQrSize + 2 * kQrCardInset, kQrSize + 2 * kQrCardInset);
    setAccessibleName(_link);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    const QRectF code(kQrCardInset + kQrMargin, kQrCardInset + kQrMargin, kQrSize - 2 * kQrMargin,
                      kQrSize - 2 * kQrMargin);
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The code is requested in device pixels: 152 wide at ratio 1, 304 at ratio 2. Drawn back into
    // the 152-wide box, its modules then need no enlarging on a dense screen.
    const QImage modules = qrModules(_link, int(std::lround(code.width() * ratio)));
    if (!modules.isNull()) {
      p.save();
      // Smoothing would blur the edges between modules into grey, which makes the code harder to
      // scan.
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(code, modules);
      p.restore();
    }
    // The badge: white, border 3 and padding 5 around the logo, radius 8.
    const QRectF badge(code.center().x() - kBadge / 2.0, code.center().y() - kBadge / 2.0, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(badge, 8, 8);
    // An inset of 8 on each side leaves 38 - 16 = 22 for the logo. The badge spans a quarter of
    // the code's 152, so about a sixteenth of its area is hidden, which the error correction has
    // to make up for.
    drawRoundedImage(p, logo(), badge.adjusted(8, 8, -8, -8), 4);
  }

 private:
  QString _link;
};

// The invite code in its framed box.
class CodeBox : public QWidget {
 public:
  explicit CodeBox(const QString& code) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(22, 10, 22, 10);
    h->addWidget(posterLabel(code, ZrText::mono(27, {.color = argb(ZrColors::accentLight), .letterSpacing = 3, .weight = 700}),
                       "posterCode"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(ZrColors::accentLight, 0.35), 1));
    p.setBrush(withOpacity(kCodeFill, 0.9));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

// The glow at the top: a radial fade of the poster's blue.
class Glow : public QWidget {
 public:
  // It overlaps other parts of the poster, so it must not take mouse events.
  Glow() { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF box(rect());
    // The gradient is built as a circle in the shorter side of the box and then stretched. For a
    // box of 280 by 220 the radius is 110 and the horizontal scale 280 / 220, which gives an
    // ellipse with half axes 140 and 110 that fades out exactly at the edges.
    QRadialGradient g(box.center(), 0.5 * std::min(box.width(), box.height()));
    g.setColorAt(0, withOpacity(ZrColors::accentLight, 0.12));
    g.setColorAt(1, withOpacity(ZrColors::accentLight, 0));
    // The radius follows the box's longer side stretched along it, as an
    // ellipse of the box's proportions.
    p.translate(box.center());
    const qreal side = std::min(box.width(), box.height());
    p.scale(box.width() / side, box.height() / side);
    p.translate(-box.center());
    p.fillRect(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), g);
  }
};

}  // namespace

// An empty code gives an empty link rather than a link without a code; InvitePoster::share() and
// previewAndShare() both do nothing for an empty link. The origin is joined directly to the slash,
// so it should not end in one.
QString inviteWebLink(const QString& code) {
  if (code.isEmpty()) return {};
  return Settings::inviteWebOrigin() + QStringLiteral("/?invite=") + enc(code);
}

QString inviteAppLink(const QString& code) {
  if (code.isEmpty()) return {};
  return QStringLiteral("zerano://invite?invite=") + enc(code);
}

// The code is cleaned on its own first, then the whole name is checked once more with its prefix
// and extension.
QString invitePosterFileName(const QString& code) {
  return safeFileName(QStringLiteral("zerano-invite-") + fileNamePart(code) + QStringLiteral(".png"));
}

// ---------------------------------------------------------------- grid

void _GridPainter::paint(QPainter& p, const QSizeF& size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(kPosterRule, 0.12), 0.6));
  // Lines start at 0 and stop before the far edge, so the right and bottom edges get none of their
  // own when the size is a multiple of kStep.
  for (qreal x = 0; x < size.width(); x += kStep) p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
  for (qreal y = 0; y < size.height(); y += kStep) p.drawLine(QPointF(0, y), QPointF(size.width(), y));
  p.restore();
}

_TechnicalGrid::_TechnicalGrid(qreal radius, QWidget* parent) : QWidget(parent), _radius(radius) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void _TechnicalGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Without this clip the grid lines would show in the corners that the poster's rounded shape
  // leaves transparent.
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), _radius, _radius);
  p.setClipPath(clip);
  _GridPainter().paint(p, QSizeF(size()));
}

// ---------------------------------------------------------------- poster

_InvitePosterView::_InvitePosterView(QString code, QString link, bool preview, QWidget* parent)
    : QWidget(parent), _code(std::move(code)), _link(std::move(link)), _preview(preview) {
  setObjectName(QStringLiteral("invitePoster"));
  setAccessibleName(t("inv_poster_title"));
  // In preview mode this widget builds no content of its own. The inner poster is created with
  // preview off, which ends the recursion; it has no parent and is owned by _natural alone.
  if (_preview) {
    _natural = std::make_unique<_InvitePosterView>(_code, _link, false);
    _natural->setAttribute(Qt::WA_DontShowOnScreen);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return;
  }
  buildContent();
}

_InvitePosterView::~_InvitePosterView() = default;

// Siblings created later lie on top, so the order here is the stacking order: grid, glow, then
// content. The width is fixed first, and the height is derived from the finished layout at the
// end, so anything added to the poster must go in before that measurement.
void _InvitePosterView::buildContent() {
  setFixedWidth(InvitePoster::kWidth);
  _grid = new _TechnicalGrid(kRadius, this);
  _glow = new Glow;
  _glow->setParent(this);
  _content = new QWidget(this);
  auto* v = new QVBoxLayout(_content);
  v->setContentsMargins(20, 20, 20, 18);
  v->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(0);
  header->addWidget(new LogoMark(34, 7));
  header->addSpacing(10);
  auto* brand = new QVBoxLayout;
  brand->setSpacing(3);
  brand->addWidget(posterLabel(QStringLiteral("Tidewell"), ZrText::display(17, {.color = argb(kInk), .weight = 700})));
  brand->addWidget(posterLabel(QStringLiteral("MARKET INTELLIGENCE"),
                         ZrText::mono(12, {.color = withOpacity(ZrColors::textSecondary, 0.7), .letterSpacing = 1.0})));
  // The stretch goes to the brand column, which pushes the pill to the right edge.
  header->addLayout(brand, 1);
  header->addWidget(new InvitePill, 0, Qt::AlignVCenter);
  v->addLayout(header);

  v->addSpacing(22);
  auto* title = posterLabel(t("inv_poster_title"),
                      ZrText::display(25, {.color = argb(kInk), .letterSpacing = -0.4, .weight = 700}), "posterTitle");
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  v->addWidget(title);
  v->addSpacing(8);
  auto* subtitle = posterLabel(t("inv_poster_subtitle"),
                         ZrText::sans({.color = argb(ZrColors::textSecondary), .height = 1.55, .size = 12}),
                         "posterSubtitle");
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setWordWrap(true);
  v->addWidget(subtitle);
  v->addSpacing(18);
  v->addWidget(new FeatureStrip);
  v->addSpacing(20);
  _qrCard = new QrCard(_link);
  v->addWidget(_qrCard, 0, Qt::AlignHCenter);
  v->addSpacing(17);
  auto* codeLabel = posterLabel(t("inv_poster_code_label"),
                          ZrText::sans({.color = argb(ZrColors::textSecondary), .letterSpacing = 1.2, .size = 12}));
  codeLabel->setAlignment(Qt::AlignCenter);
  v->addWidget(codeLabel);
  v->addSpacing(8);
  v->addWidget(new CodeBox(_code), 0, Qt::AlignHCenter);
  v->addSpacing(15);
  auto* hint = new QHBoxLayout;
  hint->setSpacing(6);
  hint->addStretch(1);
  hint->addWidget(new ReferralIcon(QStringLiteral("qr_scan"), 16, argb(ZrColors::accentLight)), 0, Qt::AlignVCenter);
  auto* hintText = posterLabel(t("inv_poster_scan_hint"), posterCaption(), "posterScanHint");
  hintText->setAlignment(Qt::AlignCenter);
  hintText->setWordWrap(true);
  hint->addWidget(hintText, 0);
  hint->addStretch(1);
  v->addLayout(hint);
  v->addSpacing(18);

  // Polishing first lets styles settle the fonts before anything is measured.
  ensurePolished();
  v->activate();
  // Wrapped labels get taller as the width shrinks, so the height has to be asked for at the
  // poster's real width; the plain size hint could count too few lines.
  const int height = v->hasHeightForWidth() ? v->totalHeightForWidth(InvitePoster::kWidth)
                                            : v->totalSizeHint().height();
  resize(InvitePoster::kWidth, height);
  setFixedHeight(height);
  // Called directly because Qt holds back the resize event of a hidden widget until it is shown,
  // and the poster may be painted without ever being shown.
  placeLayers();
}

void _InvitePosterView::placeLayers() {
  if (_grid) _grid->setGeometry(rect());
  // The glow starts 90 above the poster and is 220 high, so its centre lies at y = 20 and the
  // parent cuts off the top. The max keeps the width from going negative on a poster narrower than
  // 80.
  if (_glow) _glow->setGeometry(40, -90, std::max(0, width() - 80), 220);
  if (_content) {
    _content->setGeometry(rect());
    // Placed now, also while the poster is not shown (off screen, or inside
    // a preview), so the card's place is known before the first paint.
    if (QLayout* layout = _content->layout()) {
      layout->activate();
      layout->setGeometry(_content->rect());
    }
  }
}

// The result is in the coordinates of the natural poster in both modes, so in a preview it still
// has to be scaled and moved by previewRect() to match the screen. It is empty when there is no
// card.
QRect _InvitePosterView::qrCardRect() const {
  const _InvitePosterView* poster = _preview ? _natural.get() : this;
  if (!poster || !poster->_qrCard) return {};
  return QRect(poster->_qrCard->mapTo(poster, QPoint(0, 0)), poster->_qrCard->size());
}

// The poster is fitted whole, centred across and aligned to the top. A natural size of 400 by 700
// in a widget of 300 by 350 gets the scale min(0.75, 0.5) = 0.5, so it is shown 200 by 350 at x =
// 50. A widget or poster without area gives an empty rectangle.
QRect _InvitePosterView::previewRect() const {
  if (!_preview || !_natural) return rect();
  const QSizeF natural(_natural->size());
  if (natural.isEmpty() || width() <= 0 || height() <= 0) return {};
  const qreal scale = std::min(width() / natural.width(), height() / natural.height());
  const QSizeF shown = natural * scale;
  return QRect(qRound((width() - shown.width()) / 2), 0, qRound(shown.width()), qRound(shown.height()));
}

void _InvitePosterView::resizeEvent(QResizeEvent*) {
  if (_preview) {
    // Only the image is dropped here; the next paint renders it again at the new size.
    _previewCache = QImage();
    return;
  }
  placeLayers();
}

void _InvitePosterView::mousePressEvent(QMouseEvent* e) {
  // The poster is solid: a tap on it never reaches what lies below.
  if (!_preview || previewRect().contains(e->position().toPoint())) {
    e->accept();
    return;
  }
  // The default handler ignores the press, so it travels up to the parents. In the share dialog a
  // press beside the poster thus counts as one on the barrier.
  QWidget::mousePressEvent(e);
}

void _InvitePosterView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (_preview)
    paintPreview(p);
  else
    paintNatural(p);
}

// A widget paints before its children, so all that is drawn here lies beneath the grid, the glow
// and the content.
void _InvitePosterView::paintNatural(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  p.save();
  p.setClipPath(shape);
  p.fillRect(box, argb(kPosterGround));
  // 1. The picture, cover fit and centred.
  const QImage& picture = tintedBackground();
  if (!picture.isNull()) {
    // Taking the larger ratio covers the box and lets the rest stick out. A picture of 800 by 1000
    // in a box of 400 by 700 gets the scale max(0.5, 0.7) = 0.7, so it is drawn 560 by 700 from x
    // = -80, and the clip cuts 80 off each side.
    const qreal scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF drawn(picture.width() * scale, picture.height() * scale);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn),
                picture);
  }
  // 2. The darkening gradient.
  QLinearGradient fade(QPointF(0, 0), QPointF(0, box.height()));
  fade.setColorAt(0, withOpacity(kPosterGround, 0.12));
  fade.setColorAt(0.48, withOpacity(kPosterGround, 0.48));
  fade.setColorAt(1, withOpacity(kPosterGround, 0.82));
  p.fillRect(box, fade);
  // This ends the rounded clip; the shadow and the border below are drawn without it.
  p.restore();
  // 3 and 4 are the grid and the glow layers; the QR card's shadow belongs
  // to the content and is drawn here, below the card.
  const QRect card = qrCardRect();
  if (!card.isEmpty()) {
    p.save();
    p.setPen(Qt::NoPen);
    const QRectF shadow = QRectF(card).translated(0, 10);
    constexpr int kSteps = 12;
    // The soft edge comes from twelve translucent rounded boxes laid over each other, from a
    // spread of 12 down to 1. The alpha of each is int(0.35 * 255 / 12 * 1.4) = 10 of 255, about 4
    // percent. Only one box reaches the outer rim, while under the card all twelve add up to about
    // 38 percent.
    for (int n = kSteps; n >= 1; --n) {
      const qreal spread = 12.0 * n / kSteps;
      p.setBrush(argb(ZrColors::veil, int(0.35 * 255 / kSteps * 1.4)));
      p.drawRoundedRect(shadow.adjusted(-spread, -spread, spread, spread), 12 + spread, 12 + spread);
    }
    p.restore();
  }
  // The border, over everything the poster paints itself.
  p.setPen(QPen(withOpacity(kPosterRule, 0.7), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void _InvitePosterView::paintPreview(QPainter& p) {
  const QRect target = previewRect();
  if (target.isEmpty() || !_natural) return;
  const qreal ratio = devicePixelRatioF();
  // The cache is compared in device pixels, so moving to a screen with another pixel ratio also
  // renders it anew, even though the widget's size stays the same.
  const QSize pixels = target.size() * ratio;
  if (_previewCache.size() != pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The natural poster is drawn through a scaled painter instead of being shrunk as a finished
    // image, so text and shapes are rasterised at the resolution they are shown in. With the ratio
    // set on the image, this scale is in logical units: 200 shown of 400 gives 0.5.
    const qreal scale = qreal(target.width()) / _natural->width();
    painter.scale(scale, scale);
    // DrawChildren alone leaves out the window background, so the corners outside the rounded
    // shape stay transparent.
    _natural->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    _previewCache = image;
  }
  p.drawImage(target.topLeft(), _previewCache);
}

// Gives each pixel the hue and saturation of the tint at the pixel's own luminance, then mixes
// that into the original by opacity. The picture passed in is not changed, and alpha is kept.
QImage _InvitePosterView::colorBlend(const QImage& picture, const QColor& tint, qreal opacity) {
  // Channels in this format are not premultiplied by alpha, so they can be used directly in the
  // sums below.
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  const auto lum = [](double r, double g, double b) { return 0.3 * r + 0.59 * g + 0.11 * b; };
  const double tr = tint.redF(), tg = tint.greenF(), tb = tint.blueF();
  const double tintLum = lum(tr, tg, tb);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const double r = qRed(line[x]) / 255.0, g = qGreen(line[x]) / 255.0, b = qBlue(line[x]) / 255.0;
      // The tint moved to the picture's luminance, then brought back into
      // range around that luminance.
      const double l = lum(r, g, b);
      // The weights in lum add up to 1, so adding d to all three channels gives exactly the
      // luminance l. For a grey of 0.5 and the poster's tint, d is about 0.117 and the shifted
      // colour is (0.309, 0.482, 1.117), with blue out of range.
      const double d = l - tintLum;
      double c[3] = {tr + d, tg + d, tb + d};
      const double cl = lum(c[0], c[1], c[2]);
      // Both limits are taken before the loop, because the loop overwrites the channels they come
      // from.
      const double lo = std::min({c[0], c[1], c[2]});
      const double hi = std::max({c[0], c[1], c[2]});
      // Pulling all channels towards cl by one factor keeps the luminance, which clamping them one
      // by one would not. In the example blue lands on 1 and the others on about 0.345 and 0.485;
      // mixed at 0.24 the pixel becomes roughly (118, 127, 158). Since cl lies between 0 and 1,
      // neither divisor can be zero when its branch is taken.
      for (double& v : c) {
        if (lo < 0) v = cl + (v - cl) * cl / (cl - lo);
        if (hi > 1) v = cl + (v - cl) * (1 - cl) / (hi - cl);
      }
      const auto mix = [opacity](double base, double blended) {
        return std::clamp(int(std::lround((base * (1 - opacity) + blended * opacity) * 255)), 0, 255);
      };
      line[x] = qRgba(mix(r, c[0]), mix(g, c[1]), mix(b, c[2]), qAlpha(line[x]));
    }
  }
  return out;
}

// ---------------------------------------------------------------- sharing

QWidget* InvitePoster::preview(const QString& code, const QString& link) {
  // Returned without a parent, so the caller has to place it in a widget tree or delete it. The
  // dialog relies on the concrete type made here when it casts the result.
  return new _InvitePosterView(code, link, true);
}

// The strings are taken by value because the coroutine outlives the call that started it. An empty
// or missing PNG ends the share quietly, while an exception travels on to whoever awaits the task.
QCoro::Task<void> InvitePoster::share(QWidget* context, QString code, QString link) {
  if (code.isEmpty() || link.isEmpty()) co_return;
  // The builder holds its own copies of the strings and makes a new natural poster on each call,
  // so the shared picture has the full poster size and not that of the preview.
  std::function<QWidget*()> build = [code, link] { return new _InvitePosterView(code, link, false); };
  const std::chrono::milliseconds delay(kShareDelayMs);
  QCoro::Task<std::optional<QByteArray>> render = renderPoster(context, build, delay);
  const std::optional<QByteArray> png = co_await std::move(render);
  if (!png || png->isEmpty()) co_return;
  const QByteArray bytes = *png;
  const QString name = invitePosterFileName(code);
  QCoro::Task<QString> handOver = sharePngFile(bytes, name);
  co_await std::move(handOver);
}

QCoro::Task<void> InvitePoster::previewAndShare(QWidget* context, QString code, QString link) {
  if (code.isEmpty() || link.isEmpty() || !context || !context->window()) co_return;
  // The dialog is a child of the window and deletes itself in dismiss(), so the pointer must not
  // be used after the await below.
  auto* dialog = new _InviteSharePreviewDialog(code, link, context->window());
  QCoro::Task<QVariant> closed = dialog->closed();
  co_await std::move(closed);
}

// ---------------------------------------------------------------- dialog

namespace {

// Keeps its one child in the largest box of the given width-to-height ratio
// that fits, centred.
class AspectSlot : public QWidget {
 public:
  AspectSlot(QWidget* child, double aspect) : _child(child), _aspect(aspect) {
    child->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The width is limited by the slot's width or by its height times the ratio, whichever is
    // smaller. With a ratio of 0.6, a slot of 300 by 400 gives the child 240 by 400 at x = 30.
    const double w = std::min<double>(width(), height() * _aspect);
    const double h = w / _aspect;
    _child->setGeometry(qRound((width() - w) / 2), qRound((height() - h) / 2), qRound(w), qRound(h));
  }

 private:
  QWidget* _child;
  double _aspect;
};

}  // namespace

_InviteSharePreviewDialog::_InviteSharePreviewDialog(QString code, QString link, QWidget* window)
    : QWidget(window), _code(std::move(code)), _link(std::move(link)) {
  setObjectName(QStringLiteral("invitePosterDialog"));
  setAccessibleName(t("inv_poster_preview_title"));
  setFocusPolicy(Qt::StrongFocus);
  _page = new QWidget(this);
  _page->setObjectName(QStringLiteral("invitePosterPage"));
  auto* v = new QVBoxLayout(_page);
  v->setContentsMargins(18, 8, 18, 12);
  v->setSpacing(0);
  auto* titleRow = new QHBoxLayout;
  auto* title = new ZrLabel(t("inv_poster_preview_title"), ZrText::display(18, {.weight = 700}));
  title->setObjectName(QStringLiteral("posterDialogTitle"));
  titleRow->addWidget(title, 1);
  auto* close = new QToolButton;
  close->setObjectName(QStringLiteral("posterCloseButton"));
  close->setToolTip(t("cancel"));
  close->setAccessibleName(t("cancel"));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setFixedSize(40, 40);
  close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  auto* cross = new ReferralIcon(QStringLiteral("close"), 22, argb(ZrColors::text), close);
  // An icon of 22 in a button of 40 is centred by an offset of (40 - 22) / 2 = 9.
  cross->move(9, 9);
  connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
  _closeButton = close;
  titleRow->addWidget(close);
  v->addLayout(titleRow);
  v->addSpacing(4);
  // The cast is not checked at run time; it holds as long as InvitePoster::preview() creates an
  // _InvitePosterView.
  _poster = static_cast<_InvitePosterView*>(InvitePoster::preview(_code, _link));
  v->addWidget(new AspectSlot(_poster, InvitePoster::kPreviewAspect), 1);
  v->addSpacing(12);

  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("posterShareButton"));
  button->setAccessibleName(t("inv_share_poster"));
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(48);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { background: %1; border: none; border-radius: 12px; }"
      "QPushButton:disabled { background: rgba(46, 92, 255, 0.65); }").arg(cssColor(ZrColors::accent)));
  auto* inside = new QHBoxLayout(button);
  inside->setContentsMargins(12, 0, 12, 0);
  inside->setSpacing(8);
  inside->addStretch(1);
  _shareIcon = new ReferralIcon(QStringLiteral("share"), 18, Qt::white);
  inside->addWidget(_shareIcon);
  _spinner = new ZrSpinner(18, Qt::white);
  // The spinner and the label lie on top of the button, so they let the mouse through for the
  // button to receive the click.
  _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  inside->addWidget(_spinner);
  _shareLabel = new ZrLabel(t("inv_share_poster"), ZrText::sans({.color = Qt::white, .size = 15, .weight = 700}));
  _shareLabel->setObjectName(QStringLiteral("posterShareLabel"));
  _shareLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  {
    // White on the dimmed accent too, while the button is off.
    QPalette palette = _shareLabel->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::white);
    _shareLabel->setPalette(palette);
  }
  inside->addWidget(_shareLabel);
  inside->addStretch(1);
  // The task object goes away when the lambda returns, but a QCoro coroutine runs on without it;
  // its end shows only in the state of the buttons.
  connect(button, &QPushButton::clicked, this, [this] { auto started = _share(); });
  _shareButton = button;
  v->addWidget(button);
  // Has to follow the creation of both buttons, the icon, the spinner and the label, since it uses
  // all of them. It also hides the spinner for the start.
  updateButtons();

  // The dialog is a plain child widget, so no layout resizes it; watching the window keeps it
  // covering the whole area.
  window->installEventFilter(this);
  place();
  // Hidden explicitly before show(), the page stays hidden when the dialog appears. Otherwise the
  // live widgets would stand at full strength over the fading snapshot.
  _page->hide();
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  // Taken after place(), so that the snapshot has the page's final size. The animation paints this
  // picture, and the controls cannot be clicked until the page itself is shown.
  _snapshot = _page->grab();
  _animation = new QVariantAnimation(this);
  _animation->setDuration(kTransitionMs);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  _animation->setStartValue(0.0);
  _animation->setEndValue(1.0);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _shown = value.toDouble();
    update();
  });
  // Swaps the picture for the live page. With the snapshot gone, paintEvent() draws only the
  // barrier from here on.
  connect(_animation, &QVariantAnimation::finished, this, [this] {
    _shown = 1;
    _snapshot = QPixmap();
    _page->show();
    update();
  });
  _animation->start();
}

// Also covers a dialog destroyed along with its window, without dismiss(), so that whoever waits
// on _done is released. After a dismiss() this is the second completion, which complete() has to
// bear.
_InviteSharePreviewDialog::~_InviteSharePreviewDialog() { _done.complete(); }

// Looks only at direct children of the window, where the constructor puts the dialogs. A dismissed
// dialog is still listed until its deferred deletion has run.
QList<_InviteSharePreviewDialog*> _InviteSharePreviewDialog::shownIn(QWidget* context) {
  QList<_InviteSharePreviewDialog*> out;
  QWidget* window = context ? context->window() : nullptr;
  if (!window) return out;
  for (QObject* child : window->children())
    if (auto* d = qobject_cast<_InviteSharePreviewDialog*>(child)) out << d;
  return out;
}

void _InviteSharePreviewDialog::place() {
  if (QWidget* window = parentWidget()) setGeometry(window->rect());
  _page->setGeometry(rect());
}

bool _InviteSharePreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed; the event goes on to the window as usual.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void _InviteSharePreviewDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argb(ZrColors::veil, qRound(255 * kBarrierOpacity * _shown)));
  if (_shown < 1 && !_snapshot.isNull()) {
    // Fading in while growing from 0.96 to 1.0 about the centre.
    const qreal scale = 0.96 + 0.04 * _shown;
    p.setOpacity(_shown);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(rect().center());
    p.scale(scale, scale);
    p.translate(-rect().center());
    p.drawPixmap(QPoint(0, 0), _snapshot);
  }
}

void _InviteSharePreviewDialog::mousePressEvent(QMouseEvent* e) {
  // Presses that no control took land on the barrier.
  _pressedOnBarrier = e->button() == Qt::LeftButton;
  e->accept();
}

void _InviteSharePreviewDialog::mouseReleaseEvent(QMouseEvent* e) {
  if (_pressedOnBarrier && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) dismiss();
  _pressedOnBarrier = false;
}

void _InviteSharePreviewDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Runs inside event handlers of the dialog and click handlers of its own button, so the object is
// deleted later from the event loop instead of under the running code.
void _InviteSharePreviewDialog::dismiss() {
  _done.complete();
  hide();
  deleteLater();
}

// Derives the look of all the controls from _sharing, so call it after each change of that flag.
// The icon and the spinner take turns in the same place.
void _InviteSharePreviewDialog::updateButtons() {
  _shareButton->setEnabled(!_sharing);
  _closeButton->setEnabled(!_sharing);
  _shareIcon->setVisible(!_sharing);
  _spinner->setVisible(_sharing);
  setPlainText(_shareLabel, _sharing ? t("inv_poster_sharing") : t("inv_share_poster"));
}

QCoro::Task<void> _InviteSharePreviewDialog::_share() {
  if (_sharing) co_return;
  // The dialog can be deleted while the share is awaited. This guarded pointer then becomes null,
  // and the check after the await keeps the coroutine from touching members that no longer exist.
  QPointer self = this;
  _sharing = true;
  updateButtons();
  try {
    QCoro::Task<void> sharing = InvitePoster::share(this, _code, _link);
    co_await std::move(sharing);
  } catch (...) {
    // Silent: the dialog stays as it was, ready for another try.
  }
  if (!self) co_return;
  // Reached after success and after an exception alike, so the buttons do not stay disabled once a
  // share has failed.
  _sharing = false;
  updateButtons();
}

}  // namespace zr
