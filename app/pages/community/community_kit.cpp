/*
 * Builds the shared parts of the community's list screens and keeps row widgets alive across
 * reloads. CmBody holds one current child at a time, and showLoading, showText and showRows swap
 * it through show(). showRows matches new rows against built ones by key, then compares stamps to
 * decide whether a widget is kept, updated or rebuilt; cmRecordKey and cmRecordStamp supply both
 * for JSON records. The list is made on first use by ensureList, hidden while a spinner covers it,
 * and dropped when text replaces it.
 */
#include "pages/community/community_kit.h"

#include "ui/theme.h"
#include "ui/zr_spinner.h"
#include "ui/zr_states.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_ui.h"
#include "frame/routes.h"
#include "services/community/community_api.h"
#include "ui/text_styles.h"
#include "ui/zr_card.h"
#include "ui/pull_refresh_list.h"
#include "ui/zr_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <QTextLine>

namespace zr {

// Reads whichever input makeCmField made; a field with neither gives an empty string.
QString CmField::text() const { return line ? line->text() : multi ? multi->toPlainText() : QString(); }

void CmField::setText(const QString& text) const {
  if (line) line->setText(text);
  if (multi) multi->setPlainText(text);
}

// One of line and multi is set: `lines` of 1 or less makes the single-line input, more makes the
// multi-line one. The counter is created first because CharLimit is handed it together with the
// input, but it enters the column last and so sits underneath.
CmField makeCmField(QWidget* parent, const QString& objectName, const QString& hint, int limit, int lines) {
  CmField f;
  f.box = new QWidget(parent);
  auto* col = new QVBoxLayout(f.box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  const QFont font = ZrText::sans({.size = 14}).font();
  f.counter = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 11}), f.box);
  f.counter->setObjectName(objectName + QStringLiteral("Counter"));
  f.counter->setAlignment(Qt::AlignRight);
  if (lines <= 1) {
    f.line = new QLineEdit(f.box);
    f.line->setObjectName(objectName);
    f.line->setPlaceholderText(hint);
    f.line->setAccessibleName(hint);
    f.line->setFont(font);
    f.line->setStyleSheet(QStringLiteral(
        "QLineEdit{background:%1;color:%2;border:none;border-radius:10px;padding:9px 10px;}")
        .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::text)));
    col->addWidget(f.line);
    new CharLimit(f.line, limit, f.counter);
  } else {
    f.multi = new QPlainTextEdit(f.box);
    f.multi->setObjectName(objectName);
    f.multi->setPlaceholderText(hint);
    f.multi->setAccessibleName(hint);
    f.multi->setFont(font);
    // Tab moves on to the next control instead of typing a tab character.
    f.multi->setTabChangesFocus(true);
    f.multi->setStyleSheet(QStringLiteral(
        "QPlainTextEdit{background:%1;color:%2;border:none;border-radius:10px;padding:6px;}")
        .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::text)));
    // The height is fixed from the font, so longer text scrolls inside. With a line spacing of 17
    // and 4 lines it is 17 * 4 + 22 = 90 pixels.
    f.multi->setFixedHeight(QFontMetrics(font).lineSpacing() * lines + 22);
    col->addWidget(f.multi);
    new CharLimit(f.multi, limit, f.counter);
  }
  col->addWidget(f.counter);
  return f;
}

// ---------------------------------------------------------------- body

QString cmRecordKey(const QJsonObject& record) {
  const QJsonValue id = record.value(QStringLiteral("id"));
  // A numeric id such as 42 gives "id:42", which stays the same when the record's content changes,
  // so its row can be updated. Without one the key is the content itself, and a changed record
  // counts as a new row.
  if (id.isDouble()) return QStringLiteral("id:") + QString::number(qint64(id.toDouble()));
  return QString::fromUtf8(cmRecordStamp(record));
}

QByteArray cmRecordStamp(const QJsonObject& record) { return QJsonDocument(record).toJson(QJsonDocument::Compact); }

