/*
 * Shows the community's feeds under a tab bar, with a row of actions above and a floating compose
 * button. The home page picks between a login prompt and the feed tabs by whether a token is
 * stored, and builds the tabs once it first finds one. A tab loads its feed when first shown and
 * turns the reply into post cards, whose opened signal leads to the detail screen. State changes
 * first and redraw() then brings the widgets in line with it. Requests are coroutines that test a
 * guarded pointer after each wait.
 */
#include "pages/community/community_home_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "platform/image_picker.h"
#include "services/account/auth_store.h"
#include "services/community/community_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "ui/shell_page.h"
#include "ui/navigator.h"
#include "ui/net_image.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QDateTime>
#include <QGestureEvent>
#include <QSwipeGesture>
#include <QWheelEvent>
#include <QTabBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace zr {

namespace {

const QString kItems = QStringLiteral("items");

// An image from the network filling its box, cropped, with rounded corners;
// nothing is drawn until (unless) it loads.
class CoverImage : public QWidget {
 public:
  CoverImage(const QString& url, int height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    // Clicks pass through to the card underneath, so pressing the picture opens the post like the
    // rest of the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fetch is given this widget along with the callback that writes to it; until the callback
    // runs, _image is null and the box stays blank at its full height, so the list does not jump
    // when the picture arrives.
    NetImage::fetch(url, this, [this](QImage image) {
      _image = image;
      update();
    });
  }
  explicit CoverImage(const QImage& image, int height, QWidget* parent) : QWidget(parent), _image(image) {
    setFixedHeight(height);
  }
  void setImage(const QImage& image) {
    _image = image;
    update();
  }
  bool loaded() const { return !_image.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    const QSizeF img = _image.size();
    // Scaled by the larger ratio and centred, so the box is filled and the excess is clipped. An
    // 800x800 image in a 340x140 box gets max(0.425, 0.175) = 0.425, is drawn 340x340 and starts
    // at y = -100.
    const qreal scale = std::max(width() / img.width(), height() / img.height());
    const QSizeF drawn = img * scale;
    p.drawImage(QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(),
                       drawn.height()),
                _image);
  }

 private:
  QImage _image;
};

constexpr int kBadgePadding = 4;
// Used both for the corner radius in the style sheet and for the badge's geometry; the two have to
// agree for the ends to stay round. Small fonts still get 14 pixels.
int badgeHeight(const QFontMetrics& fm) { return std::max(14, fm.height()); }

QString countText(const QJsonValue& v) { return QString::number(cm::count(v)); }


}  // namespace

// ---------------------------------------------------------------- post card

