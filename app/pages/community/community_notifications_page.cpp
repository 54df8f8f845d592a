/*
 * Shows the community's notifications, marks them read and opens what they point to. _load fills
 * _items and redraw turns them into CmBody rows, built by _row when no kept widget fits. A tap
 * goes through _open, which awaits _markOne for an unread record before it pushes the target
 * screen; the bar button runs _markAll. Both marking paths change _items once their request
 * succeeds and then call redraw, so the read state reaches the rows by one route. The page can be
 * destroyed while a request is out, so the coroutines check a QPointer before touching it again.
 */
#include "pages/community/community_notifications_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_divider.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"
#include "ui/zr_tap_row.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLabel>

namespace zr {

namespace {


// The type's glyph in a circle: lighter when read.
class TypeBadge : public QWidget {
 public:
  TypeBadge(const QString& glyph, bool read) : _glyph(glyph), _read(read) { setFixedSize(32, 32); }
  // An unchanged state returns early and causes no repaint.
  void setRead(bool read) {
    if (read == _read) return;
    _read = read;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(ZrColors::accent, _read ? 0.10 : 0.22));
    p.drawEllipse(rect());
    // The 17 pixel glyph is centred in the 32 pixel badge: (32 - 17) / 2 = 7.5 on each side.
    paintCmGlyph(p, _glyph, QRectF(7.5, 7.5, 17, 17),
                 _read ? argb(ZrColors::textSecondary) : argb(ZrColors::accentLight));
  }

 private:
  QString _glyph;
  bool _read;
};

// The dot holds no state of its own: showRead adds it to an unread row and removes it from a read
// one.
class UnreadDot : public QWidget {
 public:
  UnreadDot() { setFixedSize(7, 7); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(kCmHeartRed));
    p.drawEllipse(rect());
  }
};

}  // namespace

PullRefreshList* CommunityNotificationsPage::list() const { return _list; }

// Maps a notification's type to a glyph name; an unknown or empty type gets the bell.
QString CommunityNotificationsPage::_icon(const QString& type) {
  if (type == QLatin1String("like")) return QStringLiteral("heart");
  if (type == QLatin1String("comment")) return QStringLiteral("comment");
  if (type == QLatin1String("follow")) return QStringLiteral("person_add");
  if (type == QLatin1String("review")) return QStringLiteral("verified");
  if (type == QLatin1String("group")) return QStringLiteral("group");
  if (type == QLatin1String("service")) return QStringLiteral("support");
  return QStringLiteral("bell");
}

CommunityNotificationsPage::CommunityNotificationsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CommunityNotificationsPage"));
  QVBoxLayout* outer = buildScreenFrame(this, zr::tr(QStringLiteral("cm_notifications")), true);
  if (QLabel* title = cmBarTitle(this)) {
    title->setFont(ZrText::display(16, {.weight = 700}).font());
  }
  _markAllButton = new QPushButton(zr::tr(QStringLiteral("cm_mark_all_read")), this);
  _markAllButton->setObjectName(QStringLiteral("markAllRead"));
  _markAllButton->setAccessibleName(_markAllButton->text());
  _markAllButton->setCursor(Qt::PointingHandCursor);
  _markAllButton->setFlat(true);
  _markAllButton->setFont(ZrText::sans({.size = 13, .weight = 600}).font());
  _markAllButton->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:6px 8px;}"
                                         "QPushButton:disabled{color:%2;}")
                                         .arg(cssColor(ZrColors::accentLight), cssColor(ZrColors::outline)));
  // The handlers hold a QPointer instead of a bare pointer, so one that runs after the page is
  // gone does nothing.
  QPointer<CommunityNotificationsPage> self(this);
  connect(_markAllButton, &QPushButton::clicked, this, [self] {
    if (self) auto t = self->_markAll();
  });
  if (QHBoxLayout* bar = cmBarLayout(this)) bar->addWidget(_markAllButton);
  // Passing a refresh action makes CmBody build its list as a PullRefreshList, which redraw relies
  // on when it casts the scroll area.
  _body = new CmBody(this, [self]() -> QCoro::Task<void> {
    if (self) co_await self->_load();
  });
  outer->addWidget(_body, 1);
  // redraw uses both the button and the body, so it comes after they are made. It draws the first
  // state before the request starts.
  redraw();
  // Dropping the returned task does not cancel a QCoro coroutine; the load runs on and redraws
  // when it ends.
  auto start = _load();
}

