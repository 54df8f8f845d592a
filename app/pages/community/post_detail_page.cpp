/*
 * Shows one community post with its comments, and lets the user like, bookmark, comment on and
 * report it. The constructor builds the fixed frame and starts one load; the reply fills _post and
 * _comments, and the like, bookmark and comment coroutines later write into those same two
 * records. None of them touches a widget that shows a record: they call redraw(), which picks the
 * spinner, error or post page and copies the records into the widgets. The post column is built on
 * the first successful redraw, and after that comment rows are matched to the list by position, id
 * and alias. Because the page can be destroyed while a request runs, each coroutine checks a
 * QPointer to it after waiting, before using any member.
 */
#include "pages/community/post_detail_page.h"
#include "ui/zr_states.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "ui/bottom_sheet.h"
#include "ui/net_image.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"
#include "ui/zr_label.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zr {

namespace {


// A row that runs `onTap` when clicked.
class TapLine : public QWidget {
 public:
  TapLine(std::function<void()> onTap, QWidget* parent = nullptr) : QWidget(parent), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on release, not on press, and only while the pointer is still inside the row, so a press
  // can be called off by dragging away before letting go. An empty callback is allowed and makes
  // the click do nothing.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
  }

 private:
  std::function<void()> _onTap;
};

class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), argb(ZrColors::outlineVariant));
  }
};

// The post's first image, as the feed card shows it, over the width of the
// column: filled and cropped, with rounded corners.
class DetailImage : public QWidget {
 public:
  // The height is fixed before the picture arrives, so the column does not shift when it does.
  // Until the callback stores an image, paintEvent() draws nothing and the space stays blank.
  DetailImage(const QString& url, int height) {
    setFixedHeight(height);
    NetImage::fetch(url, this, [this](QImage image) {
      _image = image;
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    // The clip does two jobs: it rounds the corners and cuts off the parts of the scaled picture
    // that reach past the widget.
    p.setClipPath(clip);
    const QSizeF img = _image.size();
    // The larger of the two ratios makes the picture cover both sides. For a widget of 400 by 220
    // and an image of 800 by 600 the ratios are 0.5 and about 0.37, so 0.5 wins, the picture is
    // drawn at 400 by 300 and starts at y = -40, losing 40 pixels at the top and at the bottom.
    const qreal scale = std::max(width() / img.width(), height() / img.height());
    const QSizeF drawn = img * scale;
    p.drawImage(QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(),
                       drawn.height()),
                _image);
  }

 private:
  QImage _image;
};

}  // namespace

const QStringList& PostDetailPage::reportReasons() {
  // Each word is used three ways by _report(): as the end of a translation key, as the end of the
  // button's object name, and as the value sent to the server. A new reason therefore also needs
  // its "cm_report_" text.
  static const QStringList reasons{QStringLiteral("spam"), QStringLiteral("abuse"), QStringLiteral("fraud"),
                                   QStringLiteral("porn"), QStringLiteral("other")};
  return reasons;
}

// The month is written without padding and the day with two digits, so a UTC time of 23:30 on the
// fifth of March reads "3-06 07:30" on a machine set to UTC+8. Empty or unparsable input gives an
// empty string, which leaves the time label blank.
QString PostDetailPage::_time(const QJsonValue& createdAt) {
  QString text = cm::text(createdAt).trimmed();
  if (text.isEmpty()) return {};
  // Index 10 is the place right after a ten-character yyyy-MM-dd date. A space there is turned
  // into the T of the ISO form before parsing; the size test keeps at(10) in range for a bare
  // date.
  if (text.size() > 10 && text.at(10) == QLatin1Char(' ')) text[10] = QLatin1Char('T');
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) return {};
  // With a zone or offset: that instant in local time; without: local as is.
  if (t.timeSpec() != Qt::LocalTime) t = t.toLocalTime();
  return QStringLiteral("%1-%2 %3")
      .arg(t.date().month())
      .arg(t.date().day(), 2, 10, QLatin1Char('0'))
      .arg(t.time().toString(QStringLiteral("HH:mm")));
}

