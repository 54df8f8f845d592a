// The detail sheet of one macro event: names, stars, figures, the
// explanation, and the history as a bar chart and as rows rated against
// their forecast.
#pragma once

#include "services/market/market_models.h"

#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace zr {

// The bars of the history chart, in the order of the values.
struct BarsPainter {
  struct Bar {
    QRectF rect;
    bool negative = false;
  };
  struct Layout {
    QList<Bar> bars;
    double zeroY = 0;
    bool empty = true;  // no value at all: nothing drawn
  };
  QList<std::optional<double>> values;

  static Layout layout(const QList<std::optional<double>>& values, QSizeF size);
  void paint(QPainter& painter, QSizeF size) const;
};

// The chart box: nothing with fewer than two numeric values.
class HistoryChart : public QWidget {
  Q_OBJECT

 public:
  explicit HistoryChart(const QList<MacroHistoryPoint>& points, QWidget* parent = nullptr);
  const BarsPainter& painter() const { return _bars; }
  bool drawn() const { return _drawn; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BarsPainter _bars;
  bool _drawn = false;
};

class MacroDetailSheet : public QWidget {
  Q_OBJECT

 public:
  MacroDetailSheet(qint64 eventId, QString eventName, QWidget* parent = nullptr);

  const std::optional<MacroEventDetail>& detail() const { return _detail; }
  bool error() const { return _error; }
  QCoro::Task<void> load();
  void rebuild();

  // The figure of a history row: the actual with the unit unless it is
  // already there; "--" without an actual.
  static QString historyFigure(const MacroHistoryPoint& point, const QString& unit);
  // The verdict key, empty when either figure does not parse.
  static QString verdictKey(const MacroHistoryPoint& point);

  // The content list drives the sheet: scrolling by `dy` pixels (negative:
  // towards the end) first grows or shrinks the sheet that holds this one,
  // and closes it at its minimum. Returns whether the sheet took the scroll.
  bool scrollSheet(int dy);
  QScrollArea* scrollArea() const { return _scroll; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  qint64 _eventId;
  QString _eventName;
  std::optional<MacroEventDetail> _detail;
  bool _error = false;
  QVBoxLayout* _column;
  QScrollArea* _scroll;
};

// A row of gold stars and the importance label.
QWidget* macroStars(qint64 importance);
// The previous / forecast / actual columns.
QWidget* macroValues(const std::optional<QString>& previous, const std::optional<QString>& forecast,
                     const std::optional<QString>& actual, qreal size);

}  // namespace zr
