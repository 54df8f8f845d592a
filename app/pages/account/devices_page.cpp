/*
 * Shows the devices logged in to the account as cards and signs out any but the current one. A
 * read sets the loading flag, rebuilds, waits for the store and rebuilds again; the rebuild picks
 * one view: spinner, cards, error with retry, or the empty text. Cards are made on demand from the
 * stored JSON array. A sign-out goes through confirmation, request and a new read, and keeps its
 * stage per device id in a hash that existing and newly built rows both follow. The page may close
 * during a wait, so the coroutines test a QPointer before going on.
 */
#include "pages/account/devices_page.h"

#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "core/json_text.h"
#include "core/tr.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"
#include "frame/routes.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "ui/zr_dialog.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "ui/lazy_row_list.h"
#include "ui/pull_refresh_list.h"
#include "pages/account/load_error_view.h"
#include "services/net/error_text.h"
#include "ui/zr_sheets.h"

#include <QHBoxLayout>
#include <cmath>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace zr {

namespace {

// The platform icon: a phone (rounded with a notch for the iPhone form, with
// a camera dot for the Android form) or a monitor.
class PlatformIcon : public QWidget {
 public:
  PlatformIcon(DevicesPage::Icon icon, QWidget* parent = nullptr) : QWidget(parent), _icon(icon) {
    setFixedSize(38, 38);
    // Exposes the drawn kind as a plain number, so it can be read from outside without access to
    // this local class.
    setProperty("icon", int(icon));
  }

 protected:
  // Paints a rounded tile and outlines the device on it. The coordinates are fixed for the
  // 38-pixel square: the phone body starts at 13, 9 and measures 12 by 20, so its centre is 19,
  // 19, the middle of the tile.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(ZrColors::surfaceHigh));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    const QColor c = argb(ZrColors::textSecondary);
    p.setPen(QPen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    switch (_icon) {
      case DevicesPage::Icon::iPhone:
        p.drawRoundedRect(QRectF(13, 9, 12, 20), 3, 3);
        p.drawLine(QPointF(17, 11.5), QPointF(21, 11.5));
        break;
      case DevicesPage::Icon::android:
        p.drawRoundedRect(QRectF(13, 9, 12, 20), 1.5, 1.5);
        p.drawLine(QPointF(13, 26), QPointF(25, 26));
        // The brush is set only now, so that the body above stays an outline and just the camera
        // dot is filled.
        p.setBrush(c);
        p.drawEllipse(QPointF(19, 11.8), 0.8, 0.8);
        break;
      case DevicesPage::Icon::computer:
        p.drawRoundedRect(QRectF(9, 11, 20, 13), 1.5, 1.5);
        p.drawLine(QPointF(15, 28), QPointF(23, 28));
        p.drawLine(QPointF(19, 24), QPointF(19, 28));
        break;
    }
  }

 private:
  DevicesPage::Icon _icon;
};

QString textField(const QJsonObject& o, const char* key) {
  return jsonValueText(o.value(QLatin1String(key)), JsonTextRule::scalar());
}

}  // namespace

DevicesPage::DevicesPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DevicesPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("dev_title")));
  _body = new QStackedWidget(this);
  body->addWidget(_body, 1);
  // Only the cards in view are built: a long answer costs no more than a
  // screenful of cards.
  _list = new LazyRowList;
  _list->setObjectName(QStringLiteral("deviceList"));
  _list->setInsets(QMargins(14, 20, 14, 24));
  _list->setSpacing(10);
  // Both callbacks index into `_devices`, so the row count given to the list must never exceed the
  // size of that array; `rebuild` sets the two in step.
  _list->rowHeight = [this](int index, int width) { return _cardHeight(index, width); };
  _list->buildRow = [this](int index) { return _card(_devices.at(index).toObject()); };
  QPointer self = this;
  // The refresh lasts as long as the read it awaits. A pull during a running read ends at once and
  // starts no second one.
  _list->setOnRefresh([self]() -> QCoro::Task<void> {
    if (self && !self->_loading) co_await self->_load();
  });
  _body->addWidget(_list);
  rebuild();
  // A QCoro task starts running at the call, up to its first real wait, and dropping the returned
  // handle does not cancel it.
  auto loading = _load();  // started, not awaited
}