// The order matters: redraw() uses the bar buttons, the stack pages and the composer without null
// checks, so all of them must exist before it is first called. _loading starts as true, so that
// first call shows the spinner and returns before it needs a post.
PostDetailPage::PostDetailPage(qint64 postId, QWidget* parent) : QWidget(parent), _postId(postId) {
  setObjectName(QStringLiteral("PostDetailPage"));
  _bodyLayout = buildScreenFrame(this, zr::tr(QStringLiteral("cm_post")), true);
  if (QWidget* bar = findChild<QWidget*>(QStringLiteral("appBar")))
    _barActions = qobject_cast<QHBoxLayout*>(bar->layout());

  QPointer<PostDetailPage> self(this);
  _reportButton = new CmGlyphButton(QStringLiteral("flag"), 19, argb(ZrColors::text), this);
  _reportButton->setObjectName(QStringLiteral("reportButton"));
  _reportButton->setToolTip(zr::tr(QStringLiteral("cm_report")));
  _reportButton->setFixedSize(36, 40);
  connect(_reportButton, &QAbstractButton::clicked, this, [self] {
    // A QCoro task starts running when it is called and carries on after its Task object is
    // destroyed, so letting t go out of scope here does not cancel the work.
    if (self) auto t = self->_report();
  });
  _bookmarkButton = new CmGlyphButton(QStringLiteral("bookmark"), 19, argb(ZrColors::textSecondary), this);
  _bookmarkButton->setObjectName(QStringLiteral("bookmarkButton"));
  _bookmarkButton->setFixedSize(36, 40);
  connect(_bookmarkButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto t = self->_toggleBookmark();
  });
  // _barActions stays null when the frame has no "appBar" child or that bar's layout is not
  // horizontal. The two buttons then still exist as children of the page, so redraw() can go on
  // using them.
  if (_barActions) {
    _barActions->addWidget(_reportButton);
    _barActions->addWidget(_bookmarkButton);
  }

  // Holds the spinner and error pages from the start; buildPost() adds the third page once a post
  // has loaded.
  _stack = new QStackedWidget(this);
  _stack->setObjectName(QStringLiteral("detailContent"));
  _spinnerPage = centredSpinner(QString());
  _stack->addWidget(_spinnerPage);
  _errorPage = new QWidget(_stack);
  auto* el = new QVBoxLayout(_errorPage);
  _errorLabel = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}), _errorPage);
  _errorLabel->setObjectName(QStringLiteral("detailError"));
  _errorLabel->setAlignment(Qt::AlignCenter);
  _errorLabel->setWordWrap(true);
  el->addStretch(1);
  el->addWidget(_errorLabel);
  el->addStretch(1);
  _stack->addWidget(_errorPage);
  _bodyLayout->addWidget(_stack, 1);
  _bodyLayout->addWidget(_composer());

  redraw();
  auto start = _load();
}

QWidget* PostDetailPage::_composer() {
  _composerBox = new QWidget(this);
  _composerBox->setObjectName(QStringLiteral("commentComposer"));
  _composerBox->setAutoFillBackground(true);
  QPalette pal = _composerBox->palette();
  pal.setColor(QPalette::Window, argb(ZrColors::surfaceLow));
  _composerBox->setPalette(pal);
  auto* row = new QHBoxLayout(_composerBox);
  row->setContentsMargins(12, 8, 8, 8);
  row->setSpacing(6);
  _input = new QLineEdit(_composerBox);
  _input->setObjectName(QStringLiteral("commentInput"));
  _input->setPlaceholderText(zr::tr(QStringLiteral("cm_comment_hint")));
  _input->setAccessibleName(zr::tr(QStringLiteral("cm_comment_hint")));
  _input->setFont(ZrText::sans({.size = 14}).font());
  _input->setStyleSheet(QStringLiteral(
      "QLineEdit{background:%1;color:%2;border:none;border-radius:18px;padding:8px 14px;}")
      .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::text)));
  row->addWidget(_input, 1);
  // The send button and the spinner after it take turns: redraw() shows the spinner while _sending
  // is set and the button otherwise.
  _sendButton = new CmGlyphButton(QStringLiteral("send"), 20, argb(ZrColors::accentLight), _composerBox);
  _sendButton->setObjectName(QStringLiteral("sendButton"));
  _sendButton->setFixedSize(40, 40);
  QPointer<PostDetailPage> self(this);
  connect(_sendButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto t = self->_send();
  });
  row->addWidget(_sendButton);
  _sendSpinner = new ZrSpinner(18, argb(ZrColors::primary), _composerBox);
  _sendSpinner->setObjectName(QStringLiteral("sendSpinner"));
  _sendSpinner->hide();
  row->addWidget(_sendSpinner);
  return _composerBox;
}

