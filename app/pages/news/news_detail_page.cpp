/*
 * Shows one news article with its cover, summary, body, source link and comments above a pinned
 * bar of actions. The page owns a NewsArticle that holds the state; its changed signal runs
 * rebuild, which picks the loading, failure or article view and then updates the parts. The
 * article box and the comment list are made again only when a key joined from their data differs
 * from the last one shown, while the composer and the bar are built once and updated in place.
 * User actions are coroutines that wait on login, sheets or the article's calls and answer with
 * short notices. The page can be closed during such a wait, so they hold a QPointer to it and test
 * it before touching members again.
 */
#include "pages/news/news_detail_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_accessible_events.h"
#include "ui/zr_dialog.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "services/account/auth_store.h"
#include "services/news/news_article.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"
#include "ui/net_image.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_icon.h"
#include "ui/zr_label.h"
#include "ui/zr_tap_row.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QTextBoundaryFinder>

namespace zr {

namespace {


// Turns a colour into a style sheet rgba() value. A negative alpha, the default, keeps the
// colour's own; 0 or more replaces it, so articleCss(ZrColors::accent, 0.15) gives the accent's
// red, green and blue with 0.15 behind them.
QString articleCss(QRgb c, double alpha = -1) {
  const QColor q = QColor::fromRgba(c);
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha >= 0 ? alpha : q.alphaF());
}

// For labels, icons and texts inside tappable rows: the text cannot be selected and stays on one
// line unless the style or caller says otherwise.
ZrLabel* articleLabel(const QString& text, const ZrTextStyle& style) {
  auto* l = new ZrLabel(text, style);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// For text a reader may want to copy, such as the title, summary, paragraphs and comments. Word
// wrap lets it take the column's width instead of forcing the column to the width of its longest
// line.
ZrLabel* selectable(const QString& text, const ZrTextStyle& style) {
  auto* l = new ZrLabel(text, style);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// A button that looks like plain text. The object name is what style rules and findChild use;
// rebuild looks up "NewsBack" this way for the Tab order.
QPushButton* textButton(const QString& name, const QString& text, QRgb colour, bool bold = false) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                  " padding: 0; font-size: 12px; font-weight: %2; text-align: left; }")
                       .arg(articleCss(colour)).arg(bold ? 700 : 500));
  return b;
}

// The first user-perceived character of a name, upper case.
QString firstGrapheme(const QString& name) {
  // Cutting at a grapheme boundary keeps a letter and its combining accent, or a surrogate pair,
  // in one piece, where left(1) could split them. An empty name has no next boundary (-1), so the
  // whole empty string is returned.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = finder.toNextBoundary();
  return name.left(end > 0 ? end : name.size()).toUpper();
}

// The cover: a rounded image filling the width.
class ArticleCover : public QWidget {
 public:
  // Holds 180 pixels of height while the picture loads, then takes the height of its shape. The
  // "state" property moves from "loading" to "loaded" or "failed".
  explicit ArticleCover(QString url) {
    setObjectName(QStringLiteral("NewsCover"));
    setFixedHeight(180);
    setProperty("state", QStringLiteral("loading"));
    // The picture may arrive after the cover is gone, for example when _fillArticle has replaced
    // it, so the callback tests this pointer before using any member.
    QPointer<ArticleCover> self(this);
    NetImage::fetch(url, this, [self](QImage image) {
      if (!self) return;
      // A null image means there is nothing to show. The cover is hidden as well as flattened,
      // because a visible widget of height 0 would still get the layout's spacing around it.
      if (image.isNull()) {
        self->setProperty("state", QStringLiteral("failed"));
        self->setFixedHeight(0);
        self->hide();
        return;
      }
      self->_image = image;
      self->setProperty("state", QStringLiteral("loaded"));
      self->updateHeight();
      self->update();
    });
  }

 protected:
  // The height follows the width, so it is worked out again on each resize. updateHeight reads
  // only the width and the image, so the resize caused by its own setFixedHeight yields the same
  // height and the loop ends there.
  void resizeEvent(QResizeEvent*) override { updateHeight(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    // Until an image is there, the same rounded shape is filled and an ellipsis drawn in it.
    if (_image.isNull()) {
      p.fillPath(clip, argb(ZrColors::surfaceLow));
      p.setPen(argb(ZrColors::accent));
      p.drawText(rect(), Qt::AlignCenter, QStringLiteral("…"));
      return;
    }
    p.setClipPath(clip);
    // Scales the picture to cover the whole box and centres it, cutting off what sticks out. An
    // 800x400 picture in a 1000x420 box becomes 1000x500 and starts at y = -40, so 40 pixels go at
    // the top and 40 at the bottom.
    const QSizeF target = QSizeF(_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF r((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                   target.height());
    p.drawImage(r, _image);
  }

 private:
  // Gives the cover the image's proportions within 80 to 420 pixels. An 800x400 picture at width
  // 600 gets 300; at width 1000 it would need 500 and is held to 420, and paintEvent then crops
  // it. Without an image, or before the first layout gives a width, the height stays as it is.
  void updateHeight() {
    if (_image.isNull() || width() <= 0) return;
    setFixedHeight(std::clamp(int(width() * double(_image.height()) / _image.width()), 80, 420));
  }
  QImage _image;
};

}  // namespace

// The order of steps matters: the article must exist before the parts that keep a pointer to it
// (_errorView, _composerBox), and _composer before _commentsSection, which places it. The changed
// signal is connected before load starts, so no change made by the load is missed.
NewsDetailPage::NewsDetailPage(qint64 articleId, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("NewsDetailPage"));
  setAccessibleName(zr::tr("news_detail_title"));
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes Qt
  // do it. The rule is tied to the object name so that it does not spread to the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#NewsDetailPage { background: %1; }").arg(cssColor(ZrColors::background)));
  _article = new NewsArticle(articleId, this);
  _outer = new QVBoxLayout(this);
  _outer->setContentsMargins(0, 0, 0, 0);
  _outer->setSpacing(0);

  // Top bar.
  auto* top = new QWidget;
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(12, 10, 12, 10);
  auto* back = textButton(QStringLiteral("NewsBack"), QStringLiteral("←"), ZrColors::text, true);
  zrSetAccessibleNameKey(back, QStringLiteral("a11y_back"));
  // The added rule has the same selector as the one from textButton, and the later rule wins, so
  // the arrow is 20px instead of 12px while colour and weight stay.
  back->setStyleSheet(back->styleSheet() + QStringLiteral(" QPushButton { font-size: 20px; }"));
  connect(back, &QPushButton::clicked, this, [this] {
    // The navigator is asked to close this page; without one the button does nothing.
    if (Navigator* nav = Navigator::instance()) nav->pop(this);
  });
  tl->addWidget(back);
  auto* title = articleLabel(zr::tr("news_detail_title"), ZrText::sans({.size = 16, .weight = 700}));
  title->setAlignment(Qt::AlignCenter);
  tl->addWidget(title, 1);
  tl->addSpacing(24);
  _outer->addWidget(top);
  auto* divider = new QFrame;
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.06);"));
  _outer->addWidget(divider);

