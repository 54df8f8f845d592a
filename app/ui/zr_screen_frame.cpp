/*
 * Builds the common parts of a screen from Qt widgets and layouts. buildScreenFrame() stacks a
 * fixed bar over a body layout, which it returns for the caller to fill. A click on the back
 * button goes through popScreen() to the Navigator, and a BackButtonFollower decides at each show
 * of the screen whether that button is visible. The other functions make or style one piece each
 * and can be used alone.
 */
#include "ui/zr_screen_frame.h"

#include "core/tr.h"
#include "ui/navigator.h"
#include "ui/shell_page.h"
#include "ui/zr_accessible_events.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zr {

namespace {

// Shows the back button only while its screen is one pushed above the shell
// (a screen shown inside the shell's page area has nothing to go back to).
class BackButtonFollower : public QObject {
 public:
  // The screen is the parent, so it owns this object and no caller needs to keep the pointer.
  BackButtonFollower(QWidget* screen, QWidget* back, QHBoxLayout* bar)
      : QObject(screen), _screen(screen), _back(back), _bar(bar) {
    screen->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Asked at each Show rather than at construction, since the screen need not be in the
    // navigator yet while its frame is being built.
    if (watched == _screen && event->type() == QEvent::Show && _back) {
      Navigator* nav = Navigator::instance();
      const bool pushed = nav && nav->holds(_screen);
      _back->setVisible(pushed);
      // Without the button the left margin grows from 8 to 16, so the title does not sit against
      // the edge.
      _bar->setContentsMargins(pushed ? 8 : 16, 0, 16, 0);
    }
    // The filter only observes; the screen still receives its event.
    return false;
  }

 private:
  QWidget* _screen;
  // Turns null if the button is destroyed before the screen. The null check covers the layout too,
  // as both belong to the same bar.
  QPointer<QWidget> _back;
  QHBoxLayout* _bar;
};

}  // namespace

QToolButton* makeBackButton(QWidget* parent) {
  auto* back = new QToolButton(parent);
  back->setObjectName(QStringLiteral("backButton"));
  zrSetAccessibleNameKey(back, QStringLiteral("a11y_back"));
  back->setText(QStringLiteral("‹"));
  back->setFont(ZrText::sans({.size = 26}).font());
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setFixedSize(40, 40);
  back->setStyleSheet(QStringLiteral("QToolButton{color:#E1E2EB;border:none;}"));
  return back;
}

void fillBackground(QWidget* widget, const QColor& colour) {
  // The palette colour set below is painted by a child widget only with this switched on.
  widget->setAutoFillBackground(true);
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, colour);
  widget->setPalette(pal);
}

QVBoxLayout* buildScreenFrame(QWidget* screen, const QString& title, bool withBack) {
  // The screen is named by its title: what is announced when it opens.
  if (screen->accessibleName().isEmpty()) screen->setAccessibleName(title);
  fillBackground(screen, argb(ZrColors::surfaceLowest));

  // Installs itself on the screen, which must not have a layout yet.
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new QWidget(screen);
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setFixedHeight(56);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(8, 0, 16, 0);
  barLayout->setSpacing(4);
  if (withBack) {
    QToolButton* back = makeBackButton(bar);
    QObject::connect(back, &QToolButton::clicked, screen, [screen] { popScreen(screen); });
    barLayout->addWidget(back);
    new BackButtonFollower(screen, back, barLayout);
  } else {
    barLayout->addSpacing(8);
  }
  auto* titleLabel = new ZrLabel(title, ZrText::sans({.size = 17, .weight = 600}), bar);
  titleLabel->setObjectName(QStringLiteral("appBarTitle"));
  barLayout->addWidget(titleLabel, 1);
  outer->addWidget(bar);
  // Under a shell's header (which names the screen) the title is not
  // repeated, and a bar left with nothing to show goes.
  QList<QWidget*> parts{titleLabel};
  // Found by the object name that makeBackButton() gives, so the two strings must stay equal.
  // Without a back button the lookup yields null and only the title is listed.
  if (QWidget* back = bar->findChild<QWidget*>(QStringLiteral("backButton"), Qt::FindDirectChildrenOnly))
    parts << back;
  hideInShellPageArea(screen, parts, bar);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  // The stretch gives the body all the height left under the 56 pixel bar.
  outer->addLayout(body, 1);
  return body;
}

// The area is returned without a parent, so the caller must place it in a layout or give it one.
// `content` must not be null; the layout it receives belongs to the inner widget.
QScrollArea* makeScrollList(const QMargins& insets, QVBoxLayout** content) {
  auto* area = new QScrollArea;
  area->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  // Lets the inner widget follow the viewport's width, which matters because the horizontal scroll
  // bar is off.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(insets);
  layout->setSpacing(0);
  area->setWidget(inner);
  *content = layout;
  return area;
}

void popScreen(QWidget* screen) {
  // Does nothing when no navigator exists.
  if (Navigator* nav = Navigator::instance()) nav->pop(screen);
}

QLabel* makeSectionTitle(const QString& text) {
  auto* label = new ZrLabel(
      text, ZrText::sans({.color = argb(ZrColors::textSecondary), .letterSpacing = 0.5,
                          .size = 12, .weight = 600}));
  label->setContentsMargins(2, 0, 0, 8);
  return label;
}

void styleField(QWidget* field) {
  field->setMinimumHeight(44);
  field->setFont(ZrText::sans({.size = 14}).font());
  // The rules select QLineEdit only; another kind of field gets just the height and the font.
  field->setStyleSheet(QStringLiteral(
      "QLineEdit{background:#0B0E14;color:#E1E2EB;border:1px solid rgba(43,46,58,153);"
      "border-radius:10px;padding:0 12px;}"
      "QLineEdit:focus{border:1.5px solid #2E5CFF;}"));
}

}  // namespace zr
