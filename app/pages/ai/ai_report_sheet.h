// The AI candle-chart report of one instrument and candle interval, in the
// app's bottom sheet: a price banner and the trend, patterns, key levels,
// volume and signal cards.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zr {

class _AiKlineSheet : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  _AiKlineSheet(QString instId, QString bar, QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; completes when it closes.
  static QCoro::Task<void> showAiKlineReport(QWidget* context, QString instId, QString bar);

 private:
  QCoro::Task<void> _load();

 public:
  bool loading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<QJsonObject>& report() const { return _report; }
  bool cached() const { return _cached; }
  std::optional<double> price() const { return _price; }
  std::optional<double> changePct() const { return _change; }
  std::optional<qint64> priceAt() const { return _priceAt; }
  // The report with its price, change, time, instrument and bar, as the
  // share sheet takes it.
  QVariantMap shareData() const;

  // "BTC/USDT AI Technical Analysis · 1H"
  QString title() const;
 private:
  // Level, stop-loss and take-profit values.
  static QString _num(const QJsonValue& v);
  // The banner's figures.
  static QString _priceText(double price);
  static QString _changeText(std::optional<double> change);
  static QString _timeText(std::optional<qint64> ms);
  static QString _bannerText(std::optional<double> price, std::optional<double> change,
                             std::optional<qint64> ms);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void render();
  QWidget* _reportBody();
  QWidget* _priceBanner();
  QWidget* _trendCard(const QJsonObject& trend);
  QWidget* _patternsCard(const QJsonArray& patterns);
  QWidget* _levelsCard(const QJsonObject& levels);
  QWidget* _volumeCard(const QJsonObject& volume);
  QWidget* _signalCard(const QJsonObject& signal);
  void share();

  QString _instId;
  QString _bar;
  bool _loading = true;
  std::optional<QString> _error;
  std::optional<QJsonObject> _report;
  bool _cached = false;
  std::optional<double> _price;
  std::optional<double> _change;
  std::optional<qint64> _priceAt;

  QWidget* _headerExtras = nullptr;
  QVBoxLayout* _bodyLayout = nullptr;
  QWidget* _body = nullptr;
};

}  // namespace zr
