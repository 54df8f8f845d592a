/*
 * Turns a trading symbol into a round picture or a letter tile. load() reduces the symbol to an
 * icon symbol, then takes a shipped asset at once or starts a fetch that ends in setImage(). Both
 * ways leave a ready circle in _drawn and the outcome in _shows, which is what paintEvent() goes
 * by. Shipped circles are shared by all icons through a static cache, while fetched images stay
 * with their widget.
 */
#include "ui/coin_icon.h"

#include "ui/net_image.h"
#include "core/settings.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "core/url_encode.h"
#include "ui/zr_avatar.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zr {

namespace {

// `image` scaled to cover a square of `size` and clipped to a circle, drawn
// at `dpr`: the icon as the widget paints it.
QImage circleOf(const QImage& image, qreal size, qreal dpr) {
  // Rounded up so that a fractional size is not cut off: 33 at a ratio of 1.25 is 41.25, giving 42
  // pixels. With the ratio set on the image, the painter below works in logical units, so the box
  // is `size` wide and not `px`.
  const int px = int(std::ceil(size * dpr));
  QImage out(px, px, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, size, size);
  QPainterPath circle;
  circle.addRoundedRect(box, size / 2, size / 2);
  p.setClipPath(circle);
  p.drawImage(coverRect(image.size(), box), image);
  return out;
}

}  // namespace

const QStringList& CoinIcon::shippedSymbols() {
  static const QStringList symbols = {
      "btc",  "eth",  "usdt", "usdc", "sol",  "xrp",   "doge", "ada",   "trx",  "ton",  "avax",
      "link", "dot",  "matic", "ltc", "bch",  "shib",  "uni",  "atom",  "etc",  "fil",  "near",
      "apt",  "arb",  "op",   "inj",  "sui",  "sei",   "tia",  "pepe",  "wif",  "bonk", "floki",
      "rndr", "imx",  "stx",  "hbar", "ftm",  "algo",  "sand", "mana",  "axs",  "ape",  "chz",
      "enj",  "gala", "lrc",  "crv",  "aave", "mkr",   "snx",  "comp",  "yfi",  "sushi", "1inch",
      "bat",  "zrx",  "knc",  "lpt",  "grt",  "skl",   "celr", "band",  "nmr",  "storj", "ankr"};
  return symbols;
}

QString CoinIcon::_symbol(const QString& symbol) {
  QString s = symbol.toLower();
  static const char* const suffixes[] = {"_umcbl", "_dmcbl", "_cmcbl", "_usdt",  "_usdc",   "_busd",
                                         "_usd",   "_perp",  "_swap",  "_spot",  "_futures"};
  for (const char* suffix : suffixes) {
    const QLatin1String end(suffix);
    if (s.endsWith(end)) {
      s.chop(end.size());
      break;
    }
  }
  // Removes an underscore left in front of the suffix: "BTC__USDT" becomes "btc_" above and "btc"
  // here.
  if (s.endsWith(QLatin1Char('_'))) s.chop(1);
  // The order matters: "busd" stands before "usd", so "btcbusd" gives "btc" and not "btcb".
  static const char* const quotes[] = {"usdt", "usdc", "busd", "usd"};
  for (const char* quote : quotes) {
    const QLatin1String end(quote);
    // The length check keeps a symbol that is nothing but the quote, so "usdt" stays "usdt" and
    // finds its own icon.
    if (s.endsWith(end) && s.size() > end.size()) {
      s.chop(end.size());
      break;
    }
  }
  return s;
}

QString CoinIcon::iconUrl(const QString& iconSymbol) {
  return Settings::backendBaseUrl() + QStringLiteral("/api/coin-icon/") + enc(iconSymbol) +
         QStringLiteral(".png");
}

QString CoinIcon::assetPath(const QString& iconSymbol) {
  return QStringLiteral(":/assets/coins/") + iconSymbol + QStringLiteral(".png");
}

QColor CoinIcon::tileColor() { return withOpacity(ZrColors::textSecondary, 0.15); }

