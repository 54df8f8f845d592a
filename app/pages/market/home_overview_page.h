// The market overview: the global-market banner, the sentiment and
// liquidation cards, the four majors with live prices and sparklines, the
// latest whale alerts, and the funding and altcoin-season cards. It loads at
// start and on a pull; the majors' prices then follow the quote feed. The
// last major rows are kept in the preference "overview_assets_v1" and shown
// only when a majors load fails or finds none of them.
#pragma once

#include "services/market/overview_cards.h"
#include "services/market/quote_lease.h"
#include "services/market/ticker_ws.h"
#include "ui/theme.h"

#include <QCoroTask>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QTimer;
class QVBoxLayout;

namespace zr {

class PullRefreshList;

class HomeOverviewPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kCacheKey = "overview_assets_v1";

  // What the cards show; every figure is none until its load succeeds.
  struct State {
    std::optional<QString> sentiScore;
    std::optional<QString> sentiLabel;
    QColor sentiColor = QColor::fromRgba(ZrColors::up);
    std::optional<QString> sentiSub;
    QList<overview::AssetRow> assets;

    std::optional<QString> capText;
    std::optional<QString> capChange;
    bool capUp = true;
    std::optional<QString> volumeText;
    std::optional<QString> longIndexText;
    std::optional<double> longIndexRatio;
    std::optional<QString> liqTotal;
    std::optional<double> liqLongRatio;
    std::optional<QString> liqLong;
    std::optional<QString> liqShort;
    std::optional<QString> fundingText;
    std::optional<double> fundingPos;
    std::optional<double> altValue;
    QList<overview::WhaleItem> whales;
  };

  explicit HomeOverviewPage(QWidget* parent = nullptr);
  ~HomeOverviewPage() override;

  bool loaded() const { return _loaded; }
  const State& state() const { return _s; }
  PullRefreshList* list() const { return _list; }

  // Sentiment and majors, then the six card loads (also the pull action).
  QCoro::Task<void> _load();

 signals:
  // After each coalesced redraw (tests wait on it).
  void redrawn();

 private:
  void _restoreCache();
  QCoro::Task<void> _loadAssets();
  QCoro::Task<void> _loadSentiment();
  QCoro::Task<void> _loadSpark(QString symbol);
  void _persistCache();
  void _subscribeTickers();
  void _onTicker(const TickerPush& push);
  QCoro::Task<void> _loadGlobalBanner();
  QCoro::Task<void> _loadLongShort();
  QCoro::Task<void> _loadLiquidation();
  QCoro::Task<void> _loadFunding();
  QCoro::Task<void> _loadAltSeason();
  QCoro::Task<void> _loadWhales();

  void _scheduleRedraw();
  void _redraw();
  void _buildCards();
  void _rebuildAssets();
  void _rebuildWhales();

  State _s;
  bool _loaded = false;
  PullRefreshList* _list = nullptr;
  QTimer* _redrawTimer = nullptr;
  QList<QWidget*> _placeholders;
  QList<QWidget*> _cards;
  struct Views;
  Views* _v = nullptr;
  QuoteLease _lease;
  std::optional<QStringList> _shownAssets;  // symbols the asset card was built for
  int _shownWhales = -1;
  QList<overview::WhaleItem> _whalesShown;
};

void registerHomeOverviewPage();

}  // namespace zr
