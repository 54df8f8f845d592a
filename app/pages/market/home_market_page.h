// The market list: ten major perpetual swaps by turnover with live prices and
// sparklines, the other coins of the sector table added after them, a card of
// whole-market figures with the sector chips, a sort bar, the sector heat map
// and a footer line. Redraws are coalesced to at most one per frame.
#pragma once

#include "services/market/market_board.h"
#include "services/market/quote_lease.h"
#include "services/market/ticker_ws.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace zr {

class PullRefreshList;
class SplitBar;

class HomeMarketPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // The figure card's values; none until its load succeeds.
  struct Vitals {
    std::optional<QString> capText;
    std::optional<QString> changeText;
    bool changePositive = true;
    std::optional<QString> volumeText;
    std::optional<QString> longText;
    std::optional<double> longFraction;
  };

  explicit HomeMarketPage(QWidget* parent = nullptr);
  ~HomeMarketPage() override;

  const QList<board::RowData>& rows() const { return _rows; }
  // The rows as shown: sorted, then filtered by the category.
  QList<board::RowData> shownRows() const;
  QList<board::HeatTile> tiles() const { return board::heatTiles(_rows); }
  bool loaded() const { return _loaded; }
  int sortMode() const { return _sortMode; }
  QString category() const { return _category; }
  const Vitals& vitals() const { return _vitals; }
  // What the body shows: "skeleton", "failed", "empty" or "list".
  QString bodyState() const;
  // Redraws done so far (the benchmark counts them).
  int redraws() const { return _redraws; }
  PullRefreshList* list() const { return _list; }

  void setSortMode(int mode);
  void setCategory(const QString& key);
  // Opens the detail screen of a row.
  static void openDetail(const board::RowData& row);

 private:

  QCoro::Task<void> _load();

 signals:
  void redrawn();

 private:
  QCoro::Task<void> _fillSectorGaps();
  QCoro::Task<void> _loadSparks(QStringList instIds);
  QCoro::Task<void> _loadGlobal();
  QCoro::Task<void> _loadLongShort();
  void _subscribeLive(const QStringList& instIds);
  void _onPush(const TickerPush& push);
  void _applyPushes();
  void _scheduleRedraw();
  void _redraw();
  void _redrawControls();
  QWidget* _buildVitals();
  QWidget* _buildSortBar();
  QWidget* _buildHeatmap();

  QList<board::RowData> _rows;
  // The latest push of each row since the last redraw: a row's texts are
  // made once per frame, not once per push.
  QHash<QString, TickerPush> _pushed;
  int _sortMode = 0;
  QString _category = QStringLiteral("全部");
  bool _loaded = false;
  Vitals _vitals;
  QMetaObject::Connection _live;
  QuoteLease _lease;
  int _redraws = 0;

  PullRefreshList* _list = nullptr;
  QTimer* _redrawTimer = nullptr;
  struct Views;
  Views* _v = nullptr;
};

void registerHomeMarketPage();

}  // namespace zr
