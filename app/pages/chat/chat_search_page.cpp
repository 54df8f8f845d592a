/*
 * Runs a message search and lists the hits as cards. The button and the return key start
 * _search(), which marks the page as loading, waits for the back-end and stores the hits, calling
 * rebuild() before and after the wait. rebuild() derives the whole row area from _loading,
 * _searched and _hits, so these have to be set first. A generation counter lets the newest search
 * win when replies come out of order.
 */
#include "pages/chat/chat_search_page.h"

#include "core/tr.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/chat/chat_home_ui.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_models.h"
#include "services/net/api.h"
#include "ui/text_styles.h"
#include "ui/zr_card.h"
#include "ui/plain_tool_tip.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QTextLine>

namespace zr {

namespace {

// A hit's value as text: missing or null gives "".
QString hitText(const QJsonObject& hit, const QString& key) {
  const QJsonValue v = hit.value(key);
  if (v.isUndefined() || v.isNull()) return {};
  return jsonValueText(v);
}

// A plain-text label of at most `lines` lines; what does not fit ends in an
// ellipsis on the last line.
class LinesLabel : public ZrLabel {
 public:
  // The base gets an empty text, since the shown text is worked out by relayout(). The ignored
  // width policy lets the label become narrower than its text, and 400 serves as the width until a
  // resize gives the real one.
  LinesLabel(const QString& text, const ZrTextStyle& style, int lines)
      : ZrLabel(QString(), style), _full(text), _lines(lines) {
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
    relayout(400);
  }
  const QString& fullText() const { return _full; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ZrLabel::resizeEvent(e);
    relayout(width());
  }

 private:
  void relayout(int width) {
    if (width <= 0) return;
    const QFontMetrics fm(font());
    QTextLayout layout(_full, font());
    layout.beginLayout();
    QString shown;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      ++lines;
      const QString part = _full.mid(line.textStart(), line.textLength());
      if (lines == _lines) {
        const bool more = line.textStart() + line.textLength() < _full.size();
        QString last = _full.mid(line.textStart());
        last.replace(QLatin1Char('\n'), QLatin1Char(' '));
        shown += more ? fm.elidedText(last, Qt::ElideRight, width) : part;
        break;
      }
      shown += part;
    }
    layout.endLayout();
    // Setting a text asks for a new layout, which can resize the label again, so an unchanged text
    // is skipped.
    if (text() != shown) setText(shown);
  }

  QString _full;
  int _lines;
};

}  // namespace

ChatSearchPage::ChatSearchPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChatSearchPage"));
  QVBoxLayout* body = buildScreenFrame(this, QString());
  // The title of the bar is the query field, with the search button after it.
  auto* bar = findChild<QWidget*>(QStringLiteral("appBar"));
  auto* barLayout = static_cast<QHBoxLayout*>(bar->layout());
  if (auto* title = bar->findChild<QWidget*>(QStringLiteral("appBarTitle"))) title->hide();
  _field = makeChatField(zr::tr(QStringLiteral("chat_search_messages")), QStringLiteral("search"));
  _field->setObjectName(QStringLiteral("searchField"));
  barLayout->addWidget(_field, 4);
  auto* go = new HeaderAction(QStringLiteral("search"), zr::tr(QStringLiteral("chat_search_messages")), nullptr);
  go->setObjectName(QStringLiteral("searchGo"));
  barLayout->addWidget(go);
  QPointer self = this;
  auto run = [self] {
    if (self) auto searching = self->_search();
  };
  QObject::connect(_field, &QLineEdit::returnPressed, this, run);
  QObject::connect(go, &QAbstractButton::clicked, this, run);

  QScrollArea* area = makeScrollList(QMargins(14, 14, 14, 14), &_rows);
  _rows->setSpacing(8);
  body->addWidget(area, 1);
  rebuild();
  // Focus is set from the event loop, once the constructor has returned and the page can be put on
  // screen.
  QTimer::singleShot(0, this, [self] {
    if (self) self->_field->setFocus();
  });
}

QCoro::Task<void> ChatSearchPage::_search() {
  QPointer self = this;
  const QString query = _field->text().trimmed();
  if (query.isEmpty()) co_return;
  // Each search keeps the number it started with. If search 1 replies after search 2 has begun,
  // mine is 1 and _generation is 2, so the reply is dropped and search 2 ends the loading state.
  const quint64 mine = ++_generation;
  _loading = true;
  _searched = true;
  rebuild();
  QJsonArray hits;
  try {
    hits = co_await ChatApi::searchMessages(query);
  } catch (...) {
    hits = QJsonArray();  // a failure reads as no hits
  }
  // A reply overtaken by a newer search changes nothing.
  if (!self || mine != _generation) co_return;
  _hits = hits;
  _loading = false;
  rebuild();
}

void ChatSearchPage::rebuild() {
  // takeAt() hands over the layout item, which is deleted here. The widget goes through
  // deleteLater() because one of its events may still be running, and hiding it keeps it off
  // screen until then.
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (_loading) {
    _rows->addSpacing(80);
    _rows->addWidget(new ZrSpinner(24), 0, Qt::AlignHCenter);
  } else if (_searched && _hits.isEmpty()) {
    _rows->addSpacing(80);
    auto* none = new ZrLabel(zr::tr(QStringLiteral("chat_search_no_result")),
                             ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
    none->setObjectName(QStringLiteral("noResult"));
    none->setAlignment(Qt::AlignCenter);
    _rows->addWidget(none);
  } else if (_searched) {
    for (const QJsonValue& value : std::as_const(_hits)) {
      const QJsonObject hit = value.toObject();
      auto* inner = new QWidget;
      auto* v = new QVBoxLayout(inner);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(4);
      auto* name = new ZrLabel(hitText(hit, QStringLiteral("conversation_name")),
                               ZrText::sans({.color = argb(ZrColors::accentLight), .size = 12}));
      name->setObjectName(QStringLiteral("hitName"));
      v->addWidget(name);
      auto* content = new LinesLabel(hitText(hit, QStringLiteral("content")), ZrText::sans({.size = 14}), 3);
      content->setObjectName(QStringLiteral("hitContent"));
      setPlainToolTip(content, content->fullText());
      v->addWidget(content);
      auto* card = new ZrCard(inner);
      card->setObjectName(QStringLiteral("hitCard"));
      _rows->addWidget(card);
    }
  }
  _rows->addStretch(1);
  emit rebuilt();
}

}  // namespace zr
