// The news article screen: the article, its comment section and the
// interaction bar (like, comment, favourite, share), rebuilt from
// NewsArticle on every change.
#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

class QPlainTextEdit;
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

  NewsArticle* _article;
  QScrollArea* _scroll;
  QVBoxLayout* _column;
  QWidget* _bar = nullptr;
  QVBoxLayout* _outer;
  QPlainTextEdit* _composer = nullptr;  // kept across rebuilds
  QWidget* _commentsAnchor = nullptr;
};

void registerNewsDetailPage();

}  // namespace zr