namespace {

// A widget leaving the screen: out of the tree at once (finders and
// readers no longer see it), deleted on the next turn (the change may come
// from one of its own buttons).
void dropWidget(QWidget* w) {
  // showText may pass a list that was not made yet.
  if (!w) return;
  w->hide();
  w->setParent(nullptr);
  w->deleteLater();
}

const char* const kTextProperty = "cmText";

}  // namespace

CmBody::CmBody(QWidget* parent, std::function<QCoro::Task<void>()> onRefresh)
    : QWidget(parent), _onRefresh(std::move(onRefresh)) {
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
}

// The list is only hidden and taken out of the layout, so its rows and scroll value survive the
// swap; other content is dropped for good.
void CmBody::show(QWidget* content) {
  if (_current == content) return;
  if (_current) {
    QWidget* gone = _current;
    gone->hide();
    _layout->removeWidget(gone);
    if (gone != _list.data()) dropWidget(gone);
  }
  _current = content;
  if (content->parentWidget() != this) content->setParent(this);
  _layout->addWidget(content, 1);
  // Setting a parent hides a widget, and a returning list was hidden when it was swapped out, so
  // the content has to be shown explicitly.
  content->show();
}

// The values are stored for a list made later and applied at once to one that exists.
void CmBody::setInsets(const QMargins& insets, int spacing) {
  _insets = insets;
  _spacing = spacing;
  if (_column) {
    _column->setContentsMargins(insets);
    _column->setSpacing(spacing);
  }
}

void CmBody::showLoading(bool overList) {
  if (listShown() && !overList) return;
  // A spinner already on screen keeps running rather than being replaced by a new one.
  if (_current && _current->objectName() == QLatin1String("cmSpinner")) return;
  show(centredSpinner(QStringLiteral("cmSpinner")));
}

void CmBody::showText(const QString& text, const QString& objectName, int topOffset) {
  clearRows();
  // What decides the look is joined into one string and kept on the box as a property, so asking
  // for the same text again leaves the box alone, while another offset or name makes a new one.
  const QString what = objectName + QLatin1Char('\n') + QString::number(topOffset) + QLatin1Char('\n') + text;
  if (_current && _current->property(kTextProperty).toString() == what) return;
  QWidget* box = makeCentredText(text, objectName, topOffset);
  box->setProperty(kTextProperty, what);
  // This runs while _list still points at the list, so show() just hides it and the drop happens
  // once, below.
  show(box);
  // Nothing to keep a place in: the list goes (the text is not pulled).
  dropWidget(_list);
  // Deletion is deferred, so the QPointer would not be null yet. Clearing it by hand makes the
  // next ensureList build a new list instead of reusing the dying one; _column belongs to the old
  // list and goes with it.
  _list = nullptr;
  _column = nullptr;
}

void CmBody::ensureList() {
  if (_list) return;
  if (_onRefresh) {
    auto* pulled = new PullRefreshList(_onRefresh, this);
    _list = pulled;
    _column = pulled->contentLayout();
  } else {
    QVBoxLayout* column = nullptr;
    _list = makeScrollList(QMargins(), &column);
    _list->setParent(this);
    _column = column;
  }
  // The list is already a child of the body here, so it stays hidden until show() puts it into the
  // layout.
  _list->hide();
  _column->setContentsMargins(_insets);
  _column->setSpacing(_spacing);
}

void CmBody::clearRows() {
  for (const Built& b : std::as_const(_rows)) dropWidget(b.widget);
  _rows.clear();
  _order.clear();
}

