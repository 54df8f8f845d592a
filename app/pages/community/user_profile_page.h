// A community member's profile: avatar, name, bio, counts and posts. On
// someone else's profile the viewer follows and blocks; on the own profile
// the viewer edits name, bio and visibility and reaches the appeals.
#pragma once

#include "core/json_writer.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <tuple>

class QPushButton;
class QToolButton;

namespace zr {

class CmBody;
class CmGlyphButton;

class UserProfilePage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kAliasLimit = 32;
  static constexpr int kBioLimit = 200;
  static const QStringList& visibilities();  // public, followers, private

  explicit UserProfilePage(qint64 userId, QWidget* parent = nullptr);
  qint64 userId() const { return _userId; }
  const std::optional<QJsonObject>& profile() const { return _profile; }
  bool loading() const { return _loading; }
  bool busy() const { return _busy; }
  QPushButton* followButton() const { return _followButton; }
  QToolButton* menuButton() const { return _menuButton; }

  // The editor's first visibility: the reply's own when it is one of the
  // three, else "public".
  static QString startVisibility(const QJsonObject& profile);
  // The save request: alias and bio trimmed, the visibility, then the
  // carried-through birth date and country code when not empty.
  static OrderedJson saveBody(const QJsonObject& profile, const QString& alias, const QString& bio,
                              const QString& visibility);

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _toggleFollow();
  QCoro::Task<void> _toggleBlock();
  QCoro::Task<void> _editProfile();

 private:
  void redraw();
  QWidget* _stat(qint64 count, const QString& label, const QString& objectName);
  QWidget* _postCard(const QJsonObject& post);

  qint64 _userId;
  std::optional<QJsonObject> _profile;
  bool _loading = true;
  bool _busy = false;
  // What a failed save left for the next opening of the editor.
  std::optional<std::tuple<QString, QString, QString>> _keptEdit;

  CmBody* _body = nullptr;
  CmGlyphButton* _appealsButton = nullptr;
  CmGlyphButton* _editButton = nullptr;
  QToolButton* _menuButton = nullptr;
  QPushButton* _followButton = nullptr;
};

void registerUserProfilePage();

}  // namespace zr
