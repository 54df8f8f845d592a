// Pieces the referral screens (invite, poster, commissions, team) share: their
// line icons, the floating notice of the invite screen, a box painted with a
// diagonal gradient, and text helpers for the placeholders in braces.
#pragma once

#include "ui/zr_glyph.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class QPainter;

namespace zr {

// Icons: "share", "link", "person", "lock", "group", "add_person", "refresh",
// "qr_scan", "line_chart", "voice", "close", "info", plus every name of
// paintFinanceIcon ("error", "chevron", "wallet", "radar", "copy", ...).
void paintReferralIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

class ReferralIcon : public ZrGlyph {
  Q_OBJECT

 public:
  ReferralIcon(QString name, int size, QColor color, QWidget* parent = nullptr);
};

// A rounded box filled with a gradient from its top-left to its bottom-right
// corner; an optional tap action.
class GradientBox : public QWidget {
  Q_OBJECT

 public:
  GradientBox(QColor from, QColor to, qreal radius, QWidget* parent = nullptr);
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QColor _from;
  QColor _to;
  qreal _radius;
};

// A rounded box of one fill and an optional border.
class FilledBox : public QWidget {
  Q_OBJECT

 public:
  FilledBox(QColor fill, QColor border, qreal radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor _fill;
  QColor _border;
  qreal _radius;
};

// The floating notice of the invite screen: 1 second on ZrColors::surfaceHighest, size 13.
void showReferralNotice(QWidget* screen, const QString& text);

}  // namespace zr
