// Building blocks of the community's list screens: the swapped body
// (spinner, centred text or list), text cut after a number of lines, input
// fields limited in user-perceived characters (the app's CharLimit) with
// their counters.
#pragma once

#include "ui/char_limit.h"
#include "ui/text_styles.h"
#include "ui/zr_clamp_text.h"
#include "ui/theme.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace zr {

// A field of the community's dialogs: a filled input with its counter under
// it, right-aligned. `lines` 1 makes a QLineEdit, more a QPlainTextEdit
// showing that many lines.
struct CmField {
  QWidget* box = nullptr;
  QLineEdit* line = nullptr;
  QPlainTextEdit* multi = nullptr;
  QLabel* counter = nullptr;
  QString text() const;
  void setText(const QString& text) const;
};
CmField makeCmField(QWidget* parent, const QString& objectName, const QString& hint, int limit,
                    int lines = 1);

// The community's line-limited text is the shared ZrClampText.
using CmClampText = ZrClampText;

// One record's widget in a CmBody list. `key` names the record (unique in
// the list; a repeated key gets a suffix), `stamp` stands for what the
// widget shows. `update`, when given, brings a kept widget to a changed
// stamp and answers false when it cannot (the row is then made anew).
struct CmRow {
  QString key;
  QByteArray stamp;
  std::function<QWidget*()> build;
  std::function<bool(QWidget*)> update;
};

// The key and stamp of a record: "id:N" when it has a numeric id, else its
// content; the stamp is its content.
QString cmRecordKey(const QJsonObject& record);
QByteArray cmRecordStamp(const QJsonObject& record);

// The body of a list screen. Its list is one scroll area made the first
// time rows are shown and kept for the screen's life: showing rows again
// keeps each row whose record is still listed (updated when its stamp
// changed), makes only the new ones and drops the rest, so the scroll value,
// the focused control and a press in progress survive reloads. While its
// rows are shown a reload keeps them (showLoading shows the spinner only
// before anything was shown). Given a refresh action the list is the app's
// pull-to-refresh list.
class CmBody : public QWidget {
  Q_OBJECT
 public:
  explicit CmBody(QWidget* parent = nullptr, std::function<QCoro::Task<void>()> onRefresh = {});
  // Shows `content` in place of what is shown (deleted unless it is the list).
  void show(QWidget* content);
  QWidget* current() const { return _current; }

  // The column's insets and the space between rows (before rows are shown).
  void setInsets(const QMargins& insets, int spacing);
  // The centred spinner, unless the list is shown (a reload runs behind
  // it); `overList` puts it over a shown list too (the list is kept).
  void showLoading(bool overList = false);
  // Centred text in place of the list; the list goes with its rows.
  void showText(const QString& text, const QString& objectName, int topOffset = -1);
  // The list with these rows, in this order.
  void showRows(const QList<CmRow>& rows);
  // The list's scroll area (a PullRefreshList when pulled), null until the
  // first rows were shown.
  QScrollArea* scrollArea() const { return _list.data(); }
  bool listShown() const { return _list && _current.data() == _list.data(); }
  // The row widget of a key, or null.
  QWidget* row(const QString& key) const { return _rows.value(key).widget; }
  // Drops every row (the list stays).
  void clearRows();

 private:
  struct Built {
    QWidget* widget = nullptr;
    QByteArray stamp;
  };
  void ensureList();

  QVBoxLayout* _layout;
  QPointer<QWidget> _current;
  std::function<QCoro::Task<void>()> _onRefresh;
  QMargins _insets;
  int _spacing = 0;
  QPointer<QScrollArea> _list;
  QVBoxLayout* _column = nullptr;
  QHash<QString, Built> _rows;
  QList<QWidget*> _order;
};

// A post in a list of posts (search results, a topic's posts): its title,
// three lines of its body and, when given, a meta line; a tap opens the post.
QWidget* makeCmPostCard(const QJsonObject& post, const QString& metaLine, const QString& objectName);

// The title label of a screen built with buildScreenFrame.
QLabel* cmBarTitle(QWidget* screen);
// The layout of the app bar of a screen built with buildScreenFrame.
QHBoxLayout* cmBarLayout(QWidget* screen);

}  // namespace zr
