// The whale tracker: the on-chain liquidity card with the push bell, the
// feed of whale position changes with its filter and threshold, and the
// alert detail, threshold and push subscription sheets.
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace zr {

class WhaleBoard;
struct WhaleFeedItem;
class PullRefreshList;

class HomeWhalePage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit HomeWhalePage(QWidget* parent = nullptr);

  WhaleBoard* board() const { return _board; }
  PullRefreshList* list() const { return _list; }
  void rebuild();

 private:
  // The sheets (also driven by tests).
  void _openDetail(const WhaleFeedItem& item);
  void _pickThreshold();
  void _openSubscribeSheet();

 private:
  QWidget* _liquidityOverview();
  QWidget* _metricBox(const QString& title, std::optional<double> total, std::optional<double> change,
                      const QString& caption);
  QWidget* _whaleFeedSection();
  QWidget* _feedCard(const WhaleFeedItem& item);
  QWidget* _alertThresholdButton();
  QWidget* _subscribeContent();

  WhaleBoard* _board;
  PullRefreshList* _list;
};

void registerWhalePage();

}  // namespace zr
