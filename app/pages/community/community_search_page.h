// Search of the community's posts and people for a typed text; results open
// a post or a person's profile.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace zr {

class CmBody;
class CmGlyphButton;

class CommunitySearchPage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit CommunitySearchPage(QWidget* parent = nullptr);
  QLineEdit* queryField() const { return _query; }
  CmGlyphButton* searchButton() const { return _searchButton; }
  const QJsonArray& posts() const { return _posts; }
  const QJsonArray& people() const { return _people; }
  bool loading() const { return _loading; }
  bool searched() const { return _searched; }
  // The failure text of the last search, when it failed.
  const std::optional<QString>& failure() const { return _failure; }

 private:
  // The meta line of a found post: alias, " · ♥ ", likes, " 💬 ", comments.
  static QString _metaLine(const QJsonObject& post);

  QCoro::Task<void> _search();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redraw();

  QLineEdit* _query = nullptr;
  CmGlyphButton* _searchButton = nullptr;
  QJsonArray _posts;
  QJsonArray _people;
  bool _loading = false;
  bool _searched = false;
  std::optional<QString> _failure;
  // Only the answer to the newest search is applied.
  quint64 _generation = 0;
  // The query whose results are shown, and the one being searched.
  QString _shownQuery;
  QString _searchingQuery;
  CmBody* _body = nullptr;
};

void registerCommunitySearchPage();

}  // namespace zr