  _scroll = new QScrollArea;
  _scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  // The content follows the viewport's width, which lets the wrapped texts break again when the
  // window is resized.
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("NewsDetailContent"));
  content->setStyleSheet(QStringLiteral("#NewsDetailContent { background: %1; }").arg(cssColor(ZrColors::background)));
  _column = new QVBoxLayout(content);
  _column->setContentsMargins(20, 16, 20, 24);
  _column->setSpacing(16);
  _scroll->setWidget(content);
  _outer->addWidget(_scroll, 1);

  // Made here without a parent; _composerBox puts it into its layout, which gives it one. It lives
  // as long as the page, so the text being typed survives each rebuild.
  _composer = new QPlainTextEdit;
  _composer->setObjectName(QStringLiteral("NewsComposer"));
  _composer->setAccessibleName(zr::tr("news_comment_hint"));
  _composer->setTabChangesFocus(true);  // Tab leaves the box, as in every other field
  _composer->setFont(ZrText::sans({.size = 13}).font());
  _composer->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; }")
      .arg(cssColor(ZrColors::text)));
  _composer->setFixedHeight(QFontMetrics(_composer->font()).lineSpacing() * 2 + 12);
  connect(_composer, &QPlainTextEdit::textChanged, this, [this] {
    // The box grows with the typed line breaks, between two and four lines: one block gives 2
    // lines, three give 3, nine give 4. A block is a paragraph, so a long line that only wraps
    // still counts as one. The 12 pixels match the starting height set above.
    const int lines = std::clamp(_composer->document()->blockCount(), 1, 4);
    _composer->setFixedHeight(QFontMetrics(_composer->font()).lineSpacing() * std::max(2, lines) + 12);
  });

  // The parts, built once: the loading and failure views, the article, the
  // comment section and the bar; which of them shows follows the article.
  auto* spin = articleLabel(QStringLiteral("…"), ZrText::sans({.color = argb(ZrColors::accent), .size = 24}));
  spin->setObjectName(QStringLiteral("NewsDetailLoading"));
  spin->setAlignment(Qt::AlignCenter);
  spin->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // Loading and failure views both get stretch 1 and an expanding height, so whichever is visible
  // fills the column. Hidden widgets take no room, and rebuild never shows two of the three states
  // together.
  _loadingView = spin;
  _column->addWidget(_loadingView, 1);
  _failureView = _errorView();
  _failureView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  _column->addWidget(_failureView, 1);
  _articleBox = new QWidget;
  _articleBox->setObjectName(QStringLiteral("NewsArticleBox"));
  auto* al = new QVBoxLayout(_articleBox);
  al->setContentsMargins(0, 0, 0, 0);
  al->setSpacing(16);
  _column->addWidget(_articleBox);
  // Kept under this name because onCommentTap scrolls to it.
  _commentsAnchor = _commentsSection();
  _column->addWidget(_commentsAnchor);
  _column->addStretch(0);
  // The bar goes into the outer layout, not the scrolled column, so it stays in place under the
  // article.
  _bar = _interactionBar();
  _outer->addWidget(_bar);

  connect(_article, &NewsArticle::changed, this, &NewsDetailPage::rebuild);
  // Sets the visibility of the parts once by hand, since no change has been signalled yet.
  rebuild();
  (void)_article->load();
}

NewsDetailPage::~NewsDetailPage() = default;

// The one form of notice for this page: it shows the text for two seconds. Coroutines may call it
// only while the page is known to be alive.
void NewsDetailPage::toast(const QString& text) {
  showNotice(this, text, {.background = argb(ZrColors::surfaceHighest), .durationMs = 2000});
}

// Joins everything _fillArticle puts on screen, so an equal key means the box can stay as it is.
// The time goes in as its displayed text, so the box is refilled when that wording changes, not
// with each passing second. Like, comment and share counts are left out, because the bar shows
// them. Needs a loaded article, which rebuild checks first.
QString NewsDetailPage::_articleKey() const {
  const NewsItem& a = *_article->article();
  return QStringList{QString::number(a.id), a.title, a.summary, a.content, a.coverUrl.value_or(QString()),
                     a.sourceUrl.value_or(QString()), a.source, a.category,
                     NewsArticle::fmtTime(a.publishAt, _article->now())}
      .join(QChar(0x1F));
}

// The same idea for the comment list: whatever _commentsList or _commentTile draws from the state
// must be in here, or a change to it would not reach the screen. A field added to a tile has to be
// added to this key too.
QString NewsDetailPage::_commentsKey() const {
  // The slots for loading and error are kept even when empty, so the fields after them do not move
  // up and read as something else.
  QStringList key{QString::number(_article->total()), _article->loadingComments() ? QStringLiteral("L") : QString(),
                  _article->commentsError() ? QStringLiteral("E") : QString()};
  const QDateTime now = _article->now();
  auto add = [&](const ZrComment& c) {
    // Ownership counts because it decides between the Delete and Report buttons, so a change of
    // login can alter the list even when its comments are the same.
    key << QString::number(c.id) << c.username << c.content << QString::number(c.replyCount)
        << NewsArticle::fmtTime(c.createdAt, now) << (NewsArticle::isOwn(c) ? QStringLiteral("own") : QString());
  };
  for (const ZrComment& c : _article->comments()) {
    add(c);
    // Replies matter only where the tile would show them. A collapsed comment adds no reply
    // fields, so replies that change out of sight cause no rebuild.
    if (c.replyCount <= 0 || !_article->isExpanded(c.id)) continue;
    key << QStringLiteral("open");
    if (_article->loadingReplies(c.id)) key << QStringLiteral("loading");
    // The marker tells replies that have arrived but are empty from replies that are absent.
    if (const std::optional<QList<ZrComment>> replies = _article->replies(c.id)) {
      key << QStringLiteral("replies");
      for (const ZrComment& r : *replies) add(r);
    }
  }
  return key.join(QChar(0x1F));
}

