// The community's hot topics; a tapped topic shows its posts in the same
// screen, with an in-screen back arrow to the list.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace zr {

class CmBody;
class CmGlyphButton;

class CommunityTopicsPage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit CommunityTopicsPage(QWidget* parent = nullptr);
  const QJsonArray& topics() const { return _topics; }
  bool loading() const { return _loading; }
  const std::optional<QString>& openTopic() const { return _openTopic; }
  const QJsonArray& topicPosts() const { return _topicPosts; }
  CmGlyphButton* topicBack() const { return _topicBack; }

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _open(QString slug);
  void _backToList();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redraw();
  void placeBackControls();

  QJsonArray _topics;
  bool _loading = true;
  std::optional<QString> _openTopic;
  QJsonArray _topicPosts;
  // Only the answer to the newest opening is applied.
  quint64 _openGeneration = 0;
  CmBody* _body = nullptr;
  CmGlyphButton* _topicBack = nullptr;
  QPointer<QWidget> _screenBack;
  bool _screenBackShown = true;
};

void registerCommunityTopicsPage();

}  // namespace zr