namespace {

// What a notification row shows apart from its read state.
QByteArray shownApartFromRead(QJsonObject n) {
  // `n` is a copy, so removing the field leaves the caller's record as it was. Two versions of a
  // record that differ only in "read" give the same bytes here.
  n.remove(QStringLiteral("read"));
  return cmRecordStamp(n);
}

// The read state of a row: the badge, the title's weight and the dot.
void showRead(QWidget* row, bool read) {
  // TypeBadge has no Q_OBJECT, so it is looked up as a QWidget by name and cast. The name
  // typeBadge must therefore stay on TypeBadge widgets alone within a row.
  if (auto* badge = static_cast<TypeBadge*>(row->findChild<QWidget*>(QStringLiteral("typeBadge")))) badge->setRead(read);
  if (auto* title = row->findChild<ZrLabel*>(QStringLiteral("notificationTitle"))) {
    // The style is read back from the label and only its weight changes, so size and colour stay
    // as _row set them.
    ZrTextStyle style = title->textStyle();
    style.weight = read ? 400 : 600;
    title->setTextStyle(style);
  }
  // The dot is there only while unread.
  QWidget* dot = row->findChild<QWidget*>(QStringLiteral("unreadDot"));
  if (read && dot) {
    dot->hide();
    // Unparenting takes the dot out of the row at once, so a later showRead does not find it while
    // its deletion is pending.
    dot->setParent(nullptr);
    dot->deleteLater();
  } else if (!read && !dot) {
    dot = new UnreadDot;
    dot->setObjectName(QStringLiteral("unreadDot"));
    // The cast needs the row's layout to be the QHBoxLayout that _row sets. The dot is appended,
    // which places it after the text column.
    static_cast<QHBoxLayout*>(row->layout())->addWidget(dot, 0, Qt::AlignVCenter);
  }
}

}  // namespace

// Builds the widget for the record at `index`. The index is used only while building; the tap
// handler keeps the record's key, because a reload can move the record to another place.
QWidget* CommunityNotificationsPage::_row(int index) {
  const QJsonObject n = _items.at(index).toObject();
  const bool read = cm::flag(n.value(QStringLiteral("read")));
  const QString key = cmRecordKey(n);
  QPointer<CommunityNotificationsPage> self(this);
  // The row stays while its record does: a tap finds the record's place now.
  auto* row = new ZrTapRow([self, key] {
    if (!self) return;
    for (int i = 0; i < self->_items.size(); ++i) {
      if (cmRecordKey(self->_items.at(i).toObject()) != key) continue;
      auto t = self->_open(i);
      return;
    }
  }, argb(ZrColors::white, 8));
  row->setObjectName(QStringLiteral("notificationRow"));
  // The update function in redraw compares this property with the new record to tell whether only
  // the read state changed.
  row->setProperty("shown", shownApartFromRead(n));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(16, 12, 16, 12);
  h->setSpacing(12);
  auto* badge = new TypeBadge(_icon(cm::text(n.value(QStringLiteral("type")))), read);
  badge->setObjectName(QStringLiteral("typeBadge"));
  h->addWidget(badge, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  QString title = cm::text(n.value(QStringLiteral("title")));
  // The type stands in for a title that is missing or not a string; a title that is an empty
  // string stays empty.
  if (!n.value(QStringLiteral("title")).isString()) title = cm::text(n.value(QStringLiteral("type")));
  auto* t = new ZrLabel(title, ZrText::sans({.size = 13, .weight = 600}), row);
  t->setObjectName(QStringLiteral("notificationTitle"));
  t->setWordWrap(true);
  col->addWidget(t);
  auto* body = new CmClampText(cm::text(n.value(QStringLiteral("body"))),
                               ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), 2, row);
  body->setObjectName(QStringLiteral("notificationBody"));
  col->addWidget(body);
  h->addLayout(col, 1);
  // This comes last because showRead finds the badge and title by name and adds the dot at the end
  // of the finished layout.
  showRead(row, read);
  return row;
}