// Runs on each change of the article and must stay cheap when little has changed. Exactly one of
// the three states holds: loading wins over an error left from before, and a missing article
// counts as a failure.
void NewsDetailPage::rebuild() {
  const bool loading = _article->loading();
  const bool failed = !loading && (_article->error() || !_article->article());
  const bool shown = !loading && !failed;
  _loadingView->setVisible(loading);
  _failureView->setVisible(failed);
  _articleBox->setVisible(shown);
  _commentsAnchor->setVisible(shown);
  _bar->setVisible(shown);
  // The functions below read the article without a null test, so nothing past this point may run
  // unless it is shown. The stored keys stay as they are, so a reload that brings the same article
  // shows the old widgets again without refilling them.
  if (!shown) return;
  const QString article = _articleKey();
  // Filling creates new labels and a new cover, which would drop a text selection and fetch the
  // picture again; an unchanged key avoids that.
  if (article != _shownArticle) {
    _shownArticle = article;
    _fillArticle();
  }
  setPlainText(_commentsHeader, zr::tr("news_comment") + QStringLiteral(" ") + QString::number(_article->headerCount()));
  _syncComposer();
  const QString comments = _commentsKey();
  if (comments != _shownComments) {
    // Only the list is built again; the view keeps its place.
    _shownComments = comments;
    // Read before the old list goes, because the shorter content may make the scroll bar lower its
    // value.
    const int scrollPos = _scroll->verticalScrollBar()->value();
    // The change may come from a button inside this very list, such as the replies toggle, so
    // deleting it at once could destroy a button whose click is still being handled. It is hidden
    // and detached now and deleted from the event loop.
    if (_commentList) {
      _commentList->hide();
      _commentList->setParent(nullptr);
      _commentList->deleteLater();
    }
    // A new list always goes at the end of the section, below the header and the composer.
    _commentList = _commentsList();
    _sectionLayout->addWidget(_commentList);
    QPointer<QScrollBar> bar(_scroll->verticalScrollBar());
    // A scroll bar limits a value to its present range, and the range grows only once the new list
    // is laid out. The value is therefore set now, to avoid a jump where possible, and again from
    // the event queue. With 900 wanted and a maximum of 500, this call gives 500 and the later one
    // can reach 900.
    bar->setValue(scrollPos);
    QMetaObject::invokeMethod(this, [bar, scrollPos] { if (bar) bar->setValue(scrollPos); }, Qt::QueuedConnection);
  }
  _syncBar();
  // Tab: the article, its actions (Like, Comment, Favorite, Share: the bar
  // pinned under it acts on the article), then the comment box and comments.
  zrChainTabOrder({findChild<QWidget*>(QStringLiteral("NewsBack")), _articleBox, _bar, _commentsAnchor});
}

// Empties the article box and fills it again in reading order: tags, title, cover, summary, body,
// source. Parts whose data is empty are left out. Needs a loaded article.
void NewsDetailPage::_fillArticle() {
  auto* l = static_cast<QVBoxLayout*>(_articleBox->layout());
  while (QLayoutItem* item = l->takeAt(0)) {
    // takeAt hands over the layout item only; the widget still belongs to the box. It is therefore
    // detached and deleted on its own, while the item is deleted directly below.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  const NewsItem& a = *_article->article();
  l->addWidget(_metaRow());
  auto* title = selectable(a.title, ZrText::display(18, {.height = 1.4, .weight = 700}));
  title->setObjectName(QStringLiteral("NewsDetailTitle"));
  l->addWidget(title);
  if (a.coverUrl && !a.coverUrl->isEmpty()) l->addWidget(_cover(*a.coverUrl));
  if (!a.summary.isEmpty()) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("NewsSummaryCard"));
    card->setStyleSheet(QStringLiteral("#NewsSummaryCard { background: %1; border-left: 3px solid %2;"
                                       " border-radius: 6px; }").arg(articleCss(ZrColors::accent, 0.08), articleCss(ZrColors::accent, 0.8)));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(14, 12, 14, 12);
    auto* s = selectable(a.summary, ZrText::sans({.height = 1.6, .size = 13, .weight = 500}));
    s->setObjectName(QStringLiteral("NewsSummaryText"));
    cl->addWidget(s);
    l->addWidget(card);
  }
  const QStringList paragraphs = _article->paragraphs();
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("NewsBody"));
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(12);
  // An article without paragraphs gets a line saying so, in place of an empty body.
  if (paragraphs.isEmpty()) {
    bl->addWidget(articleLabel(zr::tr("news_no_content"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14})));
  } else {
    for (const QString& p : paragraphs) {
      auto* para = selectable(p, ZrText::sans({.color = argb(ZrColors::text), .height = 1.6, .size = 14}));
      para->setObjectName(QStringLiteral("NewsParagraph"));
      bl->addWidget(para);
    }
  }
  l->addWidget(body);
  if (a.sourceUrl && !a.sourceUrl->isEmpty()) l->addWidget(_sourceCard(*a.sourceUrl));
}

