// The funding-rate dashboard: the BTC index card with its countdown and
// gauge, the arbitrage picks, the BTC trend chart and the rate matrix with
// its filters and expand control, drawn from FundingBoard and rebuilt on
// every change (the countdown box alone changes once a second).
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace zr {

class FundingBoard;
class PullRefreshList;

// The BTC trend chart: a green line over a gradient area, a dashed zero line
// and a glowing last point; a sample curve while fewer than two values exist.
class FundingTrendChart : public QWidget {
  Q_OBJECT

 public:
  explicit FundingTrendChart(QList<double> values, QWidget* parent = nullptr);
  const QList<double>& values() const { return _values; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<double> _values;
};

class HomeFundingPage : public QWidget {
  Q_OBJECT

 public:
  explicit HomeFundingPage(QWidget* parent = nullptr);
  ~HomeFundingPage() override;

  FundingBoard* board() const { return _board; }
  PullRefreshList* list() const { return _list; }

  // Rebuilds every section from the board (the redraw).
  void rebuild();

 private:
  QWidget* _buildIndexCard();
  QWidget* _buildArbitrage();
  QWidget* _arbCard(int index);
  QWidget* _buildTrend();
  QWidget* _buildMatrix();
  QWidget* _filterPill(const QString& label, const QString& key);
  QWidget* _matrixRow(int index, bool divider);
  void _showCountdown();

  FundingBoard* _board;
  PullRefreshList* _list;
  QPointer<QLabel> _countdownLabel;
};

void registerFundingPage();

}  // namespace zr
