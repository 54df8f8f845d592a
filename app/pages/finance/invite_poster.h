// The invite poster: a picture 360 wide carrying the user's invite code and a
// QR code of the invite link, shown as a preview, in a preview dialog with a
// share button, and shared as a PNG file.
#pragma once

#include "core/completer.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QPainter;
class QVariantAnimation;

namespace zr {

class ReferralIcon;
class ZrLabel;
class ZrSpinner;

// The web link "<origin>/?invite=<code>" and the app link
// "zerano://invite?invite=<code>"; the code is percent-encoded, so an
// ordinary code stays as it is. An empty code gives an empty link.
QString inviteWebLink(const QString& code);
QString inviteAppLink(const QString& code);
// "zerano-invite-<code>.png" with the code reduced to letters, digits, "-"
// and "_".
QString invitePosterFileName(const QString& code);

class InvitePoster {
 public:
  // The poster as a view that scales itself to the space it is given.
  static QWidget* preview(const QString& code, const QString& link);
  // Opens the preview dialog over the window of `context` and completes when
  // it closes; nothing when the code or the link is empty.
  static QCoro::Task<void> previewAndShare(QWidget* context, QString code, QString link);
  // Renders the poster off screen at three times its size and hands the PNG
  // to the share facility. Nothing when the code or the link is empty, or
  // when no image results; a failure of sharing reaches the caller.
  static QCoro::Task<void> share(QWidget* context, QString code, QString link);

  static constexpr int kWidth = 360;
  static constexpr int kShareDelayMs = 150;
  static constexpr double kPreviewAspect = 0.53;
};

// The background grid: thin lines every 24 pixels.
class _GridPainter {
 public:
  static constexpr qreal kStep = 24;
  void paint(QPainter& p, const QSizeF& size) const;
};

// The grid as a layer over the size it is given, clipped to rounded corners.
class _TechnicalGrid : public QWidget {
  Q_OBJECT

 public:
  explicit _TechnicalGrid(qreal radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal _radius;
};

class _InvitePosterView : public QWidget {
  Q_OBJECT

 public:
  _InvitePosterView(QString code, QString link, bool preview, QWidget* parent = nullptr);
  ~_InvitePosterView() override;

  QString code() const { return _code; }
  QString link() const { return _link; }
  bool isPreview() const { return _preview; }
  // The poster at its natural size that a preview draws (itself otherwise).
  _InvitePosterView* natural() { return _preview ? _natural.get() : this; }
  // Where the QR card sits in the poster, in the poster's coordinates.
  QRect qrCardRect() const;
  // Where a preview draws the poster.
  QRect previewRect() const;

  // The background picture tinted with `tint` at `opacity` in the "color"
  // blend mode: each pixel's luminance with the tint's hue and saturation.
  static QImage colorBlend(const QImage& picture, const QColor& tint, qreal opacity);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void buildContent();
  void placeLayers();
  void paintNatural(QPainter& p);
  void paintPreview(QPainter& p);

  QString _code;
  QString _link;
  bool _preview;
  std::unique_ptr<_InvitePosterView> _natural;
  QWidget* _grid = nullptr;
  QWidget* _glow = nullptr;
  QWidget* _content = nullptr;
  QWidget* _qrCard = nullptr;
  QImage _previewCache;
};

// The full-window preview with its share button; opened by previewAndShare.
class _InviteSharePreviewDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTransitionMs = 220;
  static constexpr double kBarrierOpacity = 0.82;

  _InviteSharePreviewDialog(QString code, QString link, QWidget* window);
  ~_InviteSharePreviewDialog() override;

  bool sharing() const { return _sharing; }
  QAbstractButton* shareButton() const { return _shareButton; }
  QAbstractButton* closeButton() const { return _closeButton; }
  _InvitePosterView* posterView() const { return _poster; }
  QWidget* page() const { return _page; }
  // 0 .. 1 while the dialog comes in; 1 once it is fully shown.
  double shown() const { return _shown; }

  QCoro::Task<void> _share();
  // Closes the dialog (a barrier tap, the close button or Esc).
  void dismiss();
  QCoro::Task<QVariant> closed() const { return _done.wait(); }

  // The open preview dialogs over the window of `context`.
  static QList<_InviteSharePreviewDialog*> shownIn(QWidget* context);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void place();
  void updateButtons();

  QString _code;
  QString _link;
  bool _sharing = false;
  bool _pressedOnBarrier = false;
  double _shown = 0;
  QWidget* _page;
  _InvitePosterView* _poster;
  QAbstractButton* _shareButton;
  QAbstractButton* _closeButton;
  ZrSpinner* _spinner;
  ZrLabel* _shareLabel;
  ReferralIcon* _shareIcon;
  QVariantAnimation* _animation;
  QPixmap _snapshot;
  Completer _done;
};

}  // namespace zr
