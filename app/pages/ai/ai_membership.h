// The AI access on screen: the status strip above the chat, the card that
// replaces the chat input while access is locked, and the membership
// purchase dialog.
#pragma once

#include "services/ai/ai_access.h"

#include <QColor>
#include <QCoroTask>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;

namespace zr {

class AiGlyph;
class ZrLabel;

// An ISO-8601 text as local "yyyy-MM-dd HH:mm" (year unpadded); "" when
// absent, empty or unparsable. A zone suffix is honoured, a bare time is local.
QString _fmtDateTime(const std::optional<QString>& iso);

class AiStatusBar : public QFrame {
  Q_OBJECT

 public:
  AiStatusBar(std::optional<AiAccess> access, std::function<void()> onTap,
              QWidget* parent = nullptr);
  void setAccess(std::optional<AiAccess> access);

  // What the strip shows for a record ("" and hidden when nothing).
  static QString textFor(const std::optional<AiAccess>& access);
  static QColor colorFor(const std::optional<AiAccess>& access);
  QString text() const;
  QColor color() const { return _color; }
  bool showsUpgrade() const;
  QString iconName() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> _onTap;
  QColor _color;
  AiGlyph* _icon;
  ZrLabel* _text;
  ZrLabel* _upgrade;
};

class AiLockedCard : public QFrame {
  Q_OBJECT

 public:
  AiLockedCard(std::optional<AiAccess> access, std::function<void()> onBuyMember,
               std::function<void()> onBuyProduct, std::function<void()> onInvite,
               QWidget* parent = nullptr);
  QPushButton* memberButton() const { return _member; }
  QPushButton* productButton() const { return _product; }
  QPushButton* inviteButton() const { return _invite; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPushButton* _member;
  QPushButton* _product;
  QPushButton* _invite;
};

// How a purchase ended. `unknown`: the request failed without an answer
// (time-out, network), so the money may have moved: the notice says the
// membership is being checked, and callers reload the access before they
// offer a purchase again.
enum class PurchaseResult { notBought, bought, unknown };

// Opens the purchase dialog (objectName "memberPurchaseDialog") for the
// record, or for none, and buys or renews on confirmation.
QCoro::Task<PurchaseResult> showMemberPurchase(QWidget* context, std::optional<AiAccess> access);

}  // namespace zr