// Built once by the constructor and shown whenever loading fails. The retry button starts the same
// load as the constructor does.
QWidget* NewsDetailPage::_errorView() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("NewsDetailError"));
  auto* l = new QVBoxLayout(box);
  l->setSpacing(12);
  l->addStretch(1);
  auto* icon = articleLabel(QStringLiteral("☁"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 36}));
  icon->setAlignment(Qt::AlignCenter);
  l->addWidget(icon);
  auto* text = articleLabel(zr::tr("news_load_failed"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  text->setObjectName(QStringLiteral("NewsDetailErrorText"));
  text->setAlignment(Qt::AlignCenter);
  l->addWidget(text);
  auto* retry = new QPushButton(zr::tr("news_retry"));
  retry->setObjectName(QStringLiteral("NewsDetailRetry"));
  retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                      " padding: 8px 20px; }").arg(articleCss(ZrColors::accent)));
  // The pointer is copied when the view is built, so _article must already be set by then;
  // otherwise the button would hold null for good.
  QPointer<NewsArticle> art(_article);
  connect(retry, &QPushButton::clicked, this, [art] { if (art) (void)art->load(); });
  l->addWidget(retry, 0, Qt::AlignHCenter);
  l->addStretch(1);
  return box;
}

// The line above the title: source, category and time. The source is skipped when empty, while
// category and time are always there. The time text also goes into _articleKey, so both must be
// formatted alike.
QWidget* NewsDetailPage::_metaRow() {
  const NewsItem& a = *_article->article();
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  if (!a.source.isEmpty()) {
    auto* src = articleLabel(QStringLiteral("◎ ") + a.source, ZrText::sans({.color = argb(ZrColors::accentLight), .size = 12, .weight = 600}));
    src->setObjectName(QStringLiteral("NewsDetailSource"));
    l->addWidget(src);
  }
  auto* pill = articleLabel(NewsArticle::categoryLabel(a.category), ZrText::sans({.color = argb(ZrColors::accent), .size = 12, .weight = 700}));
  pill->setObjectName(QStringLiteral("NewsDetailCategory"));
  pill->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 1px 8px;").arg(articleCss(ZrColors::accent, 0.15)));
  l->addWidget(pill);
  auto* time = articleLabel(QStringLiteral("◷ ") + NewsArticle::fmtTime(a.publishAt, _article->now()),
                     ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  time->setObjectName(QStringLiteral("NewsDetailTime"));
  l->addWidget(time);
  l->addStretch(1);
  return row;
}

QWidget* NewsDetailPage::_cover(const QString& url) { return new ArticleCover(url); }

QWidget* NewsDetailPage::_sourceCard(const QString& url) {
  // The tap handler keeps its own copy of the full address, so shortening the label below does not
  // affect what is opened.
  auto* card = new ZrTapFrame([this, url] { (void)openSource(url); });
  card->setObjectName(QStringLiteral("NewsSourceCard"));
  card->setStyleSheet(QStringLiteral("#NewsSourceCard { background: %1; border: 1px solid rgba(67,70,86,0.5);"
                                     " border-radius: 12px; }").arg(articleCss(ZrColors::surfaceLow)));
  auto* l = new QHBoxLayout(card);
  l->setContentsMargins(14, 12, 14, 12);
  l->addWidget(articleLabel(QStringLiteral("🔗"), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 14})));
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(articleLabel(zr::tr("news_view_original"), ZrText::sans({.size = 13, .weight = 600})));
  auto* u = articleLabel(url, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  // With an ignored width the address cannot push the card wider than the column. The text is also
  // cut to 560 pixels with an ellipsis, measured once when the card is made.
  u->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  u->setText(u->fontMetrics().elidedText(url, Qt::ElideRight, 560));
  col->addWidget(u);
  l->addLayout(col, 1);
  l->addWidget(articleLabel(QStringLiteral("›"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 20})));
  return card;
}

// Builds the parts of the section that stay: header and composer. The list is not made here;
// rebuild adds it through _sectionLayout, which is why that pointer is kept.
QWidget* NewsDetailPage::_commentsSection() {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("NewsComments"));
  auto* l = new QVBoxLayout(section);
  l->setContentsMargins(0, 8, 0, 0);
  l->setSpacing(14);
  auto* head = new QHBoxLayout;
  auto* mark = new QFrame;
  mark->setFixedSize(4, 16);
  mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(articleCss(ZrColors::accent)));
  head->addWidget(mark);
  // The first text has no number; rebuild adds the comment count each time.
  _commentsHeader = articleLabel(zr::tr("news_comment"), ZrText::sans({.size = 15, .weight = 700}));
  _commentsHeader->setObjectName(QStringLiteral("NewsCommentsHeader"));
  head->addWidget(_commentsHeader);
  head->addStretch(1);
  l->addLayout(head);
  l->addWidget(_composerBox());
  _sectionLayout = l;
  return section;
}

// Both the login prompt (logged out) and the composer (logged in) are built
// once; the session decides which shows.
QWidget* NewsDetailPage::_composerBox() {
  auto* area = new QWidget;
  auto* al = new QVBoxLayout(area);
  al->setContentsMargins(0, 0, 0, 0);
  al->setSpacing(0);
  // The result is not needed here: after a successful login requireLogin itself refreshes the
  // state and the comments.
  auto* prompt = new ZrTapFrame([this] { (void)requireLogin(); });
  prompt->setObjectName(QStringLiteral("NewsLoginToComment"));
  prompt->setAccessibleName(zr::tr("news_login_to_comment"));
  prompt->setStyleSheet(QStringLiteral("#NewsLoginToComment { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(articleCss(ZrColors::accent, 0.12), articleCss(ZrColors::accent)));
  auto* pl = new QHBoxLayout(prompt);
  pl->setContentsMargins(14, 12, 14, 12);
  auto* t = articleLabel(zr::tr("news_login_to_comment"), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 13, .weight = 600}));
  t->setAlignment(Qt::AlignCenter);
  pl->addWidget(t, 1);
  _loginPrompt = prompt;
  al->addWidget(prompt);

  auto* wrap = new QWidget;
  auto* wl = new QVBoxLayout(wrap);
  wl->setContentsMargins(0, 0, 0, 0);
  wl->setSpacing(8);
  _replyLine = new QWidget;
  auto* line = new QHBoxLayout(_replyLine);
  line->setContentsMargins(0, 0, 0, 0);
  _replyTo = articleLabel(QString(), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 12}));
  _replyTo->setObjectName(QStringLiteral("NewsReplyTo"));
  line->addWidget(_replyTo);
  line->addStretch(1);
  auto* clear = textButton(QStringLiteral("NewsReplyClear"), QStringLiteral("✕"), ZrColors::textSecondary);
  clear->setAccessibleName(zr::tr("cancel"));
  QPointer<NewsArticle> art(_article);
  // Drops the reply target only; the text typed so far stays in the composer.
  connect(clear, &QPushButton::clicked, this, [art] { if (art) art->setReplyTarget(std::nullopt); });
  line->addWidget(clear);
  wl->addWidget(_replyLine);
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("NewsComposerBox"));
  box->setStyleSheet(QStringLiteral("#NewsComposerBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                         .arg(cssColor(ZrColors::surfaceLowest), articleCss(ZrColors::outlineVariant, 0.7)));
  auto* bl = new QHBoxLayout(box);
  bl->setContentsMargins(12, 8, 8, 8);
  // Takes over the editor made in the constructor and becomes its parent.
  bl->addWidget(_composer, 1);
  _send = new QPushButton(zr::tr("news_send"));
  _send->setObjectName(QStringLiteral("NewsSend"));
  // A fixed name, so that assistive tools still read the button's purpose while its text is an
  // ellipsis during sending.
  _send->setAccessibleName(zr::tr("news_send"));
  _send->setCursor(Qt::PointingHandCursor);
  _send->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                      " padding: 8px 16px; font-weight: 600; }").arg(articleCss(ZrColors::accent)));
  connect(_send, &QPushButton::clicked, this, [this] { (void)sendComment(); });
  bl->addWidget(_send, 0, Qt::AlignBottom);
  wl->addWidget(box);
  _composerWrap = wrap;
  al->addWidget(wrap);
  return area;
}