CoinIcon::CoinIcon(const QString& symbol, qreal size, QWidget* parent)
    : QWidget(parent), _sym(symbol), _size(size) {
  const int px = int(std::ceil(size));
  setFixedSize(px, px);
  load();
}

void CoinIcon::setSymbol(const QString& symbol) {
  if (symbol == _sym) return;
  _sym = symbol;
  // drawn() prefers _asset to _image, so a name left here would paint the former coin's shipped
  // icon over a newly fetched image.
  _asset.clear();
  _image = QImage();
  _drawn = QImage();
  _shows = Shows::Nothing;
  update();
  load();
}

void CoinIcon::load() {
  // Each load takes a new number and the fetch callback carries its own copy. A reply that arrives
  // after setSymbol() has started another load finds the numbers unequal and is ignored.
  const int generation = ++_generation;
  setAccessibleName(_sym);
  const QString icon = _symbol(_sym);
  if (icon.isEmpty()) {
    // With no icon symbol there is nothing to look up; a null image selects the letter tile.
    setImage(QImage());
  } else if (shippedSymbols().contains(icon)) {
    _asset = icon;
    _drawn = drawn(devicePixelRatioF());
    _shows = _drawn.isNull() ? Shows::Letter : Shows::Image;
    update();
  } else {
    // The size asked for is in device pixels, so a 32 px icon at a ratio of 2 asks for 64.
    const int px = int(std::ceil(_size * devicePixelRatioF()));
    NetImage::fetch(iconUrl(icon), this, [this, generation](QImage image) {
      if (generation == _generation) setImage(image);
    }, QSize(px, px));
  }
}

QImage CoinIcon::drawn(qreal dpr) const {
  if (_asset.isEmpty()) return _image.isNull() ? QImage() : circleOf(_image, _size, dpr);
  // The shipped icons as drawn, by symbol, size and pixel ratio: each asset
  // is decoded once for each and not kept (a 128 px image for a 32 px icon).
  static QHash<QString, QImage> shipped;
  // The key holds all that shapes the result, as in "btc 32 1.5", so the same coin at another size
  // or ratio gets its own entry.
  const QString key = QStringLiteral("%1 %2 %3").arg(_asset).arg(_size).arg(dpr);
  auto it = shipped.find(key);
  if (it == shipped.end()) {
    // Read as the PNG it is: a reader left to guess the format loads every
    // image-format plug-in to ask them first.
    QImageReader reader(assetPath(_asset), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    // A failed read is stored as a null image too, so a broken asset is tried once for each key
    // and not at every call.
    it = shipped.insert(key, image.isNull() ? QImage() : circleOf(image, _size, dpr));
  }
  return *it;
}

QString CoinIcon::fallbackLetter() const { return tileLetter(_sym); }

void CoinIcon::setImage(const QImage& image) {
  _image = image;
  _drawn = drawn(devicePixelRatioF());
  _shows = image.isNull() ? Shows::Letter : Shows::Image;
  update();
}

void CoinIcon::paintEvent(QPaintEvent*) {
  if (_shows == Shows::Nothing) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, _size, _size);
  QPainterPath circle;
  circle.addRoundedRect(box, _size / 2, _size / 2);

  if (_shows == Shows::Image) {
    // Drawn again when the widget moves to a screen of another pixel ratio.
    const qreal dpr = devicePixelRatioF();
    // Only the circle is made anew, from the cached asset or the kept _image; nothing is fetched
    // again.
    if (_drawn.devicePixelRatio() != dpr) _drawn = drawn(dpr);
    p.drawImage(QPointF(0, 0), _drawn);
    return;
  }
  // Only the letter case gets here, as the other two have returned.
  p.fillPath(circle, tileColor());
  const ZrTextStyle style =
      ZrText::mono(_size * 0.42, {.color = argb(ZrColors::textSecondary), .weight = 700});
  p.setFont(style.font());
  p.setPen(style.color);
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, fallbackLetter());
}

}  // namespace zr
