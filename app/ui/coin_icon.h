// The round icon of a coin: the image shipped with the app for common coins,
// else the back-end's image, else a letter tile.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

namespace zr {

class CoinIcon : public QWidget {
  Q_OBJECT

 public:
  enum class Shows { Nothing, Image, Letter };

  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

  CoinIcon(const QString& symbol, qreal size, QWidget* parent = nullptr);
  // Shows another coin (a row reused for another record); an image still
  // on its way for the coin before is dropped.
  void setSymbol(const QString& symbol);

  // The back-end's image of an icon symbol.
  static QString iconUrl(const QString& iconSymbol);
  // The icon symbols with an image shipped with the app.
  static const QStringList& shippedSymbols();
  // The asset of a shipped icon symbol.
  static QString assetPath(const QString& iconSymbol);

  QString symbol() const { return _sym; }
  Shows shows() const { return _shows; }
  // The letter of the tile: the first character of the symbol as passed in.
  QString fallbackLetter() const;
  static QColor tileColor();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // The icon symbol of a symbol as screens have it: lower case, without one
  // contract suffix ("_umcbl", "_usdt", ...) and one quote ending ("usdt",
  // ...): BTCUSDT_UMCBL -> btc.
  static QString _symbol(const QString& symbol);
  void setImage(const QImage& image);
  void load();
  // The icon as drawn at `dpr`, made from the shipped asset or the
  // back-end's image (null when neither decodes).
  QImage drawn(qreal dpr) const;

  QString _sym;
  int _generation = 0;
  qreal _size;
  QString _asset;  // the shipped icon symbol, when the icon has one
  QImage _image;   // the back-end's image
  QImage _drawn;   // the circle drawn at the screen's pixel ratio
  Shows _shows = Shows::Nothing;
};

}  // namespace zr