void CommunityNotificationsPage::redraw() {
  // The button depends on there being items, not on there being unread ones.
  _markAllButton->setEnabled(!_items.isEmpty());
  if (_loading) {
    _body->showLoading();
    return;
  }
  if (_items.isEmpty()) {
    // The empty text cannot be pulled.
    _body->showText(zr::tr(QStringLiteral("cm_no_notifications")), QStringLiteral("emptyText"));
    return;
  }
  // Records with ids 5 and 7 give the keys id:5, line:id:7 and id:7. If 9 then arrives on top, the
  // list becomes id:9, line:id:5, id:5, line:id:7, id:7, and the three old widgets are kept and
  // moved.
  QList<CmRow> rows;
  for (int i = 0; i < _items.size(); ++i) {
    const QJsonObject n = _items.at(i).toObject();
    const QString key = cmRecordKey(n);
    // The line above each row but the first belongs to the row under it.
    if (i > 0) rows.append({QStringLiteral("line:") + key, QByteArray(), [] { return makeDivider(QStringLiteral("cmDivider")); }, {}});
    const QByteArray shown = shownApartFromRead(n);
    const bool read = cm::flag(n.value(QStringLiteral("read")));
    // The stamp includes "read", so marking a record changes it and CmBody calls the update
    // function. That answers false when anything else differs, and the row is rebuilt. Capturing
    // `i` holds because showRows calls build before it returns, while _items is unchanged.
    rows.append({key, cmRecordStamp(n), [this, i] { return _row(i); }, [shown, read](QWidget* row) {
                   // Marked read (or unread): the row changes in place.
                   if (row->property("shown").toByteArray() != shown) return false;
                   showRead(row, read);
                   return true;
                 }});
  }
  _body->showRows(rows);
  // Fetched again after each showRows, because showText drops the list and the next rows are then
  // shown in a new one.
  _list = qobject_cast<PullRefreshList*>(_body->scrollArea());
  _list->setObjectName(QStringLiteral("notificationList"));
}

QCoro::Task<void> CommunityNotificationsPage::_load() {
  QPointer<CommunityNotificationsPage> self(this);
  try {
    const QJsonObject reply = co_await CommunityApi::notifications();
    if (!self) co_return;
    _items = cm::items(reply);
  } catch (...) {
    if (!self) co_return;
  }
  // Reached after a failure too: the items held so far stay, and the spinner gives way to them.
  _loading = false;
  redraw();
}

QCoro::Task<void> CommunityNotificationsPage::_markOne(qint64 id) {
  QPointer<CommunityNotificationsPage> self(this);
  // A list with this one id limits the request to a single notification.
  const std::optional<QList<qint64>> ids = QList<qint64>{id};
  try {
    co_await CommunityApi::markNotificationsRead(ids);
    if (!self) co_return;
    // The list may have been reloaded meanwhile: find the record by id.
    for (qsizetype i = 0; i < _items.size(); ++i) {
      QJsonObject n = _items.at(i).toObject();
      if (cm::id(n.value(QStringLiteral("id"))) != id) continue;
      // Changed only after the request has succeeded, so a failed one leaves the row unread.
      n.insert(QStringLiteral("read"), true);
      _items[i] = n;
    }
    redraw();
  } catch (...) {
  }
}

QCoro::Task<void> CommunityNotificationsPage::_open(int index) {
  QPointer<CommunityNotificationsPage> self(this);
  if (index < 0 || index >= _items.size()) co_return;
  // The record is copied before the wait, since a reload meanwhile may replace _items and leave
  // `index` pointing at another record.
  const QJsonObject n = _items.at(index).toObject();
  if (!cm::flag(n.value(QStringLiteral("read")))) {
    const qint64 id = cm::id(n.value(QStringLiteral("id")));
    // _markOne swallows its own errors, so the target still opens when marking fails.
    co_await _markOne(id);
    if (!self) co_return;
  }
  const QString type = cm::text(n.value(QStringLiteral("target_type")));
  const QJsonValue target = n.value(QStringLiteral("target_id"));
  // Without a numeric target there is nothing to open, and the tap has only marked the record
  // read.
  if (!target.isDouble()) co_return;
  const qint64 targetId = cm::id(target);
  if (type == QLatin1String("post"))
    pushScreenNamed(QStringLiteral("PostDetailPage"), QVariantMap{{QStringLiteral("postId"), targetId}});
  else if (type == QLatin1String("user"))
    pushScreenNamed(QStringLiteral("UserProfilePage"), QVariantMap{{QStringLiteral("userId"), targetId}});
}

QCoro::Task<void> CommunityNotificationsPage::_markAll() {
  QPointer<CommunityNotificationsPage> self(this);
  // Left without a value, in contrast to the one-id list that _markOne sends.
  const std::optional<QList<qint64>> all;
  try {
    co_await CommunityApi::markNotificationsRead(all);
    if (!self) co_return;
    for (qsizetype i = 0; i < _items.size(); ++i) {
      QJsonObject n = _items.at(i).toObject();
      // "read" is set on the records held now, those a reload brought in during the wait included.
      // Records already read keep their stamp, so their rows are not touched by the redraw.
      n.insert(QStringLiteral("read"), true);
      _items[i] = n;
    }
    redraw();
  } catch (...) {
  }
}

// Makes the page available by name to the router; the argument passed on opening is ignored.
void registerCommunityNotificationsPage() {
  Routes::registerScreen(QStringLiteral("CommunityNotificationsPage"),
                         [](const QVariant&) -> QWidget* { return new CommunityNotificationsPage; });
}

}  // namespace zr