// Brings the kept composer parts in line with the session and the article. The token is read
// afresh on each call, so a login or logout shows at the next rebuild. Editor contents are not
// touched, so typing is not disturbed by a rebuild.
void NewsDetailPage::_syncComposer() {
  const bool loggedIn = AuthStore::instance().token().has_value();
  _loginPrompt->setVisible(!loggedIn);
  _composerWrap->setVisible(loggedIn);
  const std::optional<ZrComment>& target = _article->replyTarget();
  _replyLine->setVisible(target.has_value());
  if (target) setPlainText(_replyTo, zr::tr("news_reply_to").replace("{name}", target->username));
  // The hint names the person being answered, or falls back to the general one. Like the send
  // text, it is set only when it differs, which spares a repaint on each change.
  const QString hint = target ? zr::tr("news_reply_hint").replace("{name}", target->username)
                              : zr::tr("news_comment_hint");
  if (_composer->placeholderText() != hint) _composer->setPlaceholderText(hint);
  const QString send = _article->sending() ? QStringLiteral("…") : zr::tr("news_send");
  if (_send->text() != send) _send->setText(send);
}

// Builds the list for the present state. With no comments, loading is tested first, then failure,
// and only then is the list called empty, so "no comments" never shows during a load.
QWidget* NewsDetailPage::_commentsList() {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("NewsCommentList"));
  auto* l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(16);
  const QList<ZrComment>& comments = _article->comments();
  if (comments.isEmpty()) {
    if (_article->loadingComments()) {
      auto* s = articleLabel(QStringLiteral("…"), ZrText::sans({.color = argb(ZrColors::accent), .size = 18}));
      s->setAlignment(Qt::AlignCenter);
      l->addWidget(s);
    } else if (_article->commentsError()) {
      l->addWidget(_commentsRetry());
    } else {
      auto* none = articleLabel(zr::tr("news_no_comments"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
      none->setObjectName(QStringLiteral("NewsNoComments"));
      none->setAlignment(Qt::AlignCenter);
      l->addWidget(none);
    }
    return list;
  }
  for (const ZrComment& c : comments) l->addWidget(_commentTile(c, false));
  // Offered while fewer comments are held than the total says: with 20 of 45 there is a button,
  // with 45 of 45 none.
  if (comments.size() < _article->total()) {
    auto* more = new QPushButton(_article->loadingComments() ? QStringLiteral("…") : zr::tr("news_load_more"));
    more->setObjectName(QStringLiteral("NewsCommentsMore"));
    more->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                       " padding: 8px; }").arg(cssColor(ZrColors::surface), articleCss(ZrColors::textSecondary)));
    QPointer<NewsArticle> art(_article);
    connect(more, &QPushButton::clicked, this, [art] {
      // A click during a running load is ignored. The test is made at click time, not when the
      // button was built.
      if (art && !art->loadingComments()) (void)art->loadComments(false);
    });
    l->addWidget(more);
  }
  // When a further page fails, the comments already there stay and the retry line goes below them.
  if (_article->commentsError()) l->addWidget(_commentsRetry());
  return list;
}

QWidget* NewsDetailPage::_commentsRetry() {
  QPointer<NewsArticle> art(_article);
  auto* line = new ZrTapFrame([art] {
    // With nothing loaded this passes true, as the reloads after login and deletion do. With some
    // comments there it passes false, the same call as the load-more button, so the retry
    // continues instead of starting over.
    if (art) (void)art->loadComments(art->comments().isEmpty());
  });
  line->setObjectName(QStringLiteral("NewsCommentsRetry"));
  auto* l = new QHBoxLayout(line);
  l->setContentsMargins(0, 4, 0, 4);
  l->addStretch(1);
  l->addWidget(articleLabel(QStringLiteral("↻ ") + zr::tr("news_comments_failed_retry"),
                     ZrText::sans({.color = argb(ZrColors::accentLight), .size = 13})));
  l->addStretch(1);
  return line;
}

