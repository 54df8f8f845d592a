// The liquidation dashboard: asset chips, the long/short monitor, the totals
// per range, the exchange heat map, the exchange statistics and the live
// feed, drawn from LiquidationBoard. The sections are built once; a change
// of the board (a poll, a pulled reload, a filter) updates their texts,
// bars and rows in place, so the scroll position, focus and a press in
// progress survive it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QMenu;

namespace zr {

class LiquidationBoard;
class PullRefreshList;

class HomeLiquidationPage : public QWidget {
  Q_OBJECT

 public:
  explicit HomeLiquidationPage(QWidget* parent = nullptr);
  ~HomeLiquidationPage() override;

  LiquidationBoard* board() const { return _board; }
  PullRefreshList* list() const { return _list; }

  // The asset chips' values, monitor frames, ranges and minimum amounts.
  static const QStringList& assets();
  static const QList<double>& minimums();
  // The range's menu text; the minimum amount's button text.
  static QString rangeText(const QString& range);
  static QString minText(double minUsd);

  // Brings every section up to the board (the redraw).
  void redraw();

  // The controls' actions (also used by tests).
  void pickAsset(const QString& asset);
  void pickMonitorRange(const QString& range);
  void pickStatsRange(const QString& range);
  void pickMinimum(double minUsd);

 private:
  struct Ui;
  QWidget* _buildAssetFilter();
  QWidget* _buildMonitorCard();
  QWidget* _buildTotalLiquidation();
  QWidget* _buildHeatmap();
  QWidget* _buildExchangeStats();
  QWidget* _buildRealtimeFeed();
  QWidget* _sectionHeader(const QString& title, QWidget* titleExtra = nullptr,
                          const QString& trailing = {}, QWidget* trailingWidget = nullptr);
  QWidget* _liqTimeRow(const QString& label, bool core);
  QWidget* _bullet(QLabel** text);
  void _updateMonitor();
  void _updateTotals();
  void _updateStats();
  void _updateFeed();
  QString _find(const QString& name, bool share) const;

  LiquidationBoard* _board;
  PullRefreshList* _list;
  std::unique_ptr<Ui> _ui;
};

void registerLiquidationPage();

}  // namespace zr