void CmBody::showRows(const QList<CmRow>& rows) {
  ensureList();
  // The built rows move aside and each listed key takes its entry out again, so what is left in
  // `before` after the loop is no longer listed.
  QHash<QString, Built> before = std::move(_rows);
  _rows.clear();
  QList<QWidget*> order;
  order.reserve(rows.size());
  QHash<QString, int> seen;
  for (const CmRow& r : rows) {
    QString key = r.key;
    // Repeats are numbered by appearance: three rows with key a become a, a#1 and a#2, so each has
    // its own entry in _rows.
    if (const int n = seen[r.key]++; n > 0) key += QLatin1Char('#') + QString::number(n);
    Built b = before.take(key);
    // Equal stamps leave the widget untouched. On a different stamp `update` gets the first
    // chance; without one, or when it answers false, the widget is dropped and built anew below.
    if (b.widget && b.stamp != r.stamp && !(r.update && r.update(b.widget))) {
      dropWidget(b.widget);
      b.widget = nullptr;
    }
    if (!b.widget) b.widget = r.build();
    b.stamp = r.stamp;
    _rows.insert(key, b);
    order << b.widget;
  }
  for (const Built& b : std::as_const(before)) dropWidget(b.widget);
  // Widget pointers are compared, so a rebuilt row counts as a change even in its old place. When
  // the same widgets stand in the same order, layout, stacking and tab order are left alone.
  if (order != _order) {
    // The column takes the rows in their new order; kept rows only move.
    while (QLayoutItem* item = _column->takeAt(0)) delete item;
    for (QWidget* w : std::as_const(order)) {
      _column->addWidget(w);
      w->show();  // a new row shows at once, not on the next turn
    }
    // The stretch takes the spare height, so a few rows stay together at the top.
    _column->addStretch(1);
    // The children follow the column's order too (what finders and screen
    // readers go by).
    for (QWidget* w : std::as_const(order)) w->raise();
    // So does the keyboard: Tab goes through the rows' controls in order.
    QWidget* previous = nullptr;
    for (QWidget* w : std::as_const(order)) {
      QList<QWidget*> stops;
      if (w->focusPolicy() & Qt::TabFocus) stops << w;
      for (QWidget* c : w->findChildren<QWidget*>())
        if (c->focusPolicy() & Qt::TabFocus) stops << c;
      for (QWidget* stop : std::as_const(stops)) {
        // Each stop is chained behind the one before it, across the border between two rows as
        // well.
        if (previous) QWidget::setTabOrder(previous, stop);
        previous = stop;
      }
    }
    _order = order;
  }
  show(_list.data());
}

QLabel* cmBarTitle(QWidget* screen) { return screen->findChild<QLabel*>(QStringLiteral("appBarTitle")); }

// Null when the screen has no widget named appBar or its layout is not horizontal, so callers
// check before adding to it.
QHBoxLayout* cmBarLayout(QWidget* screen) {
  QWidget* bar = screen->findChild<QWidget*>(QStringLiteral("appBar"));
  return bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
}

QWidget* makeCmPostCard(const QJsonObject& post, const QString& metaLine, const QString& objectName) {
  auto* inner = new QWidget;
  auto* pc = new QVBoxLayout(inner);
  pc->setContentsMargins(0, 0, 0, 0);
  pc->setSpacing(6);
  const QString title = cm::text(post.value(QStringLiteral("title")));
  if (!title.isEmpty()) {
    auto* t = new ZrLabel(title, ZrText::sans({.size = 14, .weight = 700}), inner);
    t->setObjectName(QStringLiteral("postTitle"));
    t->setWordWrap(true);
    pc->addWidget(t);
  }
  auto* body = new CmClampText(cm::text(post.value(QStringLiteral("body"))),
                               ZrText::sans({.height = 1.4, .size = 13}), 3, inner);
  body->setObjectName(QStringLiteral("postBody"));
  pc->addWidget(body);
  if (!metaLine.isEmpty()) {
    auto* meta = new ZrLabel(metaLine, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 11}), inner);
    meta->setObjectName(QStringLiteral("postMeta"));
    pc->addWidget(meta);
  }
  // The id is copied into the tap handler, which then needs nothing from `post` after this
  // function returns.
  const qint64 id = cm::id(post.value(QStringLiteral("id")));
  ZrCardOptions o;
  o.padding = QMargins(14, 12, 14, 12);
  o.onTap = [id] {
    pushScreenNamed(QStringLiteral("PostDetailPage"), QVariantMap{{QStringLiteral("postId"), id}});
  };
  auto* card = new ZrCard(inner, o);
  card->setObjectName(objectName);
  return card;
}

}  // namespace zr
