// One community post in full: author, title, body, counts and time, its
// comments, the one-line comment composer, likes, the bookmark and the
// report sheet.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zr {

class CmGlyphButton;
class ZrLabel;
class ZrSpinner;

class PostDetailPage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static const QStringList& reportReasons();  // spam, abuse, fraud, porn, other

  explicit PostDetailPage(qint64 postId, QWidget* parent = nullptr);
  qint64 postId() const { return _postId; }

  const std::optional<QJsonObject>& post() const { return _post; }
  const QJsonArray& comments() const { return _comments; }
  bool loading() const { return _loading; }
  std::optional<QString> error() const { return _error; }
  bool sending() const { return _sending; }
  QLineEdit* input() const { return _input; }
  // The scrolling list of the loaded post (null before it loaded).
  QScrollArea* scrollArea() const { return _scroll; }

 private:
  // "M-dd HH:mm" in local time; a time without a zone is taken as local.
  static QString _time(const QJsonValue& createdAt);

  QCoro::Task<void> _load();
  QCoro::Task<void> _send();
  QCoro::Task<void> _toggleLike();
  QCoro::Task<void> _toggleBookmark();
  QCoro::Task<void> _likeComment(int index);
  QCoro::Task<void> _report();

 private:
  // One comment's row and the parts of it that change.
  struct CommentRow {
    QWidget* row;
    qint64 id;
    QString alias;
    ZrLabel* content;
    CmGlyphButton* like;
  };

  void redraw();
  void buildPost();
  void syncComments();
  void updateCommentRow(int index);
  void scrollToComment(qint64 commentId);
  QWidget* _authorRow();
  QWidget* _commentRow(int index);
  QWidget* _composer();

  qint64 _postId;
  std::optional<QJsonObject> _post;
  QJsonArray _comments;
  bool _loading = true;
  std::optional<QString> _error;
  bool _sending = false;

  QHBoxLayout* _barActions = nullptr;
  QVBoxLayout* _bodyLayout = nullptr;
  QStackedWidget* _stack = nullptr;
  QWidget* _spinnerPage = nullptr;
  QWidget* _errorPage = nullptr;
  ZrLabel* _errorLabel = nullptr;
  QScrollArea* _scroll = nullptr;
  QVBoxLayout* _commentsLayout = nullptr;
  ZrLabel* _noComments = nullptr;
  QList<CommentRow> _rows;
  CmGlyphButton* _likeButton = nullptr;
  CmGlyphButton* _commentCount = nullptr;
  QWidget* _composerBox = nullptr;
  QLineEdit* _input = nullptr;
  CmGlyphButton* _sendButton = nullptr;
  ZrSpinner* _sendSpinner = nullptr;
  CmGlyphButton* _reportButton = nullptr;
  CmGlyphButton* _bookmarkButton = nullptr;
};

void registerPostDetailPage();

}  // namespace zr