DevicesPage::~DevicesPage() = default;

// The comparison ignores case, so "iOS" and "ios" both give the phone with the notch. An empty or
// unknown platform falls through to the monitor.
DevicesPage::Icon DevicesPage::_icon(const QString& platform) {
  const QString p = platform.toLower();
  if (p == QLatin1String("ios")) return Icon::iPhone;
  if (p == QLatin1String("android")) return Icon::android;
  return Icon::computer;
}

// Cuts by length without parsing: a 19-character time loses its last 3 characters, and one of 16
// or fewer stays as it is.
QString DevicesPage::_shortTime(const QString& text) {
  return text.size() > 16 ? text.left(16) : text;
}

void DevicesPage::_toast(const QString& text) { showToast(this, text, true); }

// Brings the stacked widget in line with `_loading`, `_devices` and `_loadError`, so change those
// first and then call this. If a read fails while older devices are known, the cards return and
// the toast alone tells of the failure; the error view needs an empty array.
void DevicesPage::rebuild() {
  // The list stays; the state views (loading, failure, empty) come and go.
  for (int n = _body->count() - 1; n >= 0; --n) {
    QWidget* w = _body->widget(n);
    if (w == _list) continue;
    _body->removeWidget(w);
    w->hide();
    // Deletion is deferred because this can run inside the retry callback of the very view being
    // removed: the callback calls `_load`, which rebuilds before its first wait.
    w->deleteLater();
  }
  const bool listed = !_loading && !_devices.isEmpty();
  // While loading, the count is 0 although `_devices` still holds the previous answer.
  _list->setCount(listed ? int(_devices.size()) : 0);
  if (listed) {
    _body->setCurrentWidget(_list);
    emit rebuilt();
    return;
  }
  QWidget* shown = nullptr;
  if (_loading) {
    shown = new QWidget;
    auto* l = new QVBoxLayout(shown);
    l->addWidget(new ZrSpinner(24), 0, Qt::AlignCenter);
    shown->setObjectName(QStringLiteral("loading"));
  } else if (_devices.isEmpty() && !_loadError.isEmpty()) {
    // A failed read is not an empty list: the error and a way to read again.
    QPointer self = this;
    shown = makeLoadError(_loadError, [self] {
      if (self && !self->_loading) auto reload = self->_load();  // started, not awaited
    });
  } else {
    auto* empty = new ZrLabel(zr::tr(QStringLiteral("dev_empty")),
                              ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
    empty->setAlignment(Qt::AlignCenter);
    empty->setObjectName(QStringLiteral("emptyText"));
    shown = empty;
  }
  _body->addWidget(shown);
  _body->setCurrentWidget(shown);
  emit rebuilt();
}

// Returns the height of a card without building the real one. The first request for a width and
// kind builds a sample card, measures it and stores the result; later ones are answered from
// `_heights`.
int DevicesPage::_cardHeight(int index, int width) {
  // Cards differ in height only by the current device's chip and the other
  // devices' sign-out button: one sample of each kind is measured per width.
  const bool current = _devices.at(index).toObject().value(QStringLiteral("current")) == QJsonValue(true);
  // The lowest bit holds the kind and the rest the width: at width 360 the current device has key
  // 721 and the others share 720.
  const quint64 key = (quint64(quint32(width)) << 1) | (current ? 1 : 0);
  if (const auto found = _heights.constFind(key); found != _heights.constEnd()) return *found;
  // The sample has no "id", so its card is never busy and carries no `deviceId`.
  const QJsonObject sample{{QStringLiteral("platform"), QStringLiteral("ios")},
                           {QStringLiteral("device_name"), QStringLiteral("M")},
                           {QStringLiteral("ip"), QStringLiteral("0")},
                           {QStringLiteral("last_seen_at"), QStringLiteral("0")},
                           {QStringLiteral("current"), current}};
  // The probe serves only the measurement and is deleted when the method returns.
  std::unique_ptr<QWidget> probe(_card(sample));
  const int height = LazyRowList::heightOf(probe.get(), width);
  _heights.insert(key, height);
  return height;
}

// Builds one card from its JSON object. The current device gets a chip and no sign-out button;
// only a JSON `true` marks it, not 1 or "true". A row built during a running sign-out starts out
// busy, because the state is read from `_removing` here.
QWidget* DevicesPage::_card(const QJsonObject& device) {
  const QString platform = textField(device, "platform");
  const QString name = textField(device, "device_name");
  const bool current = device.value(QStringLiteral("current")) == QJsonValue(true);
  auto* inner = new QWidget;
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  auto* icon = new PlatformIcon(_icon(platform));
  icon->setObjectName(QStringLiteral("platformIcon"));
  h->addWidget(icon, 0, Qt::AlignVCenter);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* nameLabel = new ZrLabel(QString(), ZrText::sans({.color = Qt::white, .size = 14, .weight = 600}));
  nameLabel->setObjectName(QStringLiteral("deviceName"));
  // A device without a name is shown by its platform text.
  nameLabel->setText(name.isEmpty() ? platform : name);
  top->addWidget(nameLabel);
  if (current) {
    ZrTextBox::Look look;
    look.style = ZrText::sans({.color = argb(ZrColors::up), .size = 12});
    look.background = withOpacity(ZrColors::up, 0.15);
    look.radius = 4;
    look.padH = 6;
    look.padV = 2;
    auto* chip = new ZrTextBox(zr::tr(QStringLiteral("dev_current")), look);
    chip->setObjectName(QStringLiteral("currentChip"));
    top->addWidget(chip, 0, Qt::AlignVCenter);
  }
  top->addStretch(1);
  lines->addLayout(top);
  lines->addSpacing(4);
  auto* ip = new ZrLabel(QString(), ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}));
  ip->setObjectName(QStringLiteral("deviceIp"));
  ip->setText(textField(device, "ip"));
  lines->addWidget(ip);
  lines->addSpacing(2);
  auto* last = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  last->setObjectName(QStringLiteral("deviceLastSeen"));
  last->setText(zr::tr(QStringLiteral("dev_last")) + QLatin1Char(' ') +
                _shortTime(textField(device, "last_seen_at")));
  lines->addWidget(last);
  h->addLayout(lines, 1);
  if (!current) {
    const std::optional<qint64> id = _idOf(device);
    // `value` gives false for an unknown id as well as for an open confirmation, so only a request
    // already sent makes the row busy.
    const bool busy = id && _removing.value(*id);
    auto* spinner = new ZrSpinner(16, argb(ZrColors::down));
    spinner->setObjectName(QStringLiteral("offlineSpinner"));
    spinner->setVisible(busy);
    h->addWidget(spinner, 0, Qt::AlignVCenter);
    auto* off = new QPushButton(zr::tr(QStringLiteral("dev_offline")));
    off->setObjectName(QStringLiteral("offlineButton"));
    off->setAccessibleName(zr::tr(QStringLiteral("dev_offline")));
    off->setFlat(true);
    off->setCursor(Qt::PointingHandCursor);
    off->setFont(ZrText::sans({.size = 13, .weight = 600}).font());
    off->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:6px;}"
                                      "QPushButton:disabled{color:%2;}")
                           .arg(cssColor(ZrColors::down), cssColor(ZrColors::textSecondary)));
    off->setEnabled(!busy);
    QPointer self = this;
    // The handler holds its own copy of the device, as `device` is a reference to an object that
    // may be gone once the card is built.
    connect(off, &QPushButton::clicked, this, [self, device] {
      if (self) auto removing = self->_confirmRemove(device);  // started, not awaited
    });
    h->addWidget(off, 0, Qt::AlignVCenter);
  }
  auto* card = new ZrCard(inner);
  card->setObjectName(QStringLiteral("deviceCard"));
  // `_showBusy` finds the row by this property; a card without a usable id is never matched.
  if (const std::optional<qint64> id = _idOf(device)) card->setProperty("deviceId", *id);
  return card;
}