CommunityPostCard::CommunityPostCard(QJsonObject post, QWidget* parent)
    : QWidget(parent), _post(std::move(post)) {
  // The card keeps its own copy of the post in _post. Title and image are added only when the post
  // has them, while the action row is always built and then filled by refreshActions().
  setObjectName(QStringLiteral("postCard"));
  setCursor(Qt::PointingHandCursor);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 12, 14, 6);
  col->setSpacing(6);

  auto* author = new ZrLabel(authorLine(), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 12}), this);
  author->setObjectName(QStringLiteral("cardAuthor"));
  col->addWidget(author);

  const QString title = cm::text(_post.value(QStringLiteral("title")));
  if (!title.isEmpty()) {
    auto* t = new ZrLabel(title, ZrText::sans({.size = 14, .weight = 700}), this);
    t->setObjectName(QStringLiteral("cardTitle"));
    t->setWordWrap(true);
    col->addWidget(t);
  }

  // At most six wrapped lines, the last cut with an ellipsis.
  _body = new CmClampText(cm::text(_post.value(QStringLiteral("body"))),
                          ZrText::sans({.height = 1.4, .size = 14}), kBodyLines, this);
  _body->setObjectName(QStringLiteral("cardBody"));
  col->addWidget(_body);

  // Only the first entry of the media is shown, and only if it is an object with a non-empty url.
  // In other cases no image widget is made and the card is shorter.
  const QJsonArray media = _post.value(QStringLiteral("media")).toArray();
  if (!media.isEmpty() && media.first().isObject()) {
    const QString url = cm::text(media.first().toObject().value(QStringLiteral("url")));
    if (!url.isEmpty()) {
      _image = new CoverImage(url, 140, this);
      _image->setObjectName(QStringLiteral("cardImage"));
      col->addWidget(_image);
    }
  }

  auto* row = new QHBoxLayout;
  // The negative side margins take back 8 of the column's 14 pixels, so the row starts 6 pixels
  // from the card's edge.
  row->setContentsMargins(-8, 0, -8, 0);
  row->setSpacing(4);
  _like = new CmGlyphButton(QStringLiteral("heart"), 17, argb(ZrColors::textSecondary), this);
  _like->setObjectName(QStringLiteral("cardLike"));
  _comment = new CmGlyphButton(QStringLiteral("comment"), 17, argb(ZrColors::textSecondary), this);
  _comment->setObjectName(QStringLiteral("cardComment"));
  _bookmark = new CmGlyphButton(QStringLiteral("bookmark"), 17, argb(ZrColors::textSecondary), this);
  _bookmark->setObjectName(QStringLiteral("cardBookmark"));
  // The font is set before refreshActions() fixes the buttons to their size hints, so that the
  // hints are taken with the final font.
  for (CmGlyphButton* btn : {_like, _comment, _bookmark}) btn->setFont(ZrText::sans({.size = 12}).font());
  row->addWidget(_like);
  row->addWidget(_comment);
  row->addStretch(1);
  row->addWidget(_bookmark);
  col->addLayout(row);

  QPointer<CommunityPostCard> self(this);
  connect(_like, &QAbstractButton::clicked, this, [self] {
    if (self) auto t = self->_toggleLike();
  });
  connect(_bookmark, &QAbstractButton::clicked, this, [self] {
    if (self) auto t = self->_toggleBookmark();
  });
  // The comment button opens the post just as a click on the card does; there is no commenting on
  // the card itself.
  connect(_comment, &QAbstractButton::clicked, this,
          [this] { emit opened(cm::id(_post.value(QStringLiteral("id")))); });
  refreshActions();
}

// Prefers the author's alias. A post without an author object or alias is labelled with its
// author_id instead, since a missing object reads as an empty one.
QString CommunityPostCard::authorLine() const {
  const QString alias = cm::text(_post.value(QStringLiteral("author")).toObject().value(QStringLiteral("alias")));
  if (!alias.isEmpty()) return alias;
  return QStringLiteral("用户 #") + cm::text(_post.value(QStringLiteral("author_id")));
}

// Draws the three buttons from _post alone, so whoever changes a flag or a count has to write it
// to _post before calling this.
void CommunityPostCard::refreshActions() {
  const bool liked = cm::flag(_post.value(QStringLiteral("liked")));
  _like->setGlyph(liked ? QStringLiteral("heart_filled") : QStringLiteral("heart"),
                  liked ? argb(kCmHeartRed) : argb(ZrColors::textSecondary));
  _like->setCount(countText(_post.value(QStringLiteral("like_count"))));
  _comment->setCount(countText(_post.value(QStringLiteral("comment_count"))));
  const bool marked = cm::flag(_post.value(QStringLiteral("bookmarked")));
  _bookmark->setGlyph(marked ? QStringLiteral("bookmark_filled") : QStringLiteral("bookmark"),
                      marked ? argb(kCmGold) : argb(ZrColors::textSecondary));
  for (CmGlyphButton* btn : {_like, _comment, _bookmark}) {
    btn->updateGeometry();
    // The size is fixed anew on each refresh because the count is part of the button: going from 9
    // to 10 needs more width than the size fixed before.
    btn->setFixedSize(btn->sizeHint());
  }
}