QWidget* PostDetailPage::_authorRow() {
  // Reads _post without a check, so it may be called only once a post is present; redraw() makes
  // sure of that before buildPost() runs.
  const QJsonObject author = _post->value(QStringLiteral("author")).toObject();
  const qint64 uid = cm::id(author.value(QStringLiteral("id")));
  // The id is captured by value, so a tap does not depend on the page's records.
  auto* row = new TapLine([uid] {
    pushScreenNamed(QStringLiteral("UserProfilePage"), QVariantMap{{QStringLiteral("userId"), uid}});
  });
  row->setObjectName(QStringLiteral("authorRow"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  const QString alias = cm::text(author.value(QStringLiteral("alias")));
  h->addWidget(makeRoundLetterAvatar(alias, cm::text(author.value(QStringLiteral("avatar_url"))), 40,
                                     withOpacity(ZrColors::accent, 0.3), QStringLiteral("cmAvatar"), row));
  auto* name = new ZrLabel(alias, ZrText::sans({.size = 15, .weight = 600}), row);
  name->setObjectName(QStringLiteral("authorName"));
  h->addWidget(name, 1);
  h->addWidget(new CmGlyph(QStringLiteral("chevron"), 18, argb(ZrColors::textSecondary), row));
  return row;
}

// The index must equal the current size of _rows. The row is appended and then filled through
// _rows.at(index), so any other index would fill the wrong row or run out of range. syncComments()
// trims _rows to that size first.
QWidget* PostDetailPage::_commentRow(int index) {
  const QJsonObject c = _comments.at(index).toObject();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("commentRow"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 6, 0, 6);
  h->setSpacing(10);
  const QString alias = cm::text(c.value(QStringLiteral("author")).toObject().value(QStringLiteral("alias")));
  // Comment rows never show a picture.
  auto* avatar = makeRoundLetterAvatar(alias, QString(), 30, argb(ZrColors::surfaceHigh), QStringLiteral("cmAvatar"), row);
  h->addWidget(avatar, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  auto* name = new ZrLabel(alias.isEmpty() ? QStringLiteral("用户") : alias,
                           ZrText::sans({.color = argb(ZrColors::accentLight), .size = 12}), row);
  name->setObjectName(QStringLiteral("commentAuthor"));
  col->addWidget(name);
  // Left empty here because updateCommentRow() sets the text, the heart and the count, for new and
  // kept rows alike.
  auto* content = new ZrLabel(QString(), ZrText::sans({.size = 14}), row);
  content->setObjectName(QStringLiteral("commentContent"));
  content->setWordWrap(true);
  col->addWidget(content);
  h->addLayout(col, 1);
  auto* like = new CmGlyphButton(QStringLiteral("heart"), 14, argb(ZrColors::textSecondary), row);
  like->setObjectName(QStringLiteral("commentLike"));
  like->setFont(ZrText::sans({.size = 11}).font());
  QPointer<PostDetailPage> self(this);
  // Capturing the position is enough because rows are only ever removed from the end: a row that
  // survives keeps its index, and one whose comment has moved is built again with a new one.
  connect(like, &QAbstractButton::clicked, this, [self, index] {
    if (self) auto t = self->_likeComment(index);
  });
  h->addWidget(like, 0, Qt::AlignTop);
  // Stores the alias as it came, not the fallback name shown in its place. syncComments() compares
  // this value with the record, and storing the fallback would make rows without an alias be
  // rebuilt on each pass.
  _rows.append({row, cm::id(c.value(QStringLiteral("id"))), alias, content, like});
  updateCommentRow(index);
  return row;
}

// The texts and the like of a comment row, from its record.
void PostDetailPage::updateCommentRow(int index) {
  // Needs the index to be valid in both _comments and _rows. The author's name and avatar are not
  // refreshed here, which is why a changed alias calls for a new row.
  const QJsonObject c = _comments.at(index).toObject();
  const CommentRow& r = _rows.at(index);
  setPlainText(r.content, cm::text(c.value(QStringLiteral("content"))));
  const bool liked = cm::flag(c.value(QStringLiteral("liked")));
  r.like->setGlyph(liked ? QStringLiteral("heart_filled") : QStringLiteral("heart"), liked ? argb(kCmHeartRed) : argb(ZrColors::textSecondary));
  r.like->setCount(QString::number(cm::count(c.value(QStringLiteral("like_count")))));
  // The size is fixed, so it has to be taken again after the count changes; going from 9 to 10 can
  // need more width.
  r.like->setFixedSize(r.like->sizeHint());
}

// Fits the comment rows to the comment list: a row whose comment is still
// at its place is updated, other rows are made anew, extra rows go.
void PostDetailPage::syncComments() {
  // With rows A, B, C and comments A, X, C, row A is updated, B and C are removed at index 1 and X
  // is added, then C is built again at index 2. A comment added at the end costs one new row,
  // while one added at the front rebuilds them all.
  for (int i = 0; i < _comments.size(); ++i) {
    const QJsonObject c = _comments.at(i).toObject();
    const qint64 id = cm::id(c.value(QStringLiteral("id")));
    const QString alias = cm::text(c.value(QStringLiteral("author")).toObject().value(QStringLiteral("alias")));
    if (i < _rows.size() && _rows[i].id == id && _rows[i].alias == alias) {
      updateCommentRow(i);
      continue;
    }
    // Everything from the first mismatch on has to go, since new rows can only be appended to the
    // layout. This keeps the order of _rows, of the layout and of _comments the same.
    while (_rows.size() > i) {
      QWidget* gone = _rows.takeLast().row;
      // deleteLater() waits for the event loop, so the row is hidden now to leave the column at
      // once. Deferring the deletion also lets a handler still running in one of the row's widgets
      // finish.
      gone->hide();
      gone->deleteLater();
    }
    _commentsLayout->addWidget(_commentRow(i));
  }
  // Handles a list that became shorter without any mismatch before its end, including one that
  // became empty.
  while (_rows.size() > _comments.size()) {
    QWidget* gone = _rows.takeLast().row;
    gone->hide();
    gone->deleteLater();
  }
  _noComments->setVisible(_comments.isEmpty());
  _commentsLayout->parentWidget()->setVisible(!_comments.isEmpty());
}

// The loaded post, built once; later changes update it in place.
void PostDetailPage::buildPost() {
  // Author, title, body, image and time are read only here, so a later change to those fields in
  // _post would not show. The like button and the comment count get their values from redraw(),
  // which continues right after this call.
  QVBoxLayout* col = nullptr;
  _scroll = makeScrollList(QMargins(16, 12, 16, 16), &col);
  _scroll->setObjectName(QStringLiteral("detailScroll"));
  col->setSpacing(12);
  if (_post->value(QStringLiteral("author")).isObject()) col->addWidget(_authorRow());
  const QString title = cm::text(_post->value(QStringLiteral("title")));
  if (!title.isEmpty()) {
    auto* t = new ZrLabel(title, ZrText::display(18, {.weight = 700}));
    t->setObjectName(QStringLiteral("detailTitle"));
    t->setWordWrap(true);
    col->addWidget(t);
  }
  auto* body = new ZrLabel(cm::text(_post->value(QStringLiteral("body"))), ZrText::sans({.height = 1.65, .size = 15}));
  body->setObjectName(QStringLiteral("detailBody"));
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col->addWidget(body);
  const QJsonArray media = _post->value(QStringLiteral("media")).toArray();
  // Only the first media entry counts, and only if it is an object with a non-empty url; otherwise
  // no space is set aside for an image.
  if (!media.isEmpty() && media.first().isObject()) {
    const QString url = cm::text(media.first().toObject().value(QStringLiteral("url")));
    if (!url.isEmpty()) {
      auto* image = new DetailImage(url, 220);
      image->setObjectName(QStringLiteral("detailImage"));
      col->addWidget(image);
    }
  }

  auto* actions = new QWidget;
  auto* ar = new QHBoxLayout(actions);
  ar->setContentsMargins(-8, 0, 0, 0);
  ar->setSpacing(4);
  _likeButton = new CmGlyphButton(QStringLiteral("heart"), 18, argb(ZrColors::textSecondary), actions);
  _likeButton->setObjectName(QStringLiteral("detailLike"));
  _likeButton->setFont(ZrText::sans({.size = 13}).font());
  QPointer<PostDetailPage> self(this);
  connect(_likeButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto t = self->_toggleLike();
  });
  ar->addWidget(_likeButton);
  _commentCount = new CmGlyphButton(QStringLiteral("comment"), 18, argb(ZrColors::textSecondary), actions);
  _commentCount->setObjectName(QStringLiteral("detailCommentCount"));
  _commentCount->setFont(ZrText::sans({.size = 13}).font());
  // A button is used only to get the same glyph and count look as the like beside it; mouse events
  // pass through it, so it cannot be clicked.
  _commentCount->setAttribute(Qt::WA_TransparentForMouseEvents);
  _commentCount->setCursor(Qt::ArrowCursor);
  ar->addWidget(_commentCount);
  ar->addStretch(1);
  auto* time = new ZrLabel(_time(_post->value(QStringLiteral("created_at"))),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), actions);
  time->setObjectName(QStringLiteral("detailTime"));
  ar->addWidget(time);
  col->addWidget(actions);

  col->addWidget(new Divider);
  col->addWidget(new ZrLabel(zr::tr(QStringLiteral("cm_comments")), ZrText::sans({.size = 15, .weight = 700})));
  _noComments = new ZrLabel(zr::tr(QStringLiteral("cm_no_comments")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
  _noComments->setObjectName(QStringLiteral("noComments"));
  col->addWidget(_noComments);
  auto* comments = new QWidget;
  comments->setObjectName(QStringLiteral("commentColumn"));
  _commentsLayout = new QVBoxLayout(comments);
  _commentsLayout->setContentsMargins(0, 0, 0, 0);
  _commentsLayout->setSpacing(12);
  col->addWidget(comments);
  col->addStretch(1);
  _stack->addWidget(_scroll);
}

void PostDetailPage::redraw() {
  // The bar buttons and the composer act on a loaded post, so they stay hidden while loading and
  // after an error.
  const bool shown = _post.has_value() && !_loading && !_error;
  _reportButton->setVisible(shown);
  _bookmarkButton->setVisible(shown);
  _composerBox->setVisible(shown);
  _sendButton->setVisible(!_sending);
  _sendButton->setEnabled(!_sending);
  _sendSpinner->setVisible(_sending);
  // Loading is tested before the error, and both return early because the widgets used further
  // down do not exist until buildPost() has run.
  if (_loading) {
    _stack->setCurrentWidget(_spinnerPage);
    return;
  }
  if (_error) {
    setPlainText(_errorLabel, *_error);
    _stack->setCurrentWidget(_errorPage);
    return;
  }
  if (!_post) return;
  const bool marked = cm::flag(_post->value(QStringLiteral("bookmarked")));
  _bookmarkButton->setGlyph(marked ? QStringLiteral("bookmark_filled") : QStringLiteral("bookmark"),
                            marked ? argb(kCmGold) : argb(ZrColors::textSecondary));
  // _scroll doubles as the sign that the column exists. This must come before the lines below,
  // which use _likeButton, _commentCount and the comment layout that buildPost() creates.
  if (!_scroll) buildPost();
  const bool liked = cm::flag(_post->value(QStringLiteral("liked")));
  _likeButton->setGlyph(liked ? QStringLiteral("heart_filled") : QStringLiteral("heart"),
                        liked ? argb(kCmHeartRed) : argb(ZrColors::textSecondary));
  _likeButton->setCount(QString::number(cm::count(_post->value(QStringLiteral("like_count")))));
  _likeButton->setFixedSize(_likeButton->sizeHint());
  _commentCount->setCount(QString::number(cm::count(_post->value(QStringLiteral("comment_count")))));
  _commentCount->setFixedSize(_commentCount->sizeHint());
  syncComments();
  _stack->setCurrentWidget(_scroll);
}

void PostDetailPage::scrollToComment(qint64 commentId) {
  // Looks in the rows, not in _comments, so redraw() must have created the row first. An id
  // without a row does nothing.
  for (const CommentRow& r : std::as_const(_rows)) {
    if (r.id != commentId) continue;
    // The scroll area or the row may be deleted before the timer fires, so the callback holds
    // guarded pointers and gives up if either is gone.
    QPointer<QScrollArea> scroll(_scroll);
    QPointer<QWidget> row(r.row);
    // Once the new row has its place in the column.
    QTimer::singleShot(0, this, [scroll, row] {
      if (!scroll || !row) return;
      // The column's new size reaches the scroll bars first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      scroll->ensureWidgetVisible(row, 0, 16);
    });
    return;
  }
}

QCoro::Task<void> PostDetailPage::_load() {
  QPointer<PostDetailPage> self(this);
  _loading = true;
  _error.reset();
  const qint64 id = _postId;
  // Both requests start now; the screen waits for both.
  QCoro::Task<QJsonObject> postTask = CommunityApi::postDetail(id);
  QCoro::Task<QJsonObject> commentsTask = CommunityApi::comments(id);
  std::exception_ptr failure;
  QJsonObject post;
  QJsonObject comments;
  // Each wait has its own try block, so a failed post request does not skip waiting for the
  // comments. When both fail, the post's error is the one kept and shown.
  try {
    post = co_await std::move(postTask);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    comments = co_await std::move(commentsTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!self) co_return;
  _loading = false;
  // One failed request is enough to show the error page, and neither record is stored then, so a
  // post never appears without its comments having loaded.
  if (failure) {
    _error = errorText(failure, ErrorWording::retryLater());
  } else {
    _post = post;
    _comments = cm::items(comments);
  }
  redraw();
}

QCoro::Task<void> PostDetailPage::_send() {
  QPointer<PostDetailPage> self(this);
  const QString text = _input->text().trimmed();
  // _sending is set before the first wait, so a second click during a request stops here. Text
  // made only of spaces is not sent.
  if (text.isEmpty() || _sending || !_post) co_return;
  _sending = true;
  redraw();
  const qint64 id = _postId;
  std::optional<qint64> newComment;
  try {
    co_await CommunityApi::addComment(id, text);
    if (!self) co_return;
    // The comment counts from here on, even when the reload below fails.
    _input->clear();
    // If the count was 4 it becomes 5 here. Should the reload then throw, the old comment list
    // stays and the final redraw() still shows 5.
    _post->insert(QStringLiteral("comment_count"), double(cm::count(_post->value(QStringLiteral("comment_count"))) + 1));
    const QJsonObject reply = co_await CommunityApi::comments(id);
    if (!self) co_return;
    // The old ids must be gathered before _comments is replaced. With 7 and 8 known and a reply
    // holding 7, 8 and 9, newComment becomes 9; if nothing in the reply is new it stays empty and
    // the page does not scroll.
    QSet<qint64> known;
    for (const QJsonValue& c : std::as_const(_comments)) known.insert(cm::id(c.toObject().value(QStringLiteral("id"))));
    _comments = cm::items(reply);
    // The user's new comment: the one the list did not hold before (the
    // latest such when several came).
    for (const QJsonValue& c : std::as_const(_comments)) {
      const qint64 cid = cm::id(c.toObject().value(QStringLiteral("id")));
      if (!known.contains(cid)) newComment = cid;
    }
  } catch (const ApiException& e) {
    if (!self) co_return;
    // Only an ApiException has its message shown; other failures stay silent. Both handlers fall
    // through to the lines below, so the send button comes back either way.
    showSubmissionMessage(this, e.message);
  } catch (...) {
    if (!self) co_return;
  }
  _sending = false;
  // Must run before scrollToComment(), since syncComments() inside it creates the row to scroll
  // to.
  redraw();
  if (newComment) scrollToComment(*newComment);
}

QCoro::Task<void> PostDetailPage::_toggleLike() {
  QPointer<PostDetailPage> self(this);
  if (!_post) co_return;
  const qint64 id = _postId;
  try {
    // Nothing changes on screen until the reply arrives, and the state and count are then taken
    // from it, not worked out here. A failed request thus leaves the heart and number as they
    // were.
    const QJsonObject reply = co_await CommunityApi::likePost(id);
    if (!self || !_post) co_return;
    _post->insert(QStringLiteral("liked"), cm::flag(reply.value(QStringLiteral("liked"))));
    _post->insert(QStringLiteral("like_count"), double(cm::count(reply.value(QStringLiteral("like_count")))));
    redraw();
  } catch (...) {
  }
}

QCoro::Task<void> PostDetailPage::_toggleBookmark() {
  QPointer<PostDetailPage> self(this);
  if (!_post) co_return;
  const qint64 id = _postId;
  try {
    // Works like _toggleLike(): the reply decides the new state, and a failure leaves the glyph
    // unchanged.
    const QJsonObject reply = co_await CommunityApi::bookmarkPost(id);
    if (!self || !_post) co_return;
    _post->insert(QStringLiteral("bookmarked"), cm::flag(reply.value(QStringLiteral("bookmarked"))));
    redraw();
  } catch (...) {
  }
}

QCoro::Task<void> PostDetailPage::_likeComment(int index) {
  QPointer<PostDetailPage> self(this);
  // The index is trusted only up to the first wait. The comment's id is read at once and used from
  // then on.
  if (index < 0 || index >= _comments.size()) co_return;
  const qint64 commentId = cm::id(_comments.at(index).toObject().value(QStringLiteral("id")));
  try {
    const QJsonObject reply = co_await CommunityApi::likeComment(commentId);
    if (!self) co_return;
    // The list may have been replaced meanwhile: find the comment by id.
    for (int i = 0; i < _comments.size(); ++i) {
      // QJsonArray hands out a copy of the object, so the changed copy has to be written back into
      // _comments. If the comment is no longer in the list, nothing changes.
      QJsonObject c = _comments.at(i).toObject();
      if (cm::id(c.value(QStringLiteral("id"))) != commentId) continue;
      c.insert(QStringLiteral("liked"), cm::flag(reply.value(QStringLiteral("liked"))));
      c.insert(QStringLiteral("like_count"), double(cm::count(reply.value(QStringLiteral("like_count")))));
      _comments[i] = c;
    }
    redraw();
  } catch (...) {
  }
}

QCoro::Task<void> PostDetailPage::_report() {
  QPointer<PostDetailPage> self(this);
  if (!_post) co_return;
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("reportSheet"));
  auto* col = new QVBoxLayout(sheet);
  col->setContentsMargins(20, 8, 20, 16);
  col->setSpacing(2);
  auto* heading = new ZrLabel(zr::tr(QStringLiteral("cm_report")), ZrText::sans({.size = 16, .weight = 700}), sheet);
  col->addWidget(heading);
  col->addSpacing(8);
  for (const QString& reason : reportReasons()) {
    // For "spam" the label comes from the key "cm_report_spam" and the object name is
    // "report_spam".
    auto* entry = new QPushButton(zr::tr(QStringLiteral("cm_report_") + reason), sheet);
    entry->setObjectName(QStringLiteral("report_") + reason);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setFont(ZrText::sans({.size = 15}).font());
    entry->setStyleSheet(QStringLiteral(
        "QPushButton{color:%1;background:transparent;border:none;text-align:left;padding:12px 4px;}"
        "QPushButton:hover{background:%2;border-radius:8px;}")
        .arg(cssColor(ZrColors::text), cssColor(ZrColors::surfaceHigh)));
    // Closing the sheet with the reason hands that value to the showSheet() call waiting below.
    QObject::connect(entry, &QPushButton::clicked, entry, [entry, reason] { BottomSheet::close(entry, reason); });
    col->addWidget(entry);
  }
  col->addStretch(1);
  BottomSheetOptions options;
  options.heightFactor = 0.5;
  const QVariant choice = co_await BottomSheet::showSheet(this, sheet, options);
  // The page may have gone while the sheet was open, and an invalid choice means that no reason
  // was picked; in both cases nothing is sent.
  if (!self || !choice.isValid()) co_return;
  const QString reason = choice.toString();
  const qint64 id = _postId;
  try {
    co_await CommunityApi::report(reason, id);
    if (!self) co_return;
    showSubmissionMessage(this, zr::tr(QStringLiteral("cm_report_sent")));
  } catch (const ApiException& e) {
    if (!self) co_return;
    showSubmissionMessage(this, e.message);
  } catch (...) {
  }
}

void registerPostDetailPage() {
  Routes::registerScreen(QStringLiteral("PostDetailPage"), [](const QVariant& argument) -> QWidget* {
    // Accepts either a map with "postId" or the bare id, so {"postId": 42} and 42 open the same
    // post. A bare number converts to an empty map and so takes the second branch; a value that
    // cannot be read as a number becomes 0.
    const QVariantMap map = argument.toMap();
    const qint64 id = map.contains(QStringLiteral("postId")) ? map.value(QStringLiteral("postId")).toLongLong()
                                                             : argument.toLongLong();
    return new PostDetailPage(id);
  });
}

}  // namespace zr
