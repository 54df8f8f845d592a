// The news article screen: the article, its comment section and the
// interaction bar (like, comment, favourite, share), following NewsArticle.
// Its parts are built once; a change rebuilds only the part whose content
// changed (the article, the comment list) and updates counts, states and
// the composer's surroundings in place, so a background reload never takes
// the comment field, its text or its keyboard focus away.
#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zr {

class NewsArticle;
struct ZrComment;

class NewsDetailPage : public QWidget {
  Q_OBJECT

 public:
  explicit NewsDetailPage(qint64 articleId, QWidget* parent = nullptr);
  ~NewsDetailPage() override;

  NewsArticle* article() const { return _article; }
  QScrollArea* scroll() const { return _scroll; }
  QPlainTextEdit* composer() const { return _composer; }

  // Brings the screen up to date with the article (run on every change).
  void rebuild();

  // The actions (also used by tests).
  QCoro::Task<bool> requireLogin();
  QCoro::Task<void> onLike();
  QCoro::Task<void> onFavorite();
  QCoro::Task<void> onShare();
  void onCommentTap();
  QCoro::Task<void> openSource(QString url);
  QCoro::Task<void> sendComment();
  void setReplyTo(const ZrComment& comment);
  QCoro::Task<void> reportComment(ZrComment comment);
  QCoro::Task<void> deleteComment(ZrComment comment);
  // The report sheet: the chosen reason key, none when closed without one.
  QCoro::Task<QString> pickReportReason();
  void toast(const QString& text);

 private:
  QWidget* _errorView();
  QWidget* _metaRow();
  QWidget* _cover(const QString& url);
  QWidget* _sourceCard(const QString& url);
  QWidget* _commentsSection();
  QWidget* _composerBox();
  QWidget* _commentsList();
  QWidget* _commentTile(const ZrComment& comment, bool isReply);
  QWidget* _repliesBlock(const ZrComment& comment);
  QWidget* _commentsRetry();
  QWidget* _interactionBar();
  void _fillArticle();
  void _syncComposer();
  void _syncBar();
  // What the article part and the comment list show; a part is built again
  // only when its text changes.
  QString _articleKey() const;
  QString _commentsKey() const;

  NewsArticle* _article;
  QScrollArea* _scroll;
  QVBoxLayout* _column;
  QWidget* _bar = nullptr;
  QVBoxLayout* _outer;
  QPlainTextEdit* _composer = nullptr;
  QWidget* _commentsAnchor = nullptr;  // the comment section
  QWidget* _loadingView = nullptr;
  QWidget* _failureView = nullptr;
  QWidget* _articleBox = nullptr;
  QString _shownArticle;
  QLabel* _commentsHeader = nullptr;
  QWidget* _loginPrompt = nullptr;
  QWidget* _composerWrap = nullptr;
  QWidget* _replyLine = nullptr;
  QLabel* _replyTo = nullptr;
  QPushButton* _send = nullptr;
  QVBoxLayout* _sectionLayout = nullptr;
  QWidget* _commentList = nullptr;
  QString _shownComments;
  QPushButton* _like = nullptr;
  QPushButton* _commentAction = nullptr;
  QPushButton* _favorite = nullptr;
  QPushButton* _share = nullptr;
};

void registerNewsDetailPage();

}  // namespace zr
