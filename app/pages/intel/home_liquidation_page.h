// The liquidation dashboard: asset chips, the long/short monitor, the totals
// per range, the exchange heat map, the exchange statistics and the live
// feed, drawn from LiquidationBoard and redrawn on every change.
#pragma once

#include <QPointer>
#include <QWidget>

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

  // Rebuilds every section from the board (the redraw).
  void rebuild();

  // The controls' actions (also used by tests).
  void pickAsset(const QString& asset);
  void pickMonitorRange(const QString& range);
  void pickStatsRange(const QString& range);
  void pickMinimum(double minUsd);

 private:
  QWidget* _buildAssetFilter();
  QWidget* _buildMonitorCard();
  QWidget* _buildTotalLiquidation();
  QWidget* _buildHeatmap();
  QWidget* _buildExchangeStats();
  QWidget* _buildRealtimeFeed();
  QWidget* _sectionHeader(const QString& title, QWidget* titleExtra = nullptr,
                          const QString& trailing = {}, QWidget* trailingWidget = nullptr);
  QWidget* _liqTimeRow(const QString& label, const QString& longText, const QString& shortText,
                       const QString& totalText, bool core = false);
  QWidget* _statRow(int index);
  QWidget* _feedRow(int index, bool divider);
  QWidget* _bullet(const QString& html);
  QString _find(const QString& name, bool share) const;

  LiquidationBoard* _board;
  PullRefreshList* _list;
  bool _menuOpen = false;
  bool _rebuildPending = false;
};

void registerLiquidationPage();

}  // namespace zr
