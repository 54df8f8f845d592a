// The user's drafts kept by the back-end: publish (to review) or delete.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace zr {

class CmBody;

class CommunityDraftsPage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit CommunityDraftsPage(QWidget* parent = nullptr);
  const QJsonArray& drafts() const { return _drafts; }
  bool loading() const { return _loading; }

  // The title a draft is published with: none when it has none (or null).
  static std::optional<QString> publishTitle(const QJsonObject& draft);

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _publish(QJsonObject draft);
  QCoro::Task<void> _delete(QJsonObject draft);

 private:
  void redraw();
  QWidget* _card(const QJsonObject& draft);

  QJsonArray _drafts;
  bool _loading = true;
  CmBody* _body = nullptr;
};

void registerCommunityDraftsPage();

}  // namespace zr
