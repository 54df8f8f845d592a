/*
 * Fetches a picture and paints it, or a letter tile until one has arrived. The constructor settles
 * the address once, and a non-empty one starts the fetch; the callback hands the image to
 * setImage(), whose repaint makes paintEvent() leave the letter branch. Both branches share one
 * rounded outline. The two letter functions differ in how much text counts as the first character,
 * and the options decide which one runs.
 */
#include "ui/zr_avatar.h"

#include "ui/net_image.h"
#include "core/settings.h"
#include "core/url_encode.h"
#include "ui/text_styles.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <QTextBoundaryFinder>

#include <cmath>

namespace zr {

QString tileLetter(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("?");
  // A code point can take two UTF-16 units, and half a pair is no character: a name starting with
  // U+1F600 gives n = 2, "anna" gives 1.
  const qsizetype n = (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()) ? 2 : 1;
  return text.left(n).toUpper();
}

QString graphemeLetter(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // The finder starts at position 0, so this is the end of the first cluster: "e" followed by
  // U+0301 ends at 2 and keeps its accent, which tileLetter() would drop.
  const qsizetype end = finder.toNextBoundary();
  return text.left(end > 0 ? end : text.size()).toUpper();
}

QString ZrAvatar::letter(const QString& userName) { return tileLetter(userName); }

QString ZrAvatar::fullUrlOf(const QString& avatarUrl) {
  if (avatarUrl.isEmpty()) return {};
  if (avatarUrl.startsWith(QLatin1String("http"))) return avatarUrl;
  // A path on the server: resolved on the base URL, never joined as text,
  // so the address cannot name another host.
  return onBase(Settings::backendBaseUrl(), avatarUrl);
}

// The member _url is declared before _options and so is set first: it reads `options` before the
// move.
ZrAvatar::ZrAvatar(const QString& userName, const QString& avatarUrl, Options options,
                   QWidget* parent)
    : QWidget(parent),
      _name(userName),
      _url(options.resolveRelative ? fullUrlOf(avatarUrl)
                                   : (avatarUrl.startsWith(QLatin1String("http")) ? avatarUrl : QString())),
      _options(std::move(options)) {
  const int px = int(std::ceil(_options.size));
  setFixedSize(px, px);
  setAccessibleName(userName);
  if (!_url.isEmpty())
    NetImage::fetch(_url, this, [this](QImage image) { setImage(image); },
                    QSize(px, px) * devicePixelRatioF());
}

QColor ZrAvatar::tileColor() const {
  return _options.background.value_or(withOpacity(_options.accent, 0.16));
}

void ZrAvatar::setImage(const QImage& image) {
  _image = image;
  update();
}

void ZrAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, _options.size, _options.size);
  QPainterPath clip;
  clip.addRoundedRect(box, _options.radius, _options.radius);

  if (!_image.isNull()) {
    // Scaled to cover the box, centred, clipped to the corners.
    p.setClipPath(clip);
    p.drawImage(coverRect(_image.size(), box), _image);
    return;
  }
  p.fillPath(clip, tileColor());
  const QColor ink = _options.letterColor.value_or(_options.accent);
  const ZrTextStyle style = ZrText::display(_options.size * 0.38, {.color = ink, .weight = 700});
  p.setFont(style.font());
  p.setPen(style.color);
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
             _options.graphemeLetter ? graphemeLetter(_name) : letter(_name));
}

ZrAvatar* makeRoundLetterAvatar(const QString& userName, const QString& avatarUrl, int size,
                                QColor background, const QString& objectName, QWidget* parent) {
  ZrAvatar::Options o;
  o.size = size;
  // Halved as a real number: 45 gives 22.5, where whole-number division would give 22 and miss the
  // full circle.
  o.radius = size / 2.0;
  o.background = background;
  o.accent = argb(ZrColors::accentLight);
  o.resolveRelative = false;
  o.graphemeLetter = true;
  auto* avatar = new ZrAvatar(userName, avatarUrl, o, parent);
  avatar->setObjectName(objectName);
  return avatar;
}

// The larger ratio fills both sides. An image of 200 x 100 in a 40 x 40 box has ratios 0.2 and
// 0.4, so it is drawn 80 x 40 from x = -20. Both image sides must be above zero; paintEvent()
// calls this only for a non-null image.
QRectF coverRect(const QSizeF& image, const QRectF& box) {
  const qreal scale = std::max(box.width() / image.width(), box.height() / image.height());
  const QSizeF drawn = image * scale;
  return {box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
          drawn.height()};
}

}  // namespace zr