// Draws a comment or, with isReply, a smaller reply. It works with _repliesBlock in turns: an
// expanded comment asks for its block, which calls back here with isReply set. Replies get no
// toggle, so the nesting stops at that level.
QWidget* NewsDetailPage::_commentTile(const ZrComment& c, bool isReply) {
  auto* tile = new QWidget;
  tile->setObjectName(isReply ? QStringLiteral("NewsReplyTile") : QStringLiteral("NewsCommentTile"));
  tile->setProperty("commentId", c.id);
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(0, 0, 0, isReply ? 0 : 0);
  row->setSpacing(10);
  // The corner radius below is half of this, which makes the avatar a circle: 32 gives 16, 26
  // gives 13.
  const int d = isReply ? 26 : 32;
  auto* avatar = articleLabel(c.username.isEmpty() ? zr::tr("news_anon_initial") : firstGrapheme(c.username),
                       ZrText::sans({.color = argb(ZrColors::accentLight), .size = isReply ? 12.0 : 13.0, .weight = 700}));
  avatar->setObjectName(QStringLiteral("NewsAvatar"));
  avatar->setFixedSize(d, d);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                            .arg(articleCss(ZrColors::accent, 0.2), articleCss(ZrColors::accent, 0.4)).arg(d / 2));
  row->addWidget(avatar, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  const bool own = NewsArticle::isOwn(c);
  auto* first = new QHBoxLayout;
  auto* name = articleLabel(c.username.isEmpty() ? zr::tr("news_anonymous") : c.username,
                     ZrText::sans({.color = argb(own ? ZrColors::accentLight : ZrColors::text), .size = 13, .weight = 600}));
  name->setObjectName(QStringLiteral("NewsCommentUser"));
  first->addWidget(name);
  first->addWidget(articleLabel(NewsArticle::fmtTime(c.createdAt, _article->now()),
                         ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  first->addStretch(1);
  col->addLayout(first);
  auto* content = selectable(c.content, ZrText::sans({.height = 1.5, .size = 13}));
  content->setObjectName(QStringLiteral("NewsCommentContent"));
  col->addWidget(content);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(16);
  auto* reply = textButton(QStringLiteral("NewsReplyButton"), zr::tr("news_reply"), ZrColors::textSecondary);
  // The handlers capture the comment by value, because the article's list can change or be
  // replaced while this tile is still on screen.
  connect(reply, &QPushButton::clicked, this, [this, c] { setReplyTo(c); });
  actions->addWidget(reply);
  // One's own comment can be deleted, another's can be reported; a tile never offers both.
  if (own) {
    auto* del = textButton(QStringLiteral("NewsDeleteButton"), zr::tr("delete"), ZrColors::down);
    connect(del, &QPushButton::clicked, this, [this, c] { (void)deleteComment(c); });
    actions->addWidget(del);
  } else {
    auto* rep = textButton(QStringLiteral("NewsReportButton"), zr::tr("news_report"), ZrColors::textSecondary);
    connect(rep, &QPushButton::clicked, this, [this, c] { (void)reportComment(c); });
    actions->addWidget(rep);
  }
  actions->addStretch(1);
  col->addLayout(actions);
  if (!isReply && c.replyCount > 0) {
    // The expanded state lives in the article, not in the tile, so it survives the tiles being
    // made again. toggleReplies changes it there.
    const bool expanded = _article->isExpanded(c.id);
    auto* toggle = textButton(QStringLiteral("NewsRepliesToggle"),
                              expanded ? zr::tr("news_collapse_replies") + QStringLiteral(" ▴")
                                       : zr::tr("news_view_replies").replace("{n}", QString::number(c.replyCount)) +
                                             QStringLiteral(" ▾"),
                              ZrColors::accentLight);
    QPointer<NewsArticle> art(_article);
    connect(toggle, &QPushButton::clicked, this, [art, c] { if (art) (void)art->toggleReplies(c); });
    col->addWidget(toggle);
    if (expanded) col->addWidget(_repliesBlock(c));
  }
  row->addLayout(col, 1);
  return tile;
}

// What stands under an expanded comment: an ellipsis while its replies load, a line when there are
// none, or the replies themselves.
QWidget* NewsDetailPage::_repliesBlock(const ZrComment& c) {
  if (_article->loadingReplies(c.id)) {
    auto* s = articleLabel(QStringLiteral("…"), ZrText::sans({.color = argb(ZrColors::accent), .size = 14}));
    s->setObjectName(QStringLiteral("NewsRepliesLoading"));
    return s;
  }
  const std::optional<QList<ZrComment>> replies = _article->replies(c.id);
  // Replies that are absent and replies that are an empty list look the same here.
  if (!replies || replies->isEmpty()) {
    auto* none = articleLabel(zr::tr("news_no_replies"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
    none->setObjectName(QStringLiteral("NewsNoReplies"));
    return none;
  }
  auto* block = new QFrame;
  block->setObjectName(QStringLiteral("NewsRepliesBlock"));
  block->setStyleSheet(QStringLiteral("#NewsRepliesBlock { background: %1; border-left: 2px solid %2; border-radius: 8px; }")
                           .arg(articleCss(ZrColors::surfaceLowest, 0.5), articleCss(ZrColors::outlineVariant, 0.7)));
  auto* l = new QVBoxLayout(block);
  l->setContentsMargins(12, 10, 10, 10);
  l->setSpacing(12);
  for (const ZrComment& r : *replies) l->addWidget(_commentTile(r, true));
  return block;
}

// Four actions spread evenly, built once; their icons are painted in the
// state's colour (a colour emoji would ignore it).
QWidget* NewsDetailPage::_interactionBar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("NewsInteractionBar"));
  bar->setStyleSheet(QStringLiteral("#NewsInteractionBar { background: %1; border-top: 1px solid rgba(255,255,255,0.06); }")
                         .arg(articleCss(ZrColors::surfaceLow)));
  auto* l = new QHBoxLayout(bar);
  l->setContentsMargins(12, 10, 12, 10);
  // Makes one button and adds it to the bar. The lambda refers to locals of this function, so it
  // must not be kept beyond it; the tap handler is moved into the connection and lives there.
  auto action = [&](const QString& name, const QString& icon, std::function<void()> onTap) {
    auto* b = new ZrIconButton(icon, 16, argb(ZrColors::textSecondary));
    b->setObjectName(name);
    b->setMinimumWidth(0);
    // With the text's width ignored and equal stretch, the four buttons share the bar evenly. A
    // count going from 9 to 10000 does not move its neighbours.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(b, &QPushButton::clicked, this, std::move(onTap));
    l->addWidget(b, 1);
    return b;
  };
  _like = action(QStringLiteral("NewsLike"), QStringLiteral("thumb"), [this] { (void)onLike(); });
  _like->setCheckable(true);
  _commentAction = action(QStringLiteral("NewsCommentAction"), QStringLiteral("chat"), [this] { onCommentTap(); });
  _favorite = action(QStringLiteral("NewsFavorite"), QStringLiteral("star"), [this] { (void)onFavorite(); });
  _favorite->setCheckable(true);
  _share = action(QStringLiteral("NewsShare"), QStringLiteral("share"), [this] { (void)onShare(); });
  return bar;
}

// Writes the counts and states into the four buttons. It reads the article without a null test, so
// rebuild calls it only when one is shown.
void NewsDetailPage::_syncBar() {
  const bool liked = _article->liked();
  const bool fav = _article->favorited();
  const QString likes = QString::number(_article->likeCount());
  const QString comments = QString::number(_article->commentCount());
  const QString shares = QString::number(_article->article()->shareCount);
  auto set = [](QPushButton* b, const QString& icon, QRgb colour, const QString& text, bool bold,
                const QString& name) {
    // The cast holds because the buttons passed in here all come from the action lambda in
    // _interactionBar, which makes ZrIconButton objects.
    static_cast<ZrIconButton*>(b)->setLook(icon, argb(colour), text, bold);
    // Setting a name tells assistive tools that it changed, so it is done only when it really did.
    if (b->accessibleName() != name) b->setAccessibleName(name);
  };
  // Names say what a button does with its count; like and favourite carry
  // their on/off state as the checked state, and a liked like says so.
  set(_like, liked ? QStringLiteral("thumb_filled") : QStringLiteral("thumb"), liked ? ZrColors::accentLight : ZrColors::textSecondary,
      zr::tr("news_like") + QStringLiteral(" ") + likes, liked,
      zr::tr(liked ? "a11y_liked" : "news_like") + QStringLiteral(", ") + likes);
  // Makes the checked state match the article, since a click on a checkable button flips it by
  // itself. setChecked does not emit clicked, so this cannot start onLike again.
  _like->setChecked(liked);
  set(_commentAction, QStringLiteral("chat"), ZrColors::textSecondary, zr::tr("news_comment") + QStringLiteral(" ") + comments, false,
      zr::tr("news_comment") + QStringLiteral(", ") + comments);
  set(_favorite, fav ? QStringLiteral("star_filled") : QStringLiteral("star"), fav ? ZrColors::warning : ZrColors::textSecondary,
      zr::tr("news_favorite"), fav, zr::tr("news_favorite"));
  _favorite->setChecked(fav);
  set(_share, QStringLiteral("share"), ZrColors::textSecondary, zr::tr("news_share") + QStringLiteral(" ") + shares, false,
      zr::tr("news_share") + QStringLiteral(", ") + shares);
}

// Gives true at once when a token is there. Otherwise it opens the login page, waits until that
// closes and gives true only if a token exists by then. Callers must test their own pointer to the
// page after waiting on it.
QCoro::Task<bool> NewsDetailPage::requireLogin() {
  if (AuthStore::instance().token()) co_return true;
  Navigator* nav = Navigator::instance();
  if (!nav) co_return false;
  QPointer<NewsDetailPage> self(this);
  const QString route = QStringLiteral("/login");
  const QVariant result = co_await nav->pushNamed(route);
  // What the login page returns is ignored; the token decides, so a login that ends in any other
  // way still counts if it left one.
  Q_UNUSED(result);
  // The page is tested first, as the two refresh calls after this use its article. Those calls are
  // started but not waited for, so the caller goes on without delay.
  if (!self || !AuthStore::instance().token()) co_return false;
  (void)_article->refreshState();
  (void)_article->loadComments(true);
  co_return true;
}

// A tap while logged out is not lost: after a successful login the same call goes on to toggle the
// like. Refused login ends it without a notice, and only a failed toggle is reported.
QCoro::Task<void> NewsDetailPage::onLike() {
  QPointer<NewsDetailPage> self(this);
  const bool may = co_await requireLogin();
  if (!self || !may) co_return;
  const bool ok = co_await _article->toggleLike();
  if (self && !ok) toast(zr::tr("news_op_failed"));
}

QCoro::Task<void> NewsDetailPage::onFavorite() {
  QPointer<NewsDetailPage> self(this);
  const bool may = co_await requireLogin();
  if (!self || !may) co_return;
  // The answer has three values: none means the call failed, true that the article is now a
  // favourite, false that it no longer is.
  const std::optional<bool> result = co_await _article->toggleFavorite();
  if (!self) co_return;
  if (!result)
    toast(zr::tr("news_op_failed"));
  else
    toast(zr::tr(*result ? "news_favorited" : "news_unfavorited"));
}

// Sharing needs no login. The text is taken before the wait, and the page is used afterwards only
// if it still exists.
QCoro::Task<void> NewsDetailPage::onShare() {
  QPointer<NewsDetailPage> self(this);
  const QString text = _article->shareText();
  try {
    const QString outcome = co_await ShareService::shareText(text);
    // On the desktop the text goes to the clipboard: say so.
    if (self && outcome == ShareService::copied) toast(zr::tr("chat_copied"));
  } catch (...) {
    // a failed share stays silent
  }
}

// Glides the view to the comments section. Its position is measured inside the scrolled content,
// so it can serve directly as a scroll bar value.
void NewsDetailPage::onCommentTap() {
  if (!_commentsAnchor) return;
  QScrollBar* bar = _scroll->verticalScrollBar();
  const int y = _commentsAnchor->mapTo(_scroll->widget(), QPoint(0, 0)).y();
  // No start value is set, so it begins where the bar stands. The bar is its parent, so it goes
  // with the bar if the page closes midway; otherwise it deletes itself when done.
  auto* anim = new QPropertyAnimation(bar, "value", bar);
  anim->setDuration(350);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  // A section near the end cannot reach the top of the view: at y = 900 with a maximum of 700, the
  // animation ends at 700.
  anim->setEndValue(std::min(y, bar->maximum()));
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Takes the address by value, because the coroutine outlives the tap that started it and the card
// holding the text may be replaced meanwhile.
QCoro::Task<void> NewsDetailPage::openSource(QString url) {
  // Strict parsing makes a malformed address an invalid URL instead of repairing it. The link must
  // then pass isOpenableLink before the launcher sees it.
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  if (!NewsArticle::isOpenableLink(u)) {
    toast(zr::tr("news_link_invalid"));
    co_return;
  }
  QPointer<NewsDetailPage> self(this);
  const bool opened = co_await UrlLauncher::launch(u);
  if (self && !opened) toast(zr::tr("news_link_cannot_open"));
}

QCoro::Task<void> NewsDetailPage::sendComment() {
  // The text is taken at the moment of the tap, so what is sent is what was there before any login
  // page opened. Blank text or a send under way makes the tap do nothing.
  const QString text = _composer->toPlainText().trimmed();
  if (text.isEmpty() || _article->sending()) co_return;
  QPointer<NewsDetailPage> self(this);
  const bool may = co_await requireLogin();
  if (!self || !may) co_return;
  QPointer<NewsArticle> art(_article);
  // Cleared and messaged as soon as the comment is accepted; the reloads follow.
  QMetaObject::Connection once;
  const bool ok = co_await _article->send(text);
  if (!self) co_return;
  if (ok) {
    // Clearing happens only on success; after a failure the text stays for another try. It also
    // fires textChanged, which brings the box back to two lines.
    _composer->clear();
    _composer->clearFocus();
    toast(zr::tr("news_comment_published"));
  } else {
    toast(zr::tr("news_publish_failed"));
  }
}

// When logged out it only opens the login page; the reply is not picked up afterwards, so the user
// taps Reply again. Otherwise the article remembers the target and the cursor goes to the
// composer.
void NewsDetailPage::setReplyTo(const ZrComment& comment) {
  if (!AuthStore::instance().token()) {
    (void)requireLogin();
    return;
  }
  _article->setReplyTarget(comment);
  _composer->setFocus();
}

// Asks for a reason in a bottom sheet and gives its key, such as "spam", or an empty string when
// none was picked. The keys are what report receives; the second entries are text keys.
QCoro::Task<QString> NewsDetailPage::pickReportReason() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("NewsReportSheet"));
  content->setStyleSheet(QStringLiteral("#NewsReportSheet { background: %1; }").arg(articleCss(ZrColors::surfaceLow)));
  auto* l = new QVBoxLayout(content);
  l->setContentsMargins(20, 12, 20, 20);
  l->setSpacing(4);
  auto* title = articleLabel(zr::tr("report_title"), ZrText::sans({.size = 16, .weight = 700}));
  l->addWidget(title);
  static const QList<QPair<QString, QString>> reasons{{"spam", "report_spam"},
                                                      {"abuse", "report_abuse"},
                                                      {"fraud", "report_fraud"},
                                                      {"porn", "report_porn"},
                                                      {"other", "report_other"}};
  // The list is static, but the labels are translated on each opening and so follow the current
  // language.
  for (const auto& [key, labelKey] : reasons) {
    auto* row = new QPushButton(zr::tr(labelKey));
    row->setObjectName(QStringLiteral("NewsReason_") + key);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                      " text-align: left; padding: 12px 4px; font-size: 14px; }")
                                      .arg(cssColor(ZrColors::text)));
    const QString k = key;
    // Closing the sheet with the key makes that key the result awaited below.
    connect(row, &QPushButton::clicked, row, [row, k] { BottomSheet::close(row, k); });
    l->addWidget(row);
  }
  l->addStretch(1);
  QPointer<NewsDetailPage> self(this);
  const QVariant choice = co_await BottomSheet::showSheet(this, content, {.heightFactor = 0.45});
  // A sheet closed without a choice gives an invalid value. The empty string stands for it and for
  // a page that is gone, and reportComment stops on it.
  if (!self || !choice.isValid()) co_return QString();
  co_return choice.toString();
}