// Nothing changes on the card until the reply is there, and then the reply's own values are used.
// A failed request leaves the heart and the count as they were, without a message.
QCoro::Task<void> CommunityPostCard::_toggleLike() {
  QPointer<CommunityPostCard> self(this);
  const qint64 id = cm::id(_post.value(QStringLiteral("id")));
  try {
    const QJsonObject reply = co_await CommunityApi::likePost(id);
    if (!self) co_return;
    _post.insert(QStringLiteral("liked"), cm::flag(reply.value(QStringLiteral("liked"))));
    // The count comes from the reply instead of being raised by one here, so likes by other users
    // show up as well.
    _post.insert(QStringLiteral("like_count"), double(cm::count(reply.value(QStringLiteral("like_count")))));
    refreshActions();
  } catch (...) {
  }
}

// Works like _toggleLike(), but takes over a flag only, as the bookmark button shows no count.
QCoro::Task<void> CommunityPostCard::_toggleBookmark() {
  QPointer<CommunityPostCard> self(this);
  const qint64 id = cm::id(_post.value(QStringLiteral("id")));
  try {
    const QJsonObject reply = co_await CommunityApi::bookmarkPost(id);
    if (!self) co_return;
    _post.insert(QStringLiteral("bookmarked"), cm::flag(reply.value(QStringLiteral("bookmarked"))));
    refreshActions();
  } catch (...) {
  }
}

void CommunityPostCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset puts the middle of the one-pixel outline at 0.5, so the stroke covers
  // exactly the outermost pixel and is not cut at the widget's edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(path, argb(ZrColors::surfaceLow));
  p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.5), 1));
  p.drawPath(path);
}

void CommunityPostCard::mouseReleaseEvent(QMouseEvent* event) {
  // The release has to happen inside the card: dragging off it before letting go cancels the
  // click. Other mouse buttons do nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit opened(cm::id(_post.value(QStringLiteral("id"))));
}

// ---------------------------------------------------------------- feed tab

CommunityFeedTab::CommunityFeedTab(QString tabId, QWidget* parent) : QWidget(parent), _tabId(std::move(tabId)) {
  // Builds three pages in one stack (spinner, error with a retry button, list), between which
  // redraw() switches. No request is made here; that waits for showEvent().
  setObjectName(QStringLiteral("feedTab_") + _tabId);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _stack = new QStackedWidget(this);
  outer->addWidget(_stack);

  _spinnerPage = new QWidget(_stack);
  auto* sl = new QVBoxLayout(_spinnerPage);
  sl->addStretch(1);
  auto* spinner = new ZrSpinner(28, argb(ZrColors::primary), _spinnerPage);
  spinner->setObjectName(QStringLiteral("feedSpinner"));
  sl->addWidget(spinner, 0, Qt::AlignHCenter);
  sl->addStretch(1);
  _stack->addWidget(_spinnerPage);

  _errorPage = new QWidget(_stack);
  auto* el = new QVBoxLayout(_errorPage);
  el->addStretch(1);
  _errorText = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}), _errorPage);
  _errorText->setObjectName(QStringLiteral("feedError"));
  _errorText->setAlignment(Qt::AlignCenter);
  _errorText->setWordWrap(true);
  el->addWidget(_errorText);
  auto* retry = new QPushButton(zr::tr(QStringLiteral("common_retry")), _errorPage);
  retry->setObjectName(QStringLiteral("feedRetry"));
  retry->setFlat(true);
  retry->setCursor(Qt::PointingHandCursor);
  retry->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:6px 14px;}")
      .arg(cssColor(ZrColors::accentLight)));
  el->addWidget(retry, 0, Qt::AlignHCenter);
  el->addStretch(1);
  _stack->addWidget(_errorPage);
  QPointer<CommunityFeedTab> self(this);
  connect(retry, &QPushButton::clicked, this, [self] {
    if (self) auto t = self->_load();
  });

  // The task given to the list ends only when _load() has ended, so a pull can be followed until
  // the new feed is in place.
  _list = new PullRefreshList([self]() -> QCoro::Task<void> {
    if (self) co_await self->_load();
  });
  _list->setObjectName(QStringLiteral("feedList"));
  _stack->addWidget(_list);

  // Comes last because redraw() uses all three pages.
  redraw();
}

