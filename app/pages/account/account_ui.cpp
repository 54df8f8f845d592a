#include "pages/account/account_ui.h"

#include "core/tr.h"
#include "ui/shell_page.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "frame/zerano_app.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>
#include <QDialog>
#include <QLabel>

namespace zr {

namespace {

// Shows the back button only while its screen is one pushed above the shell
// (a screen shown inside the shell's page area has nothing to go back to).
class BackButtonFollower : public QObject {
 public:
  BackButtonFollower(QWidget* screen, QWidget* back, QHBoxLayout* bar)
      : QObject(screen), _screen(screen), _back(back), _bar(bar) {
    screen->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _screen && event->type() == QEvent::Show && _back) {
      auto* app = dynamic_cast<ZeranoApp*>(Navigator::instance());
      const bool pushed = app && app->screens().contains(_screen);
      _back->setVisible(pushed);
      _bar->setContentsMargins(pushed ? 8 : 16, 0, 16, 0);
    }
    return false;
  }

 private:
  QWidget* _screen;
  QPointer<QWidget> _back;
  QHBoxLayout* _bar;
};

}  // namespace

QVBoxLayout* buildScreenFrame(QWidget* screen, const QString& title, bool withBack) {
  screen->setAutoFillBackground(true);
  QPalette pal = screen->palette();
  pal.setColor(QPalette::Window, argb(ZrColors::surfaceLowest));
  screen->setPalette(pal);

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
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAccessibleName(zr::tr(QStringLiteral("a11y_back")));
    back->setText(QStringLiteral("‹"));
    back->setFont(ZrText::sans({.size = 26}).font());
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setFixedSize(40, 40);
    back->setStyleSheet(QStringLiteral("QToolButton{color:#E1E2EB;border:none;}"));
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
  if (QWidget* back = bar->findChild<QWidget*>(QStringLiteral("backButton"), Qt::FindDirectChildrenOnly))
    parts << back;
  hideInShellPageArea(screen, parts, bar);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  outer->addLayout(body, 1);
  return body;
}

QScrollArea* makeScrollList(const QMargins& insets, QVBoxLayout** content) {
  auto* area = new QScrollArea;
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
  if (Navigator* nav = Navigator::instance()) nav->pop(screen);
}

QLabel* makeSectionTitle(const QString& text) {
  auto* label = new ZrLabel(
      text, ZrText::sans({.color = argb(ZrColors::textSecondary), .letterSpacing = 0.5,
                          .size = 12, .weight = 600}));
  label->setContentsMargins(2, 0, 0, 8);
  return label;
}

namespace {

QLabel* chevron() {
  auto* label = new ZrLabel(QStringLiteral("›"),
                            ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 18}));
  label->setFixedHeight(kRowHeight);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

class ElidedLabel : public ZrLabel {
 public:
  using ZrLabel::ZrLabel;
  QSize minimumSizeHint() const override { return {0, ZrLabel::minimumSizeHint().height()}; }
  QSize sizeHint() const override { return {0, ZrLabel::sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shown);
  }
};

}  // namespace

ZrCard* makeRow(const QString& label, const QString& value, bool withChevron,
                std::function<void()> onTap) {
  auto* inner = new QWidget;
  inner->setFixedHeight(kRowHeight);
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* l = new ZrLabel(label, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
  l->setObjectName(QStringLiteral("rowLabel"));
  h->addWidget(l);
  auto* v = new ElidedLabel(value, ZrText::sans({.size = 14}));
  v->setObjectName(QStringLiteral("rowValue"));
  h->addWidget(v, 1);
  if (withChevron) h->addWidget(chevron());
  ZrCard::Options options;
  options.onTap = std::move(onTap);
  auto* card = new ZrCard(inner, options);
  card->setAccessibleName(label);
  card->setProperty("rowLabel", label);
  card->setProperty("rowValue", value);
  return card;
}

void styleField(QWidget* field) {
  field->setMinimumHeight(44);
  field->setFont(ZrText::sans({.size = 14}).font());
  field->setStyleSheet(QStringLiteral(
      "QLineEdit{background:#0B0E14;color:#E1E2EB;border:1px solid rgba(43,46,58,153);"
      "border-radius:10px;padding:0 12px;}"
      "QLineEdit:focus{border:1.5px solid #2E5CFF;}"));
}

ZrCard* makeRedButton(const QString& text, std::function<void()> onTap) {
  auto* label = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::down), .size = 14,
                                                .weight = 600}));
  label->setAlignment(Qt::AlignCenter);
  ZrCard::Options options;
  options.padding = QMargins(14, 13, 14, 13);
  options.color = withOpacity(ZrColors::down, 0.10);
  options.borderColor = withOpacity(ZrColors::down, 0.35);
  options.onTap = std::move(onTap);
  auto* card = new ZrCard(label, options);
  card->setAccessibleName(text);
  return card;
}

