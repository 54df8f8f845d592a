/*
 * One screen with two states: the list of topics, and the posts of a single topic. Whether
 * _openTopic holds a slug decides which one redraw() builds, along with the title and the back
 * controls. The constructor starts the one request for the topics; a tap on a row requests that
 * topic's posts, and the state switches only once the reply is in. Going back needs no request,
 * because _topics is kept.
 */
#include "pages/community/community_topics_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QLabel>

namespace zr {

namespace {


}  // namespace

CommunityTopicsPage::CommunityTopicsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CommunityTopicsPage"));
  QVBoxLayout* outer = buildScreenFrame(this, zr::tr(QStringLiteral("cm_topics")), true);
  if (QLabel* title = cmBarTitle(this)) title->setFont(ZrText::display(16, {.weight = 700}).font());
  // Looked up by object name, so this must come after buildScreenFrame(), which sets up the bar.
  // The result may be null, and later uses check for that.
  _screenBack = findChild<QWidget*>(QStringLiteral("backButton"));
  _topicBack = new CmGlyphButton(QStringLiteral("back"), 20, argb(ZrColors::text), this);
  _topicBack->setObjectName(QStringLiteral("topicBack"));
  _topicBack->setFixedSize(40, 40);
  _topicBack->hide();
  connect(_topicBack, &QAbstractButton::clicked, this, [this] { _backToList(); });
  // The arrow goes to index 1, right after the screen's own back control, or to index 0 when there
  // is none. As only one of the two shows at a time, the arrow appears where the other stood.
  if (QHBoxLayout* bar = cmBarLayout(this)) bar->insertWidget(_screenBack ? 1 : 0, _topicBack);
  _body = new CmBody(this);
  _body->setInsets(QMargins(16, 12, 16, 24), 10);
  outer->addWidget(_body, 1);
  redraw();
  // Started last because the coroutine runs inside this call up to its first real wait, and its
  // redraw() needs _body and _topicBack to exist. The redraw() before it shows the loading state,
  // as _loading begins as true.
  auto start = _load();
}

void CommunityTopicsPage::showEvent(QShowEvent* event) {
  if (_screenBack) _screenBackShown = _screenBack->isVisibleTo(this);
  QWidget::showEvent(event);
  placeBackControls();
}

// With _screenBackShown true, the list shows the screen's control and an open topic shows the
// arrow. With it false, the list shows neither and an open topic still shows the arrow, so there
// is a way back to the list in both cases.
void CommunityTopicsPage::placeBackControls() {
  // The screen's own back control follows whether the screen was pushed;
  // while a topic is open the in-screen arrow stands in its place.
  if (_screenBack) _screenBack->setVisible(!_openTopic && _screenBackShown);
  _topicBack->setVisible(_openTopic.has_value());
}

