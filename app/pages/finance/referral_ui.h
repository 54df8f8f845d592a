// Pieces the referral screens (invite, poster, commissions, team) share: their
// line icons, the floating notice of the invite screen and text helpers for
// the placeholders in braces (the plain and gradient boxes are in ui/zr_card).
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

// The floating notice of the invite screen: 1 second on ZrColors::surfaceHighest, size 13.
void showReferralNotice(QWidget* screen, const QString& text);

}  // namespace zr