// Takes the comment by value, as deleteComment does: the coroutine keeps its own copy while it
// waits, even if the tile that started it is rebuilt.
QCoro::Task<void> NewsDetailPage::reportComment(ZrComment comment) {
  if (!AuthStore::instance().token()) {
    (void)requireLogin();
    co_return;
  }
  QPointer<NewsDetailPage> self(this);
  const QString reason = co_await pickReportReason();
  if (!self || reason.isEmpty()) co_return;
  const bool ok = co_await _article->report(comment.id, reason);
  if (!self) co_return;
  toast(zr::tr(ok ? "report_done" : "news_publish_failed"));
}

// Asks first, then deletes, says so, and only then reloads, so the notice does not wait for the
// reloads.
QCoro::Task<void> NewsDetailPage::deleteComment(ZrComment comment) {
  QPointer<NewsDetailPage> self(this);
  auto* dialog = new ZrDialog(this, zr::tr("news_delete_comment"));
  dialog->setObjectName(QStringLiteral("NewsDeleteDialog"));
  dialog->body()->addWidget(articleLabel(zr::tr("news_delete_comment_hint"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14})));
  dialog->addButton(zr::tr("cancel"), 0);
  dialog->addButton(zr::tr("delete"), 1, true);
  const int answer = co_await ZrDialog::ask(dialog);
  // 1 is the value given to the delete button above; any other answer leaves the comment alone.
  if (!self || answer != 1) co_return;
  const bool ok = co_await _article->remove(comment.id);
  if (!self) co_return;
  if (!ok) {
    toast(zr::tr("news_delete_failed"));
    co_return;
  }
  toast(zr::tr("news_deleted"));
  // From here on only the article is needed, so it is the one that is guarded. The comments are
  // fetched first and the state after them, one at a time.
  QPointer<NewsArticle> art(_article);
  co_await art->loadComments(true);
  if (!art) co_return;
  co_await art->refreshState();
}

// Ties the screen name to this page and must run before that name is opened. The route's argument
// is the article id; an argument that is no number becomes 0.
void registerNewsDetailPage() {
  Routes::registerScreen(QStringLiteral("NewsDetailPage"), [](const QVariant& arg) -> QWidget* {
    return new NewsDetailPage(arg.toLongLong());
  });
}

}  // namespace zr