void CommunityFeedTab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A tab loads its feed the first time it is shown, not before.
  if (_started) return;
  // Set before the load starts, so another show event during the wait does not send a second
  // request. Coming back to the tab later keeps its cards; retrying or pulling loads again.
  _started = true;
  auto start = _load();
}

// Searches the content widget's children, so right after a redraw() it can still find old cards
// that wait for their deferred deletion.
QList<CommunityPostCard*> CommunityFeedTab::cards() const {
  return _list->contentWidget()->findChildren<CommunityPostCard*>();
}

// Serves the first showing, the retry button and the pull. Each run first clears the old error and
// shows the spinner, then ends in either new items or an error text.
QCoro::Task<void> CommunityFeedTab::_load() {
  QPointer<CommunityFeedTab> self(this);
  _loading = true;
  _error.reset();
  redraw();
  const QString tab = _tabId;
  try {
    const QJsonObject reply = co_await CommunityApi::feed(tab);
    if (!self) co_return;
    // Replaced only by a successful reply. After a failure the former items stay in memory, but
    // redraw() shows the error page in their place.
    _items = cm::items(reply);
    _loading = false;
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (!self) co_return;
    _loading = false;
    _error = errorText(e, ErrorWording::retryLater());
  }
  redraw();
}

// The order of the tests matters: loading hides an error, and an error hides the list. Only when
// neither holds is the list's content thrown away and built anew from _items.
void CommunityFeedTab::redraw() {
  if (_loading) {
    _stack->setCurrentWidget(_spinnerPage);
    return;
  }
  if (_error) {
    _errorText->setText(*_error);
    _stack->setCurrentWidget(_errorPage);
    return;
  }
  QVBoxLayout* lay = _list->contentLayout();
  // A layout item does not own its widget, so both are removed: the item at once, the widget by
  // deleteLater(), since one of its own handlers may still be running. Spacings and the stretch
  // have no widget and lose only the item.
  while (QLayoutItem* item = lay->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  lay->setContentsMargins(12, 10, 12, 0);
  lay->setSpacing(10);
  if (_items.isEmpty()) {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("feedEmpty"));
    auto* col = new QVBoxLayout(empty);
    col->setContentsMargins(0, 100, 0, 0);
    col->setSpacing(12);
    col->addWidget(new CmGlyph(QStringLiteral("explore"), 56, argb(ZrColors::textSecondary), empty), 0, Qt::AlignHCenter);
    auto* text = new ZrLabel(zr::tr(QStringLiteral("cm_empty")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}), empty);
    text->setObjectName(QStringLiteral("feedEmptyText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    lay->addWidget(empty);
  } else {
    for (const QJsonValue& v : _items) {
      // Made without a parent; adding it to the layout below makes the list's content widget its
      // owner.
      auto* card = new CommunityPostCard(v.toObject());
      connect(card, &CommunityPostCard::opened, this, [](qint64 id) {
        // The navigator is tested before the screen is built, because a screen that nothing takes
        // over would have no owner.
        if (Navigator* nav = Navigator::instance()) {
          QWidget* screen = Routes::build(QStringLiteral("PostDetailPage"),
                                          QVariantMap{{QStringLiteral("postId"), id}});
          auto pushed = nav->push(screen);
        }
      });
      lay->addWidget(card);
    }
    // Leaves room to scroll the last card clear of the compose button, which floats over the
    // lowest 64 pixels of the page (44 high, 20 from the bottom).
    lay->addSpacing(90);
  }
  // The stretch takes up spare height, so a few cards stay at the top instead of being spread out.
  lay->addStretch(1);
  _stack->setCurrentWidget(_list);
}

// ---------------------------------------------------------------- home

const QStringList& CommunityHomePage::tabIds() {
  // The position in this list is the link between a tab's label and its feed: the labels added to
  // _tabBar in the constructor have to follow the same order.
  static const QStringList ids{QStringLiteral("recommended"), QStringLiteral("following"),
                               QStringLiteral("latest"), QStringLiteral("discover")};
  return ids;
}

CommunityHomePage::CommunityHomePage(bool embedded, QWidget* parent) : QWidget(parent), _embedded(embedded) {
  setObjectName(QStringLiteral("CommunityHomePage"));
  fillBackground(this, argb(ZrColors::background));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setFixedHeight(56);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(8, 0, 8, 0);
  bl->setSpacing(0);
  // An embedded page has no screen to go back from, so a gap of 8 pixels takes the back button's
  // place.
  if (!_embedded) {
    auto* back = new CmGlyphButton(QStringLiteral("back"), 20, argb(ZrColors::text), bar);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QAbstractButton::clicked, this, [this] { popScreen(this); });
    bl->addWidget(back);
  } else {
    bl->addSpacing(8);
  }
  auto* title = new ZrLabel(zr::tr(QStringLiteral("cm_title")), ZrText::display(18, {.weight = 700}), bar);
  title->setObjectName(QStringLiteral("appBarTitle"));
  bl->addWidget(title, 1);
  hideInShellPageArea(this, {title});  // the desktop header names it

  struct Action {
    const char* glyph;
    const char* key;
    const char* screen;
  };
  // One row per button: the glyph, the key of its translated name and the screen it opens. The
  // screen's name also forms the button's object name and singles out the notifications button
  // below.
  const Action actions[] = {{"support", "svc_title", "ServiceTicketsPage"},
                            {"search", "cm_search", "CommunitySearchPage"},
                            {"bell", "cm_notifications", "CommunityNotificationsPage"},
                            {"megaphone", "cm_announcements", "CommunityAnnouncementsPage"},
                            {"hash", "cm_topics", "CommunityTopicsPage"},
                            {"notepad", "cm_drafts", "CommunityDraftsPage"}};
  QPointer<CommunityHomePage> self(this);
  for (const Action& a : actions) {
    auto* btn = new CmGlyphButton(QString::fromLatin1(a.glyph), 20, argb(ZrColors::text), bar);
    const QString screen = QString::fromLatin1(a.screen);
    btn->setObjectName(QStringLiteral("action_") + screen);
    btn->setToolTip(zr::tr(QString::fromLatin1(a.key)));
    btn->setAccessibleName(zr::tr(QString::fromLatin1(a.key)));
    btn->setFixedSize(36, 40);
    bl->addWidget(btn);
    if (screen == QLatin1String("CommunityNotificationsPage")) {
      connect(btn, &QAbstractButton::clicked, this, [self] {
        if (self) auto t = self->_openNotifications();
      });
      // The badge is the bar's, above the bell, so a wide count is never cut
      // at the bell's edge.
      _bell = btn;
      // The bell gets its place from the layout, the badge by hand. Watching the bell lets
      // eventFilter() move the badge whenever the bell moves or changes size.
      _bell->installEventFilter(this);
      _badge = new QLabel(bar);
      _badge->setObjectName(QStringLiteral("unreadBadge"));
      _badge->setFont(ZrText::sans({.size = 9}).font());
      // Half the badge's height turns its short sides into half circles: a height of 14 gives a
      // radius of 7.
      const int radius = badgeHeight(_badge->fontMetrics()) / 2;
      _badge->setStyleSheet(QStringLiteral("QLabel{background:%2;color:white;border-radius:%1px;padding:0;}")
                                .arg(radius)
                                .arg(cssColor(ZrColors::down)));
      _badge->setAlignment(Qt::AlignCenter);
      _badge->hide();
    } else {
      connect(btn, &QAbstractButton::clicked, this, [screen] { pushScreenNamed(screen); });
    }
  }
  outer->addWidget(bar);

  _tabBar = new QTabBar(this);
  _tabBar->setObjectName(QStringLiteral("feedTabs"));
  _tabBar->setExpanding(false);
  _tabBar->setUsesScrollButtons(true);
  _tabBar->setDrawBase(false);
  // Same order as tabIds(), see there.
  for (const char* key : {"cm_tab_recommended", "cm_tab_following", "cm_tab_latest", "cm_tab_discover"})
    _tabBar->addTab(zr::tr(QString::fromLatin1(key)));
  _tabBar->setStyleSheet(QStringLiteral(
      "QTabBar::tab{background:transparent;color:%1;padding:8px 14px;border:none;"
      "border-bottom:2px solid transparent;font-size:14px;}"
      "QTabBar::tab:selected{color:%2;border-bottom:2px solid %3;font-weight:600;}")
      .arg(cssColor(ZrColors::textSecondary), cssColor(ZrColors::text), cssColor(ZrColors::accent)));
  outer->addWidget(_tabBar);

  _body = new QStackedWidget(this);
  _prompt = buildLoginPrompt();
  _body->addWidget(_prompt);
  _tabStack = new QStackedWidget(_body);
  _body->addWidget(_tabStack);
  outer->addWidget(_body, 1);
  // Before login the stack holds no tabs, so the index fails the range test and is ignored here.
  // The tab bar remembers the choice, and redraw() applies it when it creates the tabs.
  connect(_tabBar, &QTabBar::currentChanged, _tabStack, [this](int i) {
    if (i >= 0 && i < _tabStack->count()) _tabStack->setCurrentIndex(i);
  });
  // Wheel events that a feed's list leaves unused travel up to the stack, where eventFilter()
  // reads horizontal ones as a change of tab.
  _tabStack->installEventFilter(this);
  _tabStack->grabGesture(Qt::SwipeGesture);

  _composeButton = new QPushButton(zr::tr(QStringLiteral("cm_compose")), this);
  _composeButton->setObjectName(QStringLiteral("composeButton"));
  _composeButton->setCursor(Qt::PointingHandCursor);
  _composeButton->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
  {
    QPixmap pen(18, 18);
    pen.fill(Qt::transparent);
    QPainter p(&pen);
    paintCmGlyph(p, QStringLiteral("pen"), QRectF(0, 0, 18, 18), Qt::white);
    p.end();
    _composeButton->setIcon(QIcon(pen));
  }
  _composeButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:%1;color:white;border:none;border-radius:22px;padding:0 20px;}"
      "QPushButton:disabled{background:%2;color:%3;}")
      .arg(cssColor(ZrColors::accent), cssColor(ZrColors::surfaceHighest), cssColor(ZrColors::textSecondary)));
  _composeButton->setFixedHeight(44);
  connect(_composeButton, &QPushButton::clicked, this, [self] {
    if (self) auto t = self->_compose();
  });

  // Placed after all widgets are built, since redraw() touches the badge, the compose button, the
  // tab bar and both pages of _body.
  redraw();
  auto unread = _loadUnread();
}

