// One community post in full: author, title, body, counts and time, its
// comments, the one-line comment composer, likes, the bookmark and the
// report sheet.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace zr {

class CmGlyphButton;
class ZrSpinner;

class PostDetailPage : public QWidget {
  Q_OBJECT
 public:
  static const QStringList& reportReasons();  // spam, abuse, fraud, porn, other

  explicit PostDetailPage(qint64 postId, QWidget* parent = nullptr);
  qint64 postId() const { return _postId; }

  const std::optional<QJsonObject>& post() const { return _post; }
  const QJsonArray& comments() const { return _comments; }
  bool loading() const { return _loading; }
  std::optional<QString> error() const { return _error; }
  bool sending() const { return _sending; }
  QLineEdit* input() const { return _input; }

  // "M-dd HH:mm" in local time; a time without a zone is taken as local.
  static QString _time(const QJsonValue& createdAt);

  QCoro::Task<void> _load();
  QCoro::Task<void> _send();
  QCoro::Task<void> _toggleLike();
  QCoro::Task<void> _toggleBookmark();
  QCoro::Task<void> _likeComment(int index);
  QCoro::Task<void> _report();

 private:
  void redraw();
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
  QWidget* _content = nullptr;
  QWidget* _composerBox = nullptr;
  QLineEdit* _input = nullptr;
  CmGlyphButton* _sendButton = nullptr;
  ZrSpinner* _sendSpinner = nullptr;
  CmGlyphButton* _reportButton = nullptr;
  CmGlyphButton* _bookmarkButton = nullptr;
};

void registerPostDetailPage();

}  // namespace zr
