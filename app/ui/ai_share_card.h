// The AI report poster: its data (read leniently from the report object of
// the AI candle-chart analysis) and its view in two sizes. Views take values;
// nothing here fetches.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QPainter;

namespace zr {

enum class AiShareSize { story, square };

// "story" / "square" (used in file names).
QString aiShareSizeName(AiShareSize size);
// 360 x 640 / 360 x 360.
QSize aiShareLogicalSize(AiShareSize size);

struct AiShareCardData {
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

  QString instId;
  QString bar;
  QVariantMap report;
  QString inviteCode;
  QString link;
  QDateTime time;
  std::optional<double> price;
  std::optional<double> changePct;
  std::optional<qint64> priceAt;

  QString coin() const;
  QVariantMap trendMap() const;
  QVariantMap signalMap() const;
  QVariantMap levelsMap() const;
  QString direction() const;
  int confidence() const;
  QString action() const;
  QString summary() const;
  // Numbers as the report shows them (aiReportNumber), texts as they are.
  QString stopLoss() const;
  QString takeProfit() const;
  QStringList supports() const;
  QStringList resistances() const;
  std::optional<QString> firstPattern() const;

  // A value's text form: texts as they are, whole numbers without ".0",
  // other numbers in their shortest form, "true"/"false"; nothing when the
  // value is absent or null.
  static std::optional<QString> valueText(const QVariant& value);

 private:
  // Up to two non-empty items of a list: numbers through _price, the rest in
  // their text form; an empty list when the value is not a list.
  static QStringList _numList(const QVariant& value);
  // 0 decimals from 1000, 2 from 1, else 4; thousands grouped.
  static QString _price(double x);
};

// A price of the AI report as the report shows it: 2 decimals from 1000, 4
// from 1, else 6, trailing zeros dropped down to 2 ("64594.53", "0.50").
QString aiReportNumber(double x);

// The translated labels and the fixed colours of a verdict.
QString aiDirLabel(const QString& direction);
QColor aiDirColor(const QString& direction);
QString aiActLabel(const QString& action);
// "Confidence 72%" / "Bias: Long BUY".
QString aiConfidenceText(int confidence);
QString aiActionText(const QString& action);

class AiShareCardView : public QWidget {
 public:
  static constexpr QRgb kTop = 0xFF060B18;
  static constexpr QRgb kBottom = 0xFF101A30;
  static constexpr QRgb kGreen = 0xFF00E388;
  static constexpr QRgb kRed = 0xFFFF6363;
  static constexpr QRgb kYellow = 0xFFF2CA50;
  static constexpr QRgb kMuted = 0xFF98A4BF;
  static constexpr QRgb kText = 0xFFF2F4FF;
  static constexpr QRgb kAccent = 0xFF82A4FF;

  AiShareCardView(AiShareCardData data, AiShareSize size, QWidget* parent = nullptr);

  const AiShareCardData& data() const { return _data; }
  AiShareSize shareSize() const { return _size; }
  // Draws the whole poster at its logical size onto `p` (the preview scales it).
  void paintPoster(QPainter& p) const;
  // Where the white QR square stands (logical pixels).
  QRectF qrBox() const;
  // Where the verdict box stands (logical pixels).
  QRectF verdictBox() const;
  // The analysis rows shown: label key and value.
  QList<QPair<QString, QString>> rows() const;

  // The QR image of a link at `pixels` square, no quiet zone, level L;
  // a few recent codes are kept.
  static QImage qrFor(const QString& link, int pixels);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Lays the poster out and, with a painter, draws it.
  void layoutAndPaint(QPainter* p) const;

  AiShareCardData _data;
  AiShareSize _size;
  mutable QRectF _verdict;
  mutable QRectF _qr;
};

}  // namespace zr