CommunityHomePage::~CommunityHomePage() = default;

// Returns a box without a parent, which becomes _body's first page and so its current one until
// redraw() decides otherwise.
QWidget* CommunityHomePage::buildLoginPrompt() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("loginPrompt"));
  auto* col = new QVBoxLayout(box);
  col->addStretch(1);
  col->addWidget(new CmGlyph(QStringLiteral("explore"), 44, argb(ZrColors::textSecondary), box), 0,
                 Qt::AlignHCenter);
  auto* hint = new ZrLabel(zr::tr(QStringLiteral("cm_login_hint")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}), box);
  hint->setAlignment(Qt::AlignCenter);
  col->addSpacing(12);
  col->addWidget(hint);
  auto* go = new QPushButton(zr::tr(QStringLiteral("go_login")), box);
  go->setObjectName(QStringLiteral("promptLogin"));
  go->setCursor(Qt::PointingHandCursor);
  go->setStyleSheet(QStringLiteral(
      "QPushButton{background:%1;color:white;border:none;border-radius:8px;padding:10px 28px;}")
      .arg(cssColor(ZrColors::accent)));
  // Only opens the login screen. The feeds appear when this page is shown again and showEvent()
  // finds the token.
  connect(go, &QPushButton::clicked, box, [] {
    if (Navigator* nav = Navigator::instance()) auto t = nav->pushNamed(QStringLiteral("/login"));
  });
  col->addSpacing(16);
  col->addWidget(go, 0, Qt::AlignHCenter);
  col->addStretch(1);
  return box;
}