// JSON numbers arrive as doubles, so the id is accepted only where a double holds whole numbers
// exactly; the limit lies just below 2^53. 42 gives 42, while 12.5, the string "42" and a missing
// id give nothing.
std::optional<qint64> DevicesPage::_idOf(const QJsonObject& device) {
  const QJsonValue id = device.value(QStringLiteral("id"));
  const double raw = id.toDouble();
  if (!id.isDouble() || raw != std::floor(raw) || std::abs(raw) >= 9.0e15) return std::nullopt;
  return qint64(raw);
}

void DevicesPage::_showBusy(qint64 id, bool busy) {
  if (busy) _removing.insert(id, true);
  else _removing.remove(id);
  // The rows in view change in place; rows built later read `_removing`.
  for (int index : _list->builtRows()) {
    QWidget* row = _list->rowWidget(index);
    if (!row || row->property("deviceId") != QVariant(id)) continue;
    if (auto* off = row->findChild<QPushButton*>(QStringLiteral("offlineButton"))) off->setEnabled(!busy);
    if (auto* spinner = row->findChild<QWidget*>(QStringLiteral("offlineSpinner"))) spinner->setVisible(busy);
  }
}

// Reads the devices anew. A failure keeps the previous array and stores the message, a success
// replaces the array and clears it.
QCoro::Task<void> DevicesPage::_load() {
  QPointer self = this;
  _loading = true;
  rebuild();
  std::exception_ptr error;
  QJsonArray list;
  try {
    list = co_await AuthStore::instance().devices();
  } catch (...) {
    // The exception is kept rather than handled here, so that one test of `self` covers both
    // outcomes before the page is touched.
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    _loadError = errorText(error, ErrorWording::updateFailed());
    _toast(_loadError);
  } else {
    _loadError.clear();
    // The list has 0 rows at this point, set by the rebuild above, so its callbacks cannot meet a
    // half-changed array.
    _devices = list;
  }
  _loading = false;
  rebuild();
}

