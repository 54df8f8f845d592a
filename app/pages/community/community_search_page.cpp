/*
 * Turns a typed query into one list of people and posts. Return in the field or a press of the
 * glyph button starts _search(), which marks the page as loading, waits for the service, then
 * stores either the two result arrays or a failure text. After each of these changes redraw()
 * builds the body again from the fields alone. A generation number ties a reply to the search that
 * asked for it, so overlapping searches cannot mix their results.
 */
#include "pages/community/community_search_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_divider.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "services/net/error_text.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_states.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QLabel>

namespace zr {

namespace {


}  // namespace

// An alias "mia" with 3 likes and 2 comments gives "mia · ♥ 3 💬 2". A post without an author
// object still gets a line: toObject() then yields an empty object and the alias is looked up in
// that. Being static, it can be called from a row's builder that holds no pointer to the page.
QString CommunitySearchPage::_metaLine(const QJsonObject& post) {
  const QString alias = cm::text(post.value(QStringLiteral("author")).toObject().value(QStringLiteral("alias")));
  return alias + QStringLiteral(" · ♥ ") + QString::number(cm::count(post.value(QStringLiteral("like_count")))) +
         QStringLiteral(" 💬 ") + QString::number(cm::count(post.value(QStringLiteral("comment_count"))));
}

CommunitySearchPage::CommunitySearchPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CommunitySearchPage"));
  // The title is left empty because the query field takes the title label's place in the bar
  // further down.
  QVBoxLayout* outer = buildScreenFrame(this, QString(), true);
  QHBoxLayout* bar = cmBarLayout(this);
  QLabel* title = cmBarTitle(this);
  _query = new QLineEdit(this);
  _query->setObjectName(QStringLiteral("searchField"));
  _query->setPlaceholderText(zr::tr(QStringLiteral("cm_search_hint")));
  _query->setAccessibleName(zr::tr(QStringLiteral("cm_search_hint")));
  _query->setFont(ZrText::sans({.size = 15}).font());
  _query->setFrame(false);
  _query->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:%1;border:none;}")
      .arg(cssColor(ZrColors::text)));
  {
    // Placeholder text has a palette role of its own, so its colour is set here, apart from the
    // text colour in the style sheet.
    QPalette pal = _query->palette();
    pal.setColor(QPalette::PlaceholderText, argb(ZrColors::textSecondary));
    _query->setPalette(pal);
  }
  QPointer<CommunitySearchPage> self(this);
  connect(_query, &QLineEdit::returnPressed, this, [self] {
    // The coroutine starts running at the call and carries on after t is dropped, so the slot
    // returns while the reply is still awaited.
    if (self) auto t = self->_search();
  });
  _searchButton = new CmGlyphButton(QStringLiteral("search"), 20, argb(ZrColors::text), this);
  _searchButton->setObjectName(QStringLiteral("searchButton"));
  _searchButton->setAccessibleName(zr::tr(QStringLiteral("cm_search")));
  _searchButton->setFixedSize(40, 40);
  connect(_searchButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto t = self->_search();
  });
  if (bar && title) {
    // replaceWidget() hands back the layout item that held the title, and the caller owns it,
    // hence the delete. That frees only the item: the label is still a child of its parent and
    // would float over the bar if it were not hidden.
    delete bar->replaceWidget(title, _query);
    title->hide();
    bar->setStretchFactor(_query, 1);
    bar->addWidget(_searchButton);
  }
  _body = new CmBody(this);
  _body->setInsets(QMargins(16, 12, 16, 24), 10);
  outer->addWidget(_body, 1);
  redraw();
}

void CommunitySearchPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QPointer<QLineEdit> field(_query);
  // The zero timer moves the focus change to the next turn of the event loop, after the show event
  // has been handled. The field is held weakly in case it is gone by then.
  QTimer::singleShot(0, this, [field] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
}