// May be called at any time and any number of times: it reads the token, the unread count and
// _posting anew, and creates the tabs only if there are none yet.
void CommunityHomePage::redraw() {
  const bool loggedIn = AuthStore::instance().token().has_value();
  if (loggedIn && _tabs.isEmpty()) {
    for (const QString& id : tabIds()) {
      auto* tab = new CommunityFeedTab(id, _tabStack);
      _tabs << tab;
      _tabStack->addWidget(tab);
    }
    // Done while _body still shows the prompt, so the tabs are hidden and no show event reaches
    // the wrong one; the switch below then starts the load of the chosen tab alone. The max()
    // covers a tab bar with no current tab, whose index is -1.
    _tabStack->setCurrentIndex(std::max(0, _tabBar->currentIndex()));
  }
  _body->setCurrentWidget(loggedIn ? static_cast<QWidget*>(_tabStack) : _prompt);
  if (_unread > 0) {
    _badge->setText(QString::number(_unread));  // in full, whatever its size
    // Follows setText(), because the badge's width is measured from its text.
    placeBadge();
    _badge->show();
    _badge->raise();
  } else {
    _badge->hide();
  }
  _composeButton->setEnabled(!_posting);
  placeComposeButton();
}

void CommunityHomePage::placeBadge() {
  // At the bell's upper right; a wider count grows to the right, over the
  // space between the actions.
  const QFontMetrics fm = _badge->fontMetrics();
  // With the bell 36 wide and a line height of at most 14, a text 6 wide gives a badge of max(14,
  // 14) = 14, placed at 36 - 14 = 22 and flush with the bell's right side. A text 20 wide gives
  // 28; 36 - 28 + 4 = 12 is not above 18, so the badge starts at 18 and ends 10 pixels beyond the
  // bell.
  const int h = badgeHeight(fm);
  const int w = std::max(h, fm.horizontalAdvance(_badge->text()) + 2 * kBadgePadding);
  const QRect bell = _bell->geometry();
  const int left = bell.width() - w + 4 > 18 ? bell.width() - w : 18;
  // Bell and badge are both children of the bar, so the bell's geometry can be used without
  // converting coordinates.
  _badge->setGeometry(bell.x() + left, bell.y() + 2, w, h);
}

