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
  if (s.endsWith(QLatin1Char('_'))) s.chop(1);
  static const char* const quotes[] = {"usdt", "usdc", "busd", "usd"};
  for (const char* quote : quotes) {
    const QLatin1String end(quote);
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
  _image = QImage();
  _shows = Shows::Nothing;
  update();
  load();
}

void CoinIcon::load() {
  const int generation = ++_generation;
  setAccessibleName(_sym);
  const QString icon = _symbol(_sym);
  if (icon.isEmpty()) {
    setImage(QImage());
  } else if (shippedSymbols().contains(icon)) {
    static QHash<QString, QImage> assets;  // decoded once per symbol
    auto it = assets.find(icon);
    if (it == assets.end()) {
      // Read as the PNG it is: a reader left to guess the format loads every
      // image-format plug-in to ask them first.
      QImageReader reader(assetPath(icon), "png");
      reader.setAutoDetectImageFormat(false);
      it = assets.insert(icon, reader.read());
    }
    setImage(*it);
  } else {
    NetImage::fetch(iconUrl(icon), this, [this, generation](QImage image) {
      if (generation == _generation) setImage(image);
    });
  }
}

QString CoinIcon::fallbackLetter() const { return tileLetter(_sym); }

void CoinIcon::setImage(const QImage& image) {
  _image = image;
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
    const QSizeF img = _image.size();
    const qreal scale = std::max(box.width() / img.width(), box.height() / img.height());
    const QSizeF drawn = img * scale;
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                        drawn.width(), drawn.height());
    p.setClipPath(circle);
    p.drawImage(target, _image);
    return;
  }
  p.fillPath(circle, tileColor());
  const ZrTextStyle style =
      ZrText::mono(_size * 0.42, {.color = argb(ZrColors::textSecondary), .weight = 700});
  p.setFont(style.font());
  p.setPen(style.color);
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, fallbackLetter());
}

}  // namespace zr
