/*
 * Builds a styled push button with a painted icon and keeps it in the bottom right corner of its
 * screen widget. A helper object filters the screen's events and moves the button after each
 * resize or show, with no layout involved.
 */
#include "ui/zr_fab.h"

#include "ui/text_styles.h"
#include "ui/theme.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace zr {

namespace {

constexpr QRgb kFabHover = 0xFF3D68FF;  // the floating action button under the mouse

class FabPlacer : public QObject {
 public:
  // Parented to the button, so it is destroyed with it and needs no other owner.
  FabPlacer(QWidget* screen, QPushButton* fab) : QObject(fab), _screen(screen), _fab(fab) {
    screen->installEventFilter(this);
    place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _screen && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    // Returning false lets the screen still handle the event itself.
    return false;
  }

 private:
  void place() {
    if (!_screen || !_fab) return;
    const QSize s = _fab->sizeHint();
    // On an 800 x 600 screen a 150 x 52 button lands at 630, 528.
    _fab->setGeometry(_screen->width() - s.width() - 20, _screen->height() - s.height() - 20, s.width(),
                      s.height());
    _fab->raise();
  }
  QPointer<QWidget> _screen;
  QPointer<QPushButton> _fab;
};

}  // namespace

QPushButton* makeFab(QWidget* screen, ZrGlyph::Painter paint, const QString& glyph, const QString& text,
                     const QString& objectName) {
  auto* fab = new QPushButton(text, screen);
  fab->setObjectName(objectName);
  fab->setAccessibleName(text);
  fab->setCursor(Qt::PointingHandCursor);
  fab->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
  QPixmap icon(20, 20);
  icon.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is copied into the icon.
    QPainter p(&icon);
    paint(p, glyph, QRectF(0, 0, 20, 20), Qt::white);
  }
  fab->setIcon(QIcon(icon));
  fab->setIconSize(QSize(20, 20));
  fab->setStyleSheet(QStringLiteral(
      "QPushButton{background:%1;color:white;border:none;border-radius:16px;padding:0 20px 0 16px;"
      "min-height:52px;}"
      "QPushButton:hover{background:%2;}").arg(cssColor(ZrColors::accent), cssColor(kFabHover)));
  // Comes last, as the placer reads the size hint at once and that depends on the icon, font and
  // style sheet.
  new FabPlacer(screen, fab);
  return fab;
}

}  // namespace zr