// Takes the device by value: the coroutine outlives the click, and the card with its handler may
// be deleted during a wait.
QCoro::Task<void> DevicesPage::_confirmRemove(QJsonObject device) {
  QPointer self = this;
  const std::optional<qint64> id = _idOf(device);
  // One sign-out per device at a time: a second tap while it is asked for or
  // under way opens nothing and sends nothing.
  if (id && _removing.contains(*id)) co_return;
  if (id) _removing.insert(*id, false);
  QCoro::Task<bool> asking =
      confirmDanger(this, QStringLiteral("offlineDialog"), zr::tr(QStringLiteral("dev_offline")),
                    zr::tr(QStringLiteral("dev_offline_confirm")), zr::tr(QStringLiteral("dev_offline")),
                    {.wrap = false, .greyCancel = false, .cancelName = {}, .confirmName = {}});
  const bool confirmed = co_await std::move(asking);
  if (!self) co_return;
  // Without a usable id there is nothing to send, so even a confirmed sign-out ends with the
  // failure toast.
  if (!confirmed || !id) {
    if (id) _removing.remove(*id);
    if (confirmed) _toast(zr::tr(QStringLiteral("update_failed")));
    co_return;
  }
  // Busy from here: the request is on its way.
  _showBusy(*id, true);
  std::exception_ptr error;
  try {
    co_await AuthStore::instance().removeDevice(*id);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  // Cleared before the outcome is looked at, so after an error the button works again for another
  // try.
  _showBusy(*id, false);
  if (error) {
    _toast(errorText(error, ErrorWording::updateFailed()));
    co_return;
  }
  // The card disappears through a new read of the list, not by editing `_devices` here.
  co_await _load();
}

void registerDevicesPage() {
  Routes::registerScreen(QStringLiteral("DevicesPage"),
                         [](const QVariant&) -> QWidget* { return new DevicesPage; });
}

}  // namespace zr
