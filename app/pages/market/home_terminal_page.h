#include "ui/theme.h"
// The terminal: market sentiment with yesterday and last week, the BTC / ETH
// / other dominance ring, a matrix of six market figures and four major coins
// with price, change, volume, funding rate and sparkline. Everything is read
// once when the page opens; a figure whose load has not succeeded shows "--"
// and its bar stays empty.
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace zr {

class HomeTerminalPage : public QWidget {
  Q_OBJECT

 public:
  struct AssetRow {
    QString symbol;
    QString volText;
    QString rateText;
    QColor rateColor;
    QList<double> spark;
    QColor changeColor;
    QString priceText;
    QString changeText;
    bool up = true;
  };
  struct State {
    std::optional<int> fgValue;
    QString fgLabel;
    QColor fgColor = QColor::fromRgba(ZrColors::up);
    std::optional<QList<int>> history;
    std::optional<QString> fundingText;
    QColor fundingColor = QColor::fromRgba(ZrColors::up);
    std::optional<double> fundingRatio;
    std::optional<QString> oiText;
    std::optional<QString> liqTotal;  // set when the liquidation load found something
    QString liqCount = QStringLiteral("--");
    QString oiPillKey = QStringLiteral("term_pill_okx_perp");
    std::optional<QString> stableText;
    QString stableChange = QStringLiteral("--");
    std::optional<QString> lsText;
    QString lsFooter = QStringLiteral("--");
    std::optional<double> longShare;
    std::optional<QList<AssetRow>> assets;
    std::optional<QString> altText;
    std::optional<double> altRatio;
    QString altFooter = QStringLiteral("--");
    std::optional<double> btcShare;
    std::optional<double> ethShare;
    std::optional<QString> btcText;
    std::optional<QString> ethText;
    std::optional<QString> otherText;
  };

  explicit HomeTerminalPage(QWidget* parent = nullptr);
  ~HomeTerminalPage() override;
  const State& state() const { return _s; }

 signals:
  void redrawn();

 private:
  QCoro::Task<void> _loadSource();
  QCoro::Task<void> _loadSentiment();
  QCoro::Task<void> _loadFunding();
  QCoro::Task<void> _loadIndicators();
  QCoro::Task<void> _loadDominance();
  QCoro::Task<void> _loadOpenInterest();
  QCoro::Task<void> _loadLiqTotal();
  QCoro::Task<void> _loadStableSupply();
  QCoro::Task<void> _loadLongShort();
  QCoro::Task<void> _loadAssets();
  void _redraw();

  State _s;
  struct Views;
  Views* _v = nullptr;
};

void registerHomeTerminalPage();

}  // namespace zr