void CommunitySearchPage::redraw() {
  // With "tea" on view, searching "tea" again passes false and searching "rice" passes true. The
  // first search passes true as well, since _shownQuery is still empty and an empty query is never
  // sent.
  if (_loading) {
    // The same query again keeps its results in view while it runs.
    _body->showLoading(_searchingQuery != _shownQuery);
    return;
  }
  // Before the first search the body holds a blank widget, so that "no results" is not claimed for
  // a search nobody made. _searched is never cleared, so this state does not come back.
  if (!_searched) {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("searchIdle"));
    _body->show(empty);
    return;
  }
  // Each row joins a key and a stamp to a function that builds its widget. The functions capture
  // copies of the record or text they need, not the page or a reference into its arrays, which a
  // later search replaces.
  QList<CmRow> rows;
  if (!_people.isEmpty()) {
    rows.append({QStringLiteral("peopleHeading"), QByteArray(), []() -> QWidget* {
                   auto* heading = new ZrLabel(zr::tr(QStringLiteral("cm_search_users")),
                                               ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12, .weight = 700}));
                   heading->setObjectName(QStringLiteral("peopleHeading"));
                   return heading;
                 }, {}});
    for (const QJsonValue& v : std::as_const(_people)) {
      const QJsonObject person = v.toObject();
      rows.append({QStringLiteral("person:") + cmRecordKey(person), cmRecordStamp(person), [person]() -> QWidget* {
                     const QString alias = cm::text(person.value(QStringLiteral("alias")));
                     auto* inner = new QWidget;
                     auto* h = new QHBoxLayout(inner);
                     h->setContentsMargins(0, 0, 0, 0);
                     h->setSpacing(12);
                     // People found never show a picture.
                     h->addWidget(makeRoundLetterAvatar(alias, QString(), 32, withOpacity(ZrColors::accent, 0.25), QStringLiteral("cmAvatar"), inner));
                     auto* name = new ZrLabel(alias, ZrText::sans({.size = 13.5, .weight = 600}), inner);
                     name->setObjectName(QStringLiteral("personName"));
                     h->addWidget(name, 1);
                     const qint64 id = cm::id(person.value(QStringLiteral("id")));
                     ZrCardOptions o;
                     o.padding = QMargins(8, 6, 8, 6);
                     o.color = Qt::transparent;
                     o.borderColor = Qt::transparent;
                     o.onTap = [id] { pushScreenNamed(QStringLiteral("UserProfilePage"), QVariantMap{{QStringLiteral("userId"), id}}); };
                     auto* row = new ZrCard(inner, o);
                     row->setObjectName(QStringLiteral("personRow"));
                     return row;
                   }, {}});
    }
    rows.append({QStringLiteral("peopleLine"), QByteArray(), [] { return makeDivider(QStringLiteral("cmDivider")); }, {}});
  }
  // A failed search empties both arrays, so its text is sure to be reached here. With people but
  // no posts the other branch adds nothing, and the list ends at the divider without a message.
  if (_people.isEmpty() && _posts.isEmpty()) {
    // A failed search says why in place of "no results".
    const QString text = _failure ? *_failure : zr::tr(QStringLiteral("cm_search_no_result"));
    const QString name = _failure ? QStringLiteral("searchFailure") : QStringLiteral("noResults");
    // The key is the same for both messages, so the stamp carries the name and the text to tell a
    // failure from "no results", or one failure from another.
    rows.append({QStringLiteral("none"), (name + QLatin1Char('\n') + text).toUtf8(),
                 [text, name] { return makeCentredText(text, name, 80); }, {}});
  } else {
    for (const QJsonValue& v : std::as_const(_posts)) {
      const QJsonObject post = v.toObject();
      rows.append({QStringLiteral("post:") + cmRecordKey(post), cmRecordStamp(post),
                   [post] { return makeCmPostCard(post, _metaLine(post), QStringLiteral("resultPost")); }, {}});
    }
  }
  _body->showRows(rows);
  _body->scrollArea()->setObjectName(QStringLiteral("searchResults"));
}

// An empty or blank query returns before the generation moves, so it neither disturbs a search
// under way nor clears what is shown.
QCoro::Task<void> CommunitySearchPage::_search() {
  QPointer<CommunitySearchPage> self(this);
  const QString query = _query->text().trimmed();
  if (query.isEmpty()) co_return;
  // If "tea" runs as generation 1 and "rice" starts as 2, the late "tea" reply finds 1 != 2 and
  // leaves without touching the arrays or _loading, which stays true until "rice" is answered.
  // After the wait self is tested first, because reading _generation needs a living page.
  const quint64 generation = ++_generation;
  _searchingQuery = query;
  _loading = true;
  _searched = true;
  redraw();
  try {
    const QJsonObject reply = co_await CommunityApi::search(query);
    if (!self || generation != _generation) co_return;
    _posts = reply.value(QStringLiteral("posts")).toArray();
    _people = reply.value(QStringLiteral("users")).toArray();
    _failure.reset();
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (!self || generation != _generation) co_return;
    // Earlier results are dropped, or redraw() would list them and never get to the failure text.
    _posts = QJsonArray();
    _people = QJsonArray();
    _failure = errorText(e, ErrorWording::retryLater());
  }
  _loading = false;
  redraw();
  // The same query searched again keeps the user's place; another one
  // shows its results from the top.
  if (query != _shownQuery) _body->scrollArea()->verticalScrollBar()->setValue(0);
  // Updated only after the comparison above, which needs the previous query. A failed search sets
  // it too, so a retry of the same words counts as the same query.
  _shownQuery = query;
}

void registerCommunitySearchPage() {
  Routes::registerScreen(QStringLiteral("CommunitySearchPage"),
                         [](const QVariant&) -> QWidget* { return new CommunitySearchPage; });
}

}  // namespace zr