// The title and the back controls are set before the early returns, so they are also right while
// loading and when there is nothing to list.
void CommunityTopicsPage::redraw() {
  if (QLabel* title = cmBarTitle(this)) setPlainText(title, _openTopic ? *_openTopic : zr::tr(QStringLiteral("cm_topics")));
  placeBackControls();
  if (_loading) {
    _body->showLoading();
    return;
  }
  if (!_openTopic && _topics.isEmpty()) {
    _body->showText(zr::tr(QStringLiteral("cm_no_topics")), QStringLiteral("emptyText"));
    return;
  }
  if (_openTopic && _topicPosts.isEmpty()) {
    _body->showText(zr::tr(QStringLiteral("cm_no_posts")), QStringLiteral("emptyText"));
    return;
  }
  QPointer<CommunityTopicsPage> self(this);
  QList<CmRow> rows;
  if (!_openTopic) {
    for (const QJsonValue& v : std::as_const(_topics)) {
      const QJsonObject topic = v.toObject();
      // The topic is captured by value and the page through a QPointer, so a row or its tap
      // handler never reaches into a page that has been destroyed.
      rows.append({QStringLiteral("topic:") + cm::text(topic.value(QStringLiteral("slug"))), cmRecordStamp(topic), [self, topic]() -> QWidget* {
                     auto* inner = new QWidget;
                     auto* h = new QHBoxLayout(inner);
                     h->setContentsMargins(0, 0, 0, 0);
                     h->setSpacing(10);
                     auto* texts = new QVBoxLayout;
                     texts->setSpacing(3);
                     auto* name = new ZrLabel(QStringLiteral("#") + cm::text(topic.value(QStringLiteral("name"))),
                                              ZrText::sans({.size = 14, .weight = 600}), inner);
                     name->setObjectName(QStringLiteral("topicName"));
                     texts->addWidget(name);
                     // The number is put in place of "{n}", which lets each language choose where
                     // it stands: "{n} posts" with 12 becomes "12 posts".
                     auto* count = new ZrLabel(
                         zr::tr(QStringLiteral("cm_topic_post_count"))
                             .replace(QStringLiteral("{n}"), QString::number(cm::count(topic.value(QStringLiteral("post_count"))))),
                         ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 11}), inner);
                     count->setObjectName(QStringLiteral("topicCount"));
                     texts->addWidget(count);
                     h->addLayout(texts, 1);
                     h->addWidget(new CmGlyph(QStringLiteral("chevron"), 18, argb(ZrColors::textSecondary), inner));
                     const QString slug = cm::text(topic.value(QStringLiteral("slug")));
                     ZrCardOptions o;
                     o.padding = QMargins(14, 12, 10, 12);
                     o.onTap = [self, slug] {
                       if (self) auto t = self->_open(slug);
                     };
                     auto* card = new ZrCard(inner, o);
                     card->setObjectName(QStringLiteral("topicRow"));
                     return card;
                   }, {}});
    }
  } else {
    for (const QJsonValue& v : std::as_const(_topicPosts)) {
      const QJsonObject post = v.toObject();
      rows.append({QStringLiteral("post:") + cmRecordKey(post), cmRecordStamp(post),
                   [post] { return makeCmPostCard(post, QString(), QStringLiteral("topicPost")); }, {}});
    }
  }
  _body->showRows(rows);
  _body->scrollArea()->setObjectName(_openTopic ? QStringLiteral("topicPosts") : QStringLiteral("topicList"));
}

// On failure _topics keeps its initial empty value, and redraw() then shows the same text as for a
// reply without topics. _loading is cleared on both paths, which ends the loading state.
QCoro::Task<void> CommunityTopicsPage::_load() {
  QPointer<CommunityTopicsPage> self(this);
  try {
    const QJsonArray reply = co_await CommunityApi::topics();
    if (!self) co_return;
    _topics = reply;
  } catch (...) {
    if (!self) co_return;
  }
  _loading = false;
  redraw();
}

// The slug is taken by value so that the coroutine owns its copy; the row whose tap supplied it
// may be gone when the reply arrives. Until then the list stays on view, and a failed request
// leaves the page as it was.
QCoro::Task<void> CommunityTopicsPage::_open(QString slug) {
  QPointer<CommunityTopicsPage> self(this);
  // Tapping one topic and then another gives generations 1 and 2, so only the second reply is
  // applied, whichever arrives first. _backToList() raises the same counter.
  const quint64 generation = ++_openGeneration;
  try {
    const QJsonObject reply = co_await CommunityApi::topicDetail(slug);
    if (!self || generation != _openGeneration) co_return;
    // The slug and the posts change together before redraw(), with no wait between them, so the
    // title never stands over another topic's posts.
    _openTopic = slug;
    _topicPosts = reply.value(QStringLiteral("posts")).toArray();
    redraw();
    // Another list: it starts at its top.
    if (QScrollArea* area = _body->scrollArea()) area->verticalScrollBar()->setValue(0);
  } catch (...) {
  }
}

// Shows the kept topics again from the top, not from where the user had left the list.
void CommunityTopicsPage::_backToList() {
  // An opening still on its way no longer applies.
  ++_openGeneration;
  _openTopic.reset();
  _topicPosts = QJsonArray();
  redraw();
  if (QScrollArea* area = _body->scrollArea()) area->verticalScrollBar()->setValue(0);
}

void registerCommunityTopicsPage() {
  Routes::registerScreen(QStringLiteral("CommunityTopicsPage"),
                         [](const QVariant&) -> QWidget* { return new CommunityTopicsPage; });
}

}  // namespace zr