// The button is in no layout, so its place is computed from the page's size: 20 pixels from the
// right and bottom edges, at least 96 wide. On a page of 400x700 a button 120 wide lands at (260,
// 636).
void CommunityHomePage::placeComposeButton() {
  _composeButton->adjustSize();
  const QSize s(std::max(_composeButton->sizeHint().width(), 96), 44);
  _composeButton->setGeometry(width() - s.width() - 20, height() - s.height() - 20, s.width(), s.height());
  _composeButton->raise();
}

// Steps do not wrap around: from the last of four tabs, 3 + 1 = 4 is out of range and nothing
// happens. Changing the tab bar is enough, as its signal moves the stack.
void CommunityHomePage::swipeTo(int step) {
  const int next = _tabBar->currentIndex() + step;
  if (next >= 0 && next < _tabBar->count()) _tabBar->setCurrentIndex(next);
}

// Serves two watched widgets: the bell, whose events are only observed, and the tab stack, whose
// horizontal wheel and swipe events are consumed. Returning false lets an event go on to its
// widget.
bool CommunityHomePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _bell) {
    // Tests isHidden() and not isVisible(), because a badge already switched on counts as not
    // visible while the page itself is not shown, yet still has to follow the bell.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !_badge->isHidden()) placeBadge();
    return false;
  }
  if (watched != _tabStack) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::Wheel) {
    // A list takes vertical scrolling; horizontal scrolling it leaves reaches
    // here. One tab per gesture: a pause or the gesture's end starts a new one.
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Pixel steps are used where the device gives them, otherwise the wheel's angle. A usual notch
    // is 120 in angle units, so one sideways notch reaches the threshold below by itself.
    const QPoint d = wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
    // Mostly vertical movement, and an exact diagonal, is left alone.
    if (std::abs(d.x()) <= std::abs(d.y())) return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Every horizontal event renews the time, so only a gap of more than 350 ms counts as a pause.
    // Three quick steps of -50 add up to -150 and pass the threshold at the third; later steps of
    // the same run change nothing, as _swipeUsed is set.
    if (now - _swipeLastMs > 350 || wheel->phase() == Qt::ScrollBegin) {
      _swipeDistance = 0;
      _swipeUsed = false;
    }
    _swipeLastMs = now;
    _swipeDistance += d.x();
    constexpr int kThreshold = 120;
    if (!_swipeUsed && std::abs(_swipeDistance) >= kThreshold) {
      _swipeUsed = true;
      swipeTo(_swipeDistance < 0 ? 1 : -1);  // content pushed left: the next tab
    }
    // Only the distance is cleared. _swipeUsed stays set until the next begin or pause, so events
    // trailing after a swipe that changed the tab cannot change it again.
    if (wheel->phase() == Qt::ScrollEnd) _swipeDistance = 0;
    wheel->accept();
    return true;
  }
  if (event->type() == QEvent::Gesture) {
    auto* g = static_cast<QGestureEvent*>(event);
    if (auto* swipe = static_cast<QSwipeGesture*>(g->gesture(Qt::SwipeGesture))) {
      // Acts once, when the swipe is finished; its earlier states are accepted without moving a
      // tab. A swipe to the left brings the next tab, as with the wheel.
      if (swipe->state() == Qt::GestureFinished) {
        if (swipe->horizontalDirection() == QSwipeGesture::Left) swipeTo(1);
        else if (swipe->horizontalDirection() == QSwipeGesture::Right) swipeTo(-1);
      }
      g->accept(swipe);
      return true;
    }
  }
  return false;
}

void CommunityHomePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The login state can change while another screen covers this one, so the token is looked at
  // again on each showing.
  redraw();
}

void CommunityHomePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Nothing else moves the floating button when the page's size changes.
  placeComposeButton();
}

// Asks for a single notification, since only the total in "unread" is used. If the request fails,
// the count shown before stays.
QCoro::Task<void> CommunityHomePage::_loadUnread() {
  QPointer<CommunityHomePage> self(this);
  if (!AuthStore::instance().token()) co_return;
  const int limit = 1;
  try {
    const QJsonObject reply = co_await CommunityApi::notifications(limit);
    if (!self) co_return;
    _unread = int(cm::count(reply.value(QStringLiteral("unread"))));
    redraw();
  } catch (...) {
  }
}

// Unlike the other actions, this one waits for the pushed screen and then reads the count again,
// so that the badge reflects what was read there.
QCoro::Task<void> CommunityHomePage::_openNotifications() {
  QPointer<CommunityHomePage> self(this);
  Navigator* nav = Navigator::instance();
  // Tested before the screen is built, so that no ownerless widget is left behind.
  if (!nav) co_return;
  QWidget* screen = Routes::build(QStringLiteral("CommunityNotificationsPage"));
  co_await nav->push(screen);
  if (!self) co_return;
  co_await _loadUnread();
}

void registerCommunityHomePage() {
  Routes::registerScreen(QStringLiteral("CommunityHomePage"), [](const QVariant& argument) -> QWidget* {
    // A missing or different argument turns into an empty map and thus false, which gives the
    // standalone page with a back button.
    const bool embedded = argument.toMap().value(QStringLiteral("embedded")).toBool();
    return new CommunityHomePage(embedded);
  });
}

}  // namespace zr