ZrDialog::ZrDialog(QWidget* parent, const QString& title) : QDialog(parent) {
  setModal(true);
  setWindowTitle(title);
  setMinimumWidth(340);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 22, 24, 14);
  v->setSpacing(0);
  auto* t = new ZrLabel(title, ZrText::sans({.size = 18, .weight = 600}), this);
  t->setObjectName(QStringLiteral("dialogTitle"));
  v->addWidget(t);
  v->addSpacing(16);
  _body = new QVBoxLayout;
  _body->setSpacing(0);
  v->addLayout(_body);
  v->addSpacing(18);
  _buttons = new QWidget(this);
  auto* h = new QHBoxLayout(_buttons);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addStretch(1);
  v->addWidget(_buttons);
}

QAbstractButton* ZrDialog::addButton(const QString& text, int result, bool danger) {
  auto* b = new QPushButton(text, _buttons);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
  const QString colour = danger ? QStringLiteral("#FF6363") : QStringLiteral("#82A4FF");
  b->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}"
                                  "QPushButton:hover{background:rgba(255,255,255,12);"
                                  "border-radius:8px;}")
                       .arg(colour));
  connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
  _buttons->layout()->addWidget(b);
  return b;
}

void ZrDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argb(ZrColors::surface));
}

namespace {

// The result of an open dialog: its `finished` code, or 0 when the dialog is
// destroyed first (its page went away). After a destruction the waiting
// coroutine resumes from the event loop, once whatever destroyed the dialog
// has finished, so its guards see the owners as gone.
class DialogResult {
 public:
  explicit DialogResult(QDialog* dialog) : _dialog(dialog) {}

  bool await_ready() const noexcept { return !_dialog; }

  void await_suspend(std::coroutine_handle<> waiting) {
    auto wait = std::make_shared<Wait>();
    wait->waiting = waiting;
    wait->finished = QObject::connect(_dialog, &QDialog::finished, [this, wait](int result) {
      if (!wait->end()) return;
      _result = result;
      wait->waiting.resume();
    });
    wait->destroyed = QObject::connect(_dialog, &QObject::destroyed, [wait] {
      if (!wait->end()) return;
      QTimer::singleShot(0, QCoreApplication::instance(), [wait] { wait->waiting.resume(); });
    });
  }

  int await_resume() const noexcept { return _result; }

 private:
  struct Wait {
    std::coroutine_handle<> waiting;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
    bool over = false;
    // True for the first of the two endings only.
    bool end() {
      if (over) return false;
      over = true;
      QObject::disconnect(finished);
      QObject::disconnect(destroyed);
      return true;
    }
  };

  QPointer<QDialog> _dialog;
  int _result = 0;
};

}  // namespace

QCoro::Task<int> ZrDialog::ask(QDialog* dialog) {
  QPointer<QDialog> d = dialog;
  if (!d) co_return 0;
  d->open();
  DialogResult result(d.data());
  const int code = co_await result;
  if (d) d->deleteLater();
  co_return code;
}

}  // namespace zr

#include "frame/routes.h"

#include <QTimerEvent>

namespace zr {

ZrSpinner::ZrSpinner(int size, QColor color, QWidget* parent) : QWidget(parent), _color(color) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Show and hide events reach a widget also when an ancestor is shown or
// hidden, so the timer follows what the user can see.
void ZrSpinner::showEvent(QShowEvent*) {
  if (!_timer) _timer = startTimer(16);
}

void ZrSpinner::hideEvent(QHideEvent*) {
  if (_timer) killTimer(_timer);
  _timer = 0;
}

void ZrSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = qMax(2.0, width() / 10.0);
  QPen pen(_color, w);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
  p.drawArc(r, -_angle * 16, 270 * 16);
}

void ZrSpinner::timerEvent(QTimerEvent* e) {
  if (e->timerId() != _timer) return;
  _angle = (_angle + 8) % 360;
  update();
}

void pushScreenNamed(const QString& screen, const QVariant& argument) {
  Navigator* nav = Navigator::instance();
  if (!nav) return;
  QWidget* page = Routes::build(screen, argument);
  if (!page) return;
  auto shown = nav->push(page);  // started, not awaited
}

}  // namespace zr
