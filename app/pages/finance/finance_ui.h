// Pieces shared by the finance screens: the network table, the plain notice,
// buttons and the error box of the finance lists.
#pragma once

#include "ui/zr_glyph.h"

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class QAbstractButton;
class QPainter;
class QVBoxLayout;

namespace zr {

class ZrLabel;

// Small line icons of the finance screens: "error", "info", "copy",
// "shield", "help", "check", "back", "touch", "sensor", "incoming", "wallet",
// "radar", "chevron".
void paintFinanceIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

class FinanceIcon : public ZrGlyph {
  Q_OBJECT

 public:
  FinanceIcon(QString name, int size, QColor color, QWidget* parent = nullptr);
};

// One deposit network: key, label, chain name and speed as text keys.
struct DepositNetwork {
  QString key;
  QString label;
  QString chainKey;
  QString speedKey;
};

// "trc20", "erc20", "bep20", "arbitrum", in that order.
const QList<DepositNetwork>& depositNetworks();
// The row of a key, or null.
const DepositNetwork* depositNetwork(const QString& key);

// The plain message bar: default look, 4 seconds.
void showPlainNotice(QWidget* screen, const QString& text);


// A flat push button of the finance screens: filled with the accent, or
// outlined with `color`; at least 44 high.
QAbstractButton* makeFinanceButton(const QString& text, bool filled, const QString& icon = {},
                                   QColor color = QColor());

// The error box the finance lists put first after a failed load: the down
// red at 10 % with a border of it at 30 %, an error icon and the message in
// that red at size 12; no button.
class FinanceErrorBox : public QWidget {
  Q_OBJECT

 public:
  explicit FinanceErrorBox(const QString& message, QWidget* parent = nullptr);
  QString message() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ZrLabel* _label;
};

}  // namespace zr
