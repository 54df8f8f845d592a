// The user's appeals against the community's moderation, and a dialog to
// file a new one.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;

namespace zr {

class CmBody;

class CommunityAppealsPage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kReasonLimit = 1000;

  explicit CommunityAppealsPage(QWidget* parent = nullptr);
  const QJsonArray& appeals() const { return _appeals; }
  bool loading() const { return _loading; }
  QPushButton* newButton() const { return _newButton; }

  // "Status: <status>", then " · <decision>" when there is one.
  static QString statusLine(const QJsonObject& appeal);

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _create();
  // The new-item button: one dialog and request at a time.
  QCoro::Task<void> _createOnce();
 public:
  bool creating() const { return _creating; }

 private:
  void redraw();

  QJsonArray _appeals;
  bool _loading = true;
  bool _creating = false;
  CmBody* _body = nullptr;
  QPushButton* _newButton = nullptr;
  std::optional<QString> _keptReason;
};

void registerCommunityAppealsPage();

}  // namespace zr
