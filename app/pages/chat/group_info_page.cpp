/*
 * Shows one group's name, announcement, join requests and members, and runs the management actions
 * on them. The page draws from its own state: _load() fills _members, the user's rights are read
 * from that list, and rebuild() remakes the rows and bar buttons from both. An action is a
 * coroutine that asks through a sheet, list or dialog, sends the request, then reloads or patches
 * the state and shows a toast. The page can be closed during any of these waits, so the coroutines
 * hold a QPointer to it and check it before touching members again.
 */
#include "pages/chat/group_info_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_dialog.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "ui/zr_text_button.h"
#include "pages/chat/chat_home_ui.h"
#include "services/account/auth_store.h"
#include "services/net/api.h"
#include "ui/char_limit.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_avatar.h"
#include "ui/zr_card.h"
#include "ui/plain_tool_tip.h"
#include "ui/zr_label.h"
#include "ui/zr_sheets.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QLabel>

namespace zr {

namespace {

const QString kOwner = QStringLiteral("owner");
const QString kAdmin = QStringLiteral("admin");

// Without a signed-in id this gives -1, which is then compared with member ids like any other id.
qint64 myId() { return AuthStore::instance().id().value_or(-1); }

// A member cell: a long press (or a right click) runs `onHold`.
class MemberCell : public QWidget {
 public:
  std::function<void()> onHold;

  // The timer runs once per press: held for 500 ms it fires onHold, while a release at 300 ms
  // stops it first and nothing happens.
  MemberCell() {
    _hold.setSingleShot(true);
    _hold.setInterval(500);
    QObject::connect(&_hold, &QTimer::timeout, this, [this] {
      if (onHold) onHold();
    });
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) _hold.start();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Stopping comes first for either button, so a short left press cannot open the menu after the
    // finger is gone. A right click needs no hold and acts on its release.
    _hold.stop();
    if (e->button() == Qt::RightButton && onHold) onHold();
  }

 private:
  QTimer _hold;
};

// The small red circle with a white cross on a removable member's avatar.
class RemoveBadge : public QAbstractButton {
 public:
  RemoveBadge() {
    setFixedSize(18, 18);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The circle is 16 wide with a margin of 1 in the 18-pixel square. The cross runs from 6 to 12
  // both ways, so its middle is at 9, the centre of the circle.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ZrColors::down));
    p.drawEllipse(QRectF(1, 1, 16, 16));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(12, 12));
    p.drawLine(QPointF(12, 6), QPointF(6, 12));
  }
};

// The bordered square with a plus sign.
class AddSquare : public QAbstractButton {
 public:
  AddSquare() {
    setFixedSize(46, 46);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The half-pixel inset keeps the outline along the edge of the 46-pixel square. The plus is 20
  // wide from 13, leaving 13 on the other side too.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argb(ZrColors::outline), 1.2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, 45, 45), 10, 10);
    HomeGlyph::paint(p, QStringLiteral("plus"), QRectF(13, 13, 20, 20), argb(ZrColors::textSecondary));
  }
};

QLabel* greyLabel(const QString& text, int size = 12) {
  return new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = qreal(size)}));
}

// One line of text cut with an ellipsis at whatever width its cell gives it.
class ElidedName : public ZrLabel {
 public:
  // The full text is kept apart from the shown text, because each new width must be cut from the
  // whole name and not from an already shortened one. The Ignored policy stops a long name from
  // asking for a wider column.
  ElidedName(const QString& full, const ZrTextStyle& style) : ZrLabel(QString(), style), _full(full) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
    fit();
  }
  const QString& fullText() const { return _full; }

 protected:
  // The base class handles the new size first; then the name is cut again, so a wider cell brings
  // back letters that a narrow one had dropped.
  void resizeEvent(QResizeEvent* e) override {
    ZrLabel::resizeEvent(e);
    fit();
  }

 private:
  // Two pixels are held back from the width, and the result is at least 1, so a cell that has no
  // width yet still gives a valid limit.
  void fit() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(1, width() - 2))); }
  QString _full;
};

}  // namespace

// rebuild() uses _barActions and _rows, so both are made before it. It draws the loading state
// first, and _load() then replaces it when the members arrive.
GroupInfoPage::GroupInfoPage(Conversation conversation, QWidget* parent)
    : QWidget(parent), _conversation(std::move(conversation)) {
  setObjectName(QStringLiteral("GroupInfoPage"));
  // The shown name is held apart from _conversation: a rename changes _name alone, and the name
  // card and the rename dialog read it from there.
  _name = _conversation.displayName();
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("grp_info_title")));
  auto* bar = findChild<QWidget*>(QStringLiteral("appBar"));
  _barActions = new QWidget(bar);
  _barActions->setObjectName(QStringLiteral("barActions"));
  auto* ba = new QHBoxLayout(_barActions);
  ba->setContentsMargins(0, 0, 0, 0);
  ba->setSpacing(4);
  bar->layout()->addWidget(_barActions);
  QScrollArea* area = makeScrollList(QMargins(16, 8, 16, 24), &_rows);
  _rows->setSpacing(12);
  body->addWidget(area, 1);
  rebuild();
  auto loading = _load();
}

// True for the owner as well as for admins. The role comes from the loaded member list, so until
// the first answer arrives this is false and no management control is shown.
bool GroupInfoPage::_isAdmin() const {
  const qint64 me = myId();
  for (const GroupMember& m : _members)
    if (m.id == me && (m.role == kOwner || m.role == kAdmin)) return true;
  return false;
}

bool GroupInfoPage::_isOwner() const {
  const qint64 me = myId();
  for (const GroupMember& m : _members)
    if (m.id == me && m.role == kOwner) return true;
  return false;
}

// Decides who gets the red badge. The owner and the user's own cell never have it, whatever the
// user's role.
bool GroupInfoPage::canRemove(const GroupMember& member) const {
  return _isAdmin() && !member.isOwner() && member.id != myId();
}

// Narrower than canRemove(): an admin who is not the owner gets no menu on another admin, while
// the owner does.
bool GroupInfoPage::canOpenMenu(const GroupMember& member) const {
  return canRemove(member) && (_isOwner() || member.role != kAdmin);
}

// Gives the keys that _memberMenu() turns into entries and _memberAction() carries out, so a new
// key must be added in all three. The owner holding a plain member gets mute_10, mute_60, promote
// and remove; an admin holding the same member gets the two mutes only.
QStringList GroupInfoPage::menuEntries(const GroupMember& member) const {
  if (!canOpenMenu(member)) return {};
  QStringList out{QStringLiteral("mute_10"), QStringLiteral("mute_60")};
  if (_isOwner()) {
    out << (member.role == kAdmin ? QStringLiteral("demote") : QStringLiteral("promote"));
    out << QStringLiteral("remove");
  }
  return out;
}

// Empty for plain members, one entry for an admin and three for the owner. _barMenu() must know
// each key given here.
QStringList GroupInfoPage::barMenuEntries() const {
  if (!_isAdmin()) return {};
  QStringList out{QStringLiteral("invite_link")};
  if (_isOwner()) out << QStringLiteral("transfer") << QStringLiteral("dissolve");
  return out;
}

// Takes the nickname, then the username, each only when the one before is missing or null. An
// empty nickname is neither, so it is used as it is. A request without a user object gets a fixed
// word, and a user with neither name gives an empty string.
QString GroupInfoPage::joinRequestName(const QJsonValue& request) {
  const QJsonValue user = request.toObject().value(QStringLiteral("user"));
  if (!user.isObject()) return QStringLiteral("用户");
  const QJsonObject u = user.toObject();
  QJsonValue name = u.value(QStringLiteral("nickname"));
  if (name.isUndefined() || name.isNull()) name = u.value(QStringLiteral("username"));
  if (name.isUndefined() || name.isNull()) return {};
  return jsonValueText(name);
}

// Used for the first load, for the reload button and after changes to the members. It does not set
// _loading itself, so a reload after a change keeps the old rows in view until the answer comes. A
// failure replaces the rows with the error state.
QCoro::Task<void> GroupInfoPage::_load() {
  QPointer self = this;
  const qint64 id = _conversation.id;
  try {
    const QList<GroupMember> list = co_await ChatApi::members(id);
    if (!self) co_return;
    _members = list;
    _loading = false;
    _error = false;
    rebuild();
    // The rights are known only now that _members is set. The members are already drawn, and the
    // requests add their card with a rebuild of their own when they arrive.
    if (_isAdmin()) auto joins = _loadJoinRequests();  // not awaited
  } catch (...) {
    if (!self) co_return;
    _loading = false;
    _error = true;
    rebuild();
  }
}

// A failure leaves _joinRequests and the screen as they were, and nothing is thrown to the caller.
// That lets _decideJoinRequest() await it without a handler.
QCoro::Task<void> GroupInfoPage::_loadJoinRequests() {
  QPointer self = this;
  const qint64 id = _conversation.id;
  try {
    const QJsonArray list = co_await ChatApi::joinRequests(id);
    if (!self) co_return;
    _joinRequests = list;
    rebuild();
  } catch (...) {
    // Ignored.
  }
}

// The member is taken by value, because a reload can replace _members while the sheet is open. The
// entries are worked out again from the current rights, and if none are left no sheet opens.
QCoro::Task<void> GroupInfoPage::_memberMenu(GroupMember member) {
  QPointer self = this;
  const QStringList keys = menuEntries(member);
  if (keys.isEmpty()) co_return;
  QList<SheetEntry> entries;
  const QColor normal = argb(ZrColors::text);
  for (const QString& key : keys) {
    if (key == QLatin1String("mute_10")) entries << SheetEntry{key, zr::tr(QStringLiteral("grp_mute_10")), normal};
    if (key == QLatin1String("mute_60")) entries << SheetEntry{key, zr::tr(QStringLiteral("grp_mute_60")), normal};
    if (key == QLatin1String("demote")) entries << SheetEntry{key, zr::tr(QStringLiteral("grp_demote")), normal};
    if (key == QLatin1String("promote")) entries << SheetEntry{key, zr::tr(QStringLiteral("grp_promote")), normal};
    if (key == QLatin1String("remove"))
      entries << SheetEntry{key, zr::tr(QStringLiteral("grp_remove")), QColor::fromRgba(ZrColors::down)};
  }
  const QString sheetName = QStringLiteral("memberMenu");
  const QString choice = co_await chooseFromSheet(this, sheetName, entries);
  // An empty choice means no entry was picked, so nothing is sent.
  if (!self || choice.isEmpty()) co_return;
  co_await _memberAction(member, choice);
}

QCoro::Task<void> GroupInfoPage::_memberAction(GroupMember member, QString entry) {
  QPointer self = this;
  const qint64 id = _conversation.id;
  const qint64 who = member.id;
  // Removal asks first and reports its own failure, so it stays outside the try block below, whose
  // message is for the other actions.
  if (entry == QLatin1String("remove")) {
    co_await _confirmRemove(member);
    co_return;
  }
  try {
    if (entry == QLatin1String("mute_10") || entry == QLatin1String("mute_60")) {
      // The key alone carries the length: mute_10 sends 10 minutes, and the other key that gets in
      // here sends 60.
      const int minutes = entry == QLatin1String("mute_10") ? 10 : 60;
      const QJsonObject answer = co_await ChatApi::muteMember(id, who, minutes);
      Q_UNUSED(answer);
      if (!self) co_return;
      showToast(this, zr::tr(QStringLiteral("grp_muted")));
    } else if (entry == QLatin1String("promote") || entry == QLatin1String("demote")) {
      // The new role is derived from the role the member had when the cell was built, not from the
      // key. The two agree because menuEntries() offers demote for an admin and promote for anyone
      // else.
      const QString role = member.role == kAdmin ? QStringLiteral("member") : QStringLiteral("admin");
      const QJsonObject answer = co_await ChatApi::setMemberRole(id, who, role);
      Q_UNUSED(answer);
      if (!self) co_return;
      // The new role changes what the cells offer, so the list is fetched again. Muting skips
      // this, as nothing drawn here shows it.
      co_await _load();
    }
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_update_failed")));
  }
}

// Both the badge and the menu's remove entry end here, so neither can remove a member without the
// question. The member is a copy and stays valid while the dialog is open.
QCoro::Task<void> GroupInfoPage::_confirmRemove(GroupMember member) {
  QPointer self = this;
  const QString title = zr::tr(QStringLiteral("grp_remove_member"));
  const QString text =
      zr::tr(QStringLiteral("grp_remove_member_hint")).replace(QStringLiteral("{name}"), member.username);
  const QString action = zr::tr(QStringLiteral("grp_remove"));
  const QString dialogName = QStringLiteral("confirmRemove");
  const bool go = co_await confirmDanger(this, dialogName, title, text, action);
  if (!self || !go) co_return;
  const qint64 id = _conversation.id;
  const qint64 who = member.id;
  try {
    const QJsonObject answer = co_await ChatApi::removeMember(id, who);
    Q_UNUSED(answer);
    if (!self) co_return;
    // The answer is not used: the member is taken out of the local list by id and the grid is
    // redrawn, which also corrects the count in the heading without another request.
    _members.removeIf([who](const GroupMember& m) { return m.id == who; });
    rebuild();
    showToast(this, zr::tr(QStringLiteral("grp_removed")));
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_remove_failed")));
  }
}

// The friends are fetched anew on each tap and those already in the group are left out. With
// friends 3, 5 and 8 and members 5 and 9, the list offers 3 and 8.
QCoro::Task<void> GroupInfoPage::_addMember() {
  QPointer self = this;
  QList<ChatUser> friends;
  try {
    friends = co_await ChatApi::friends();
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("grp_load_friends_failed")));
    // With no friends to offer there is nothing to go on with, so the action ends here after the
    // message.
    co_return;
  }
  if (!self) co_return;
  QList<ChatUser> candidates;
  for (const ChatUser& f : std::as_const(friends)) {
    bool member = false;
    for (const GroupMember& m : std::as_const(_members))
      if (m.id == f.id) member = true;
    if (!member) candidates << f;
  }
  if (candidates.isEmpty()) {
    showToast(this, zr::tr(QStringLiteral("grp_no_addable_friends")));
    co_return;
  }
  QList<QPair<QString, QString>> options;
  // The options keep the order of candidates, because the list answers with an index that is
  // looked up in candidates below.
  for (const ChatUser& c : std::as_const(candidates)) options << qMakePair(c.displayName(), c.avatarUrl.value_or(QString()));
  const QString dialogName = QStringLiteral("pickFriend");
  const QString title = zr::tr(QStringLiteral("grp_pick_friend"));
  const int picked = co_await pickFromList(this, dialogName, title, options, 8);
  // The index is checked at both ends before use; a negative one means nobody was chosen.
  if (!self || picked < 0 || picked >= candidates.size()) co_return;
  const ChatUser chosen = candidates[picked];
  const qint64 id = _conversation.id;
  const qint64 who = chosen.id;
  try {
    const qint64 count = co_await ChatApi::addGroupMember(id, who);
    Q_UNUSED(count);
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_added")).replace(QStringLiteral("{name}"), chosen.username));
    // The toast is already up, so the new member appears a little later, when the reload answers.
    auto reload = _load();  // not awaited
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_add_failed")));
  }
}

// The dialog starts from _name, and the values given to its buttons, 0 for cancel and 1 for save,
// are what ask() is checked against. Only 1 goes on to the request.
QCoro::Task<void> GroupInfoPage::_editName() {
  QPointer self = this;
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("grp_edit_name")));
  dialog->setObjectName(QStringLiteral("editName"));
  auto* field = new QLineEdit(_name);
  field->setObjectName(QStringLiteral("nameField"));
  field->setPlaceholderText(zr::tr(QStringLiteral("grp_name_input_hint")));
  field->setAccessibleName(zr::tr(QStringLiteral("grp_name_input_hint")));
  field->setMinimumWidth(300);
  styleField(field);
  dialog->body()->addWidget(field);
  auto* counter = greyLabel(QString());
  counter->setObjectName(QStringLiteral("nameCounter"));
  counter->setAlignment(Qt::AlignRight);
  // At most 30 user-perceived characters.
  new CharLimit(field, kNameLimit, counter);
  dialog->body()->addSpacing(4);
  dialog->body()->addWidget(counter);
  QAbstractButton* cancel = dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  dialog->addButton(zr::tr(QStringLiteral("save")), 1)->setObjectName(QStringLiteral("saveButton"));
  // The focus is set on the next turn of the event loop, after the dialog has had the chance to be
  // shown. With the field as context, the call is dropped if the field is gone by then.
  QTimer::singleShot(0, field, [field] { field->setFocus(); });
  // The dialog and its field may be destroyed by the time the answer is read, so the field is
  // reached through a guard.
  QPointer<QLineEdit> fieldGuard = field;
  const int answer = co_await ZrDialog::ask(dialog);
  if (!self || answer != 1) co_return;
  // A field that is gone reads as an empty name, which the next check treats like blank input:
  // nothing is sent.
  const QString name = fieldGuard ? fieldGuard->text().trimmed() : QString();
  if (name.isEmpty() || name == _name) co_return;
  const qint64 id = _conversation.id;
  try {
    const Conversation updated = co_await ChatApi::renameConversation(id, name);
    Q_UNUSED(updated);
    if (!self) co_return;
    // The trimmed text that was sent becomes the shown name; the name in the server's answer is
    // not read.
    _name = name;
    rebuild();
    showToast(this, zr::tr(QStringLiteral("grp_name_updated")));
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_update_failed")));
  }
}

// Made on the first call and shared by the whole program, so whoever listens and the page that
// raises a change meet at the same object.
GroupSettingsSaved& GroupSettingsSaved::instance() {
  static GroupSettingsSaved hub;
  return hub;
}

QCoro::Task<void> GroupInfoPage::_groupSettings() {
  // One settings dialog and save at a time.
  if (_savingSettings) co_return;
  QPointer self = this;
  _savingSettings = true;
  // The flag must fall on every way out: cancel, failure and success alike. The guard lives in the
  // coroutine, so it runs when the coroutine ends, and it leaves the flag alone if the page has
  // gone.
  auto done = qScopeGuard([self] {
    if (self) self->_savingSettings = false;
  });
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("grp_settings")));
  dialog->setObjectName(QStringLiteral("groupSettings"));
  auto* text = new QPlainTextEdit(_conversation.announcement.value_or(QString()));
  text->setObjectName(QStringLiteral("announcementField"));
  text->setPlaceholderText(zr::tr(QStringLiteral("grp_announcement_hint")));
  text->setAccessibleName(zr::tr(QStringLiteral("grp_announcement")));
  text->setMinimumWidth(340);
  // Room for three lines of the field's font plus 18 pixels: with a line spacing of 16 that is 48
  // + 18 = 66.
  text->setFixedHeight(int(QFontMetrics(text->font()).lineSpacing() * 3) + 18);
  styleField(text);
  // At most 500 user-perceived characters.
  new CharLimit(text, kAnnouncementLimit);
  dialog->body()->addWidget(text);
  dialog->body()->addSpacing(14);
  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(greyLabel(zr::tr(QStringLiteral("grp_join_mode")), 14));
  modeRow->addStretch(1);
  auto* mode = new QComboBox;
  mode->setObjectName(QStringLiteral("joinMode"));
  mode->setAccessibleName(zr::tr(QStringLiteral("grp_join_mode")));
  mode->addItem(zr::tr(QStringLiteral("grp_join_open")), QStringLiteral("open"));
  mode->addItem(zr::tr(QStringLiteral("grp_join_approval")), QStringLiteral("approval"));
  mode->addItem(zr::tr(QStringLiteral("grp_join_invite")), QStringLiteral("invite"));
  // A join mode that is not among the three gives index -1, which leaves the box without a
  // selection. Saving then finds no data and sends "open" unless the user picks a mode.
  const int start = mode->findData(_conversation.joinMode);
  mode->setCurrentIndex(start);
  modeRow->addWidget(mode);
  dialog->body()->addLayout(modeRow);
  dialog->body()->addSpacing(10);
  auto* muteAll = new QCheckBox(zr::tr(QStringLiteral("grp_mute_all")));
  muteAll->setObjectName(QStringLiteral("muteAll"));
  muteAll->setAccessibleName(muteAll->text());
  muteAll->setChecked(_conversation.muteAll);
  muteAll->setStyleSheet(QStringLiteral("QCheckBox{color:%1;}").arg(cssColor(ZrColors::text)));
  dialog->body()->addWidget(muteAll);
  QAbstractButton* cancel = dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}")
      .arg(cssColor(ZrColors::textSecondary)));
  dialog->addButton(zr::tr(QStringLiteral("save")), 1)->setObjectName(QStringLiteral("saveButton"));
  QPointer<QPlainTextEdit> textGuard = text;
  QPointer<QComboBox> modeGuard = mode;
  QPointer<QCheckBox> muteGuard = muteAll;
  const int answer = co_await ZrDialog::ask(dialog);
  // The three inputs are read after the dialog has answered. If one of them no longer exists
  // nothing is sent, so a half-read form cannot overwrite the group's settings.
  if (!self || answer != 1 || !textGuard || !modeGuard || !muteGuard) co_return;
  const QVariant chosen = modeGuard->currentData();
  // A choice without a value counts as "open".
  const QString joinMode = chosen.isValid() && !chosen.toString().isEmpty() ? chosen.toString() : QStringLiteral("open");
  const QString announcement = textGuard->toPlainText().trimmed();
  const bool muteChosen = muteGuard->isChecked();
  // The three settings go out together even when only one was changed, so the unchanged ones are
  // sent back with the values the dialog started from.
  OrderedJson fields;
  fields.add(QStringLiteral("announcement"), announcement);
  fields.add(QStringLiteral("join_mode"), joinMode);
  fields.add(QStringLiteral("mute_all"), muteChosen);
  const qint64 id = _conversation.id;
  try {
    // This answer hides the dialog's number of the same name inside the block, and its content is
    // not used.
    const QJsonObject answer = co_await ChatApi::updateGroup(id, fields);
    Q_UNUSED(answer);
    if (!self) co_return;
    // The screen holds what was saved; the next dialog starts from it, and
    // so does the next visit from the open conversation.
    _conversation.announcement = announcement.isEmpty() ? std::nullopt : std::optional<QString>(announcement);
    _conversation.joinMode = joinMode;
    _conversation.muteAll = muteChosen;
    rebuild();
    GroupSettingsSaved::instance().raise(_conversation);
    showToast(this, zr::tr(QStringLiteral("grp_updated")));
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_update_failed")));
  }
}

// The list of requests is fetched again after either decision, which drops the answered one if the
// server no longer lists it. The members are reloaded only after an approval, since a rejection
// adds nobody.
QCoro::Task<void> GroupInfoPage::_decideJoinRequest(qint64 requestId, QString action) {
  QPointer self = this;
  const qint64 id = _conversation.id;
  try {
    const QJsonObject done = co_await ChatApi::decideJoinRequest(id, requestId, action);
    Q_UNUSED(done);
  } catch (...) {
    co_return;  // silent; the card stays as it was
  }
  if (!self) co_return;
  co_await _loadJoinRequests();
  if (!self || action != QLatin1String("approve")) co_return;
  co_await _load();
}

// Builds the sheet from the keys of barMenuEntries() and hands the choice to its own coroutine. An
// empty choice matches none of the three and ends quietly.
QCoro::Task<void> GroupInfoPage::_barMenu() {
  QPointer self = this;
  QList<SheetEntry> entries;
  for (const QString& key : barMenuEntries()) {
    if (key == QLatin1String("invite_link"))
      entries << SheetEntry{key, zr::tr(QStringLiteral("grp_invite_link")), argb(ZrColors::text)};
    if (key == QLatin1String("transfer"))
      entries << SheetEntry{key, zr::tr(QStringLiteral("grp_transfer")), argb(ZrColors::text)};
    if (key == QLatin1String("dissolve"))
      entries << SheetEntry{key, zr::tr(QStringLiteral("grp_dissolve")), QColor::fromRgba(ZrColors::down)};
  }
  if (entries.isEmpty()) co_return;
  const QString sheetName = QStringLiteral("groupMenu");
  const QString choice = co_await chooseFromSheet(this, sheetName, entries);
  if (!self) co_return;
  if (choice == QLatin1String("invite_link")) co_await _showInviteLink();
  else if (choice == QLatin1String("transfer")) co_await _transferOwner();
  else if (choice == QLatin1String("dissolve")) co_await _dissolve();
}

// The link is asked for each time the entry is chosen, before the dialog is made, so a failure
// shows only the toast.
QCoro::Task<void> GroupInfoPage::_showInviteLink() {
  QPointer self = this;
  const qint64 id = _conversation.id;
  QJsonObject answer;
  try {
    answer = co_await ChatApi::createInviteLink(id);
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("grp_update_failed")));
    co_return;
  }
  if (!self) co_return;
  const QJsonValue url = answer.value(QStringLiteral("url"));
  // A missing or null url becomes an empty text here, so it is not passed on to jsonValueText().
  const QString link = (url.isUndefined() || url.isNull()) ? QString() : jsonValueText(url);
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("grp_invite_link")));
  dialog->setObjectName(QStringLiteral("inviteLink"));
  auto* text = new ZrLabel(link, ZrText::mono(13, {.color = argb(ZrColors::accentLight)}));
  text->setObjectName(QStringLiteral("linkText"));
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  QAbstractButton* copy = dialog->addButton(zr::tr(QStringLiteral("copy")), 1);
  copy->setObjectName(QStringLiteral("copyButton"));
  // The handler holds its own copy of the link, so it does not depend on the label or on this
  // coroutine's variables. The button as context ends the connection with it.
  QObject::connect(copy, &QAbstractButton::clicked, copy, [link] { QGuiApplication::clipboard()->setText(link); });
  const int done = co_await ZrDialog::ask(dialog);
  Q_UNUSED(done);
}

// Offers everyone but the owner and the user, and ends without a message when nobody is left. The
// candidates are copied out of _members, so the picked index still fits them if the page reloads
// while the list is open.
QCoro::Task<void> GroupInfoPage::_transferOwner() {
  QPointer self = this;
  const qint64 me = myId();
  QList<GroupMember> candidates;
  for (const GroupMember& m : std::as_const(_members))
    if (!m.isOwner() && m.id != me) candidates << m;
  if (candidates.isEmpty()) co_return;
  QList<QPair<QString, QString>> options;
  for (const GroupMember& c : std::as_const(candidates)) options << qMakePair(c.displayName(), c.avatarUrl.value_or(QString()));
  const QString dialogName = QStringLiteral("pickOwner");
  const QString title = zr::tr(QStringLiteral("grp_transfer"));
  const int picked = co_await pickFromList(this, dialogName, title, options, 8);
  if (!self || picked < 0 || picked >= candidates.size()) co_return;
  const qint64 id = _conversation.id;
  const qint64 who = candidates[picked].id;
  try {
    const QJsonObject done = co_await ChatApi::transferGroup(id, who);
    Q_UNUSED(done);
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_updated")));
    // The reload brings the new roles. _isOwner() then follows the new list, and the owner's
    // controls go away with the rebuild.
    co_await _load();
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_update_failed")));
  }
}

// The entry's own label serves as both the title and the text of the confirming button. The screen
// closes only after the server has agreed; on failure it stays open with its state unchanged.
QCoro::Task<void> GroupInfoPage::_dissolve() {
  QPointer self = this;
  const QString title = zr::tr(QStringLiteral("grp_dissolve"));
  const QString text = zr::tr(QStringLiteral("grp_dissolve_confirm"));
  const QString dialogName = QStringLiteral("confirmDissolve");
  const bool go = co_await confirmDanger(this, dialogName, title, text, title);
  if (!self || !go) co_return;
  const qint64 id = _conversation.id;
  try {
    const QJsonObject done = co_await ChatApi::dissolveGroup(id);
    Q_UNUSED(done);
    if (!self) co_return;
    popScreen(this);
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("grp_update_failed")));
  }
}

// Called on each rebuild, because the rights can change with each load. The old buttons are hidden
// first, so they do not show beside the new ones until their deferred deletion.
void GroupInfoPage::_buildBarActions() {
  QLayout* layout = _barActions->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // A plain member's bar stays empty, and so does everyone's before the first member list has
  // arrived.
  if (!_isAdmin()) return;
  QPointer self = this;
  auto* settings = new HeaderAction(QStringLiteral("settings"), zr::tr(QStringLiteral("grp_settings")), nullptr);
  settings->setObjectName(QStringLiteral("settingsButton"));
  QObject::connect(settings, &QAbstractButton::clicked, this, [self] {
    if (self) auto s = self->_groupSettings();
  });
  auto* menu = new HeaderAction(QStringLiteral("more"), zr::tr(QStringLiteral("grp_invite_link")), nullptr);
  menu->setObjectName(QStringLiteral("menuButton"));
  QObject::connect(menu, &QAbstractButton::clicked, this, [self] {
    if (self) auto m = self->_barMenu();
  });
  layout->addWidget(settings);
  layout->addWidget(menu);
}

// Draws _name and not the conversation's own name, so a rename shows at once. Only the owner gets
// the edit button; an admin sees the name alone.
QWidget* GroupInfoPage::_nameCard() {
  auto* inner = new QWidget;
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(new HomeGlyph(QStringLiteral("group"), 28, argb(ZrColors::accentLight)));
  auto* v = new QVBoxLayout;
  v->setSpacing(2);
  v->addWidget(greyLabel(zr::tr(QStringLiteral("grp_name_label"))));
  auto* name = new ZrLabel(_name, ZrText::sans({.size = 17, .weight = 600}));
  name->setObjectName(QStringLiteral("groupName"));
  v->addWidget(name);
  h->addLayout(v, 1);
  if (_isOwner()) {
    QPushButton* edit = makeTextButton(zr::tr(QStringLiteral("grp_edit")), argb(ZrColors::accentLight), {.size = 14});
    edit->setObjectName(QStringLiteral("editButton"));
    QPointer self = this;
    QObject::connect(edit, &QPushButton::clicked, this, [self] {
      if (self) auto e = self->_editName();
    });
    h->addWidget(edit);
  }
  auto* card = new ZrCard(inner);
  card->setObjectName(QStringLiteral("nameCard"));
  return card;
}

// One row for each request, under a title that carries their number, such as "(2)". The caller
// adds the card only for an admin with at least one request.
QWidget* GroupInfoPage::_joinRequestCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  auto* title = new ZrLabel(zr::tr(QStringLiteral("grp_join_requests")) + QStringLiteral(" (") +
                                QString::number(_joinRequests.size()) + QStringLiteral(")"),
                            ZrText::sans({.color = argb(ZrColors::accentLight), .size = 14, .weight = 600}));
  title->setObjectName(QStringLiteral("joinRequestsTitle"));
  v->addWidget(title);
  QPointer self = this;
  for (const QJsonValue& request : std::as_const(_joinRequests)) {
    const qint64 requestId = _asInt(request.toObject().value(QStringLiteral("id")));
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("joinRequestRow"));
    row->setProperty("requestId", requestId);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* name = new ZrLabel(joinRequestName(request), ZrText::sans({.size = 14}));
    name->setObjectName(QStringLiteral("joinRequestName"));
    h->addWidget(name, 1);
    QPushButton* accept = makeTextButton(zr::tr(QStringLiteral("chat_accept")), argb(ZrColors::accentLight));
    accept->setObjectName(QStringLiteral("approveJoin"));
    // Whose request each button answers.
    accept->setAccessibleName(accept->text() + QStringLiteral(", ") + name->text());
    // The id is captured by value, because the JSON element belongs to the loop and _joinRequests
    // may be replaced before the click.
    QObject::connect(accept, &QPushButton::clicked, this, [self, requestId] {
      if (self) auto d = self->_decideJoinRequest(requestId, QStringLiteral("approve"));
    });
    QPushButton* reject = makeTextButton(zr::tr(QStringLiteral("chat_reject")), argb(ZrColors::textSecondary));
    reject->setObjectName(QStringLiteral("rejectJoin"));
    reject->setAccessibleName(reject->text() + QStringLiteral(", ") + name->text());
    QObject::connect(reject, &QPushButton::clicked, this, [self, requestId] {
      if (self) auto d = self->_decideJoinRequest(requestId, QStringLiteral("reject"));
    });
    h->addWidget(accept);
    h->addWidget(reject);
    v->addWidget(row);
  }
  auto* card = new ZrCard(inner);
  card->setObjectName(QStringLiteral("joinRequestCard"));
  return card;
}

// Builds the cell for the user's rights at this moment: the badge follows canRemove() and the long
// press follows canOpenMenu(). A change of role therefore needs a rebuild to show.
QWidget* GroupInfoPage::_memberCell(const GroupMember& member) {
  auto* cell = new MemberCell;
  cell->setObjectName(QStringLiteral("memberCell"));
  cell->setProperty("memberId", member.id);
  cell->setAccessibleName(member.displayName());
  auto* v = new QVBoxLayout(cell);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* holder = new QWidget;
  // Room for the avatar and its badge: the 46-pixel avatar at (4, 6) ends at (50, 52), and the
  // 18-pixel badge at (36, 0) ends at (54, 18), so the badge overlaps the top right corner without
  // being clipped.
  holder->setFixedSize(54, 52);
  auto* avatar = new ZrAvatar(member.displayName(), member.avatarUrl.value_or(QString()),
                              ZrAvatarOptions{.size = 46, .radius = 10}, holder);
  avatar->move(4, 6);
  // The avatar lets presses through, so a long press on the picture reaches the cell and its
  // timer.
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPointer self = this;
  if (canRemove(member)) {
    auto* badge = new RemoveBadge;
    badge->setParent(holder);
    badge->setObjectName(QStringLiteral("removeBadge"));
    badge->setAccessibleName(zr::tr(QStringLiteral("grp_remove")));
    badge->move(36, 0);
    // The handler keeps a copy of the member, since the reference points into _members, which a
    // reload replaces.
    QObject::connect(badge, &QAbstractButton::clicked, this, [self, member] {
      if (self) auto r = self->_confirmRemove(member);
    });
  }
  v->addWidget(holder, 0, Qt::AlignHCenter);
  // The name has the cell's whole width (a fifth of the row), cut only when
  // it is wider still.
  auto* name = new ElidedName(member.displayName(), ZrText::sans({.size = 12}));
  name->setObjectName(QStringLiteral("memberName"));
  name->setAlignment(Qt::AlignHCenter);
  // The tooltip holds the whole name, so a name cut by the ellipsis can still be read.
  setPlainToolTip(name, member.displayName());
  v->addWidget(name);
  if (member.isOwner()) {
    auto* owner = new ZrLabel(zr::tr(QStringLiteral("grp_owner")),
                              ZrText::sans({.color = argb(ZrColors::warning), .size = 12, .weight = 600}));
    owner->setObjectName(QStringLiteral("ownerLabel"));
    owner->setAlignment(Qt::AlignHCenter);
    v->addWidget(owner, 0, Qt::AlignHCenter);
  }
  v->addStretch(1);
  // Without a menu onHold stays unset, and MemberCell checks for that before it calls it.
  if (canOpenMenu(member)) {
    cell->onHold = [self, member] {
      if (self) auto m = self->_memberMenu(member);
    };
  }
  return cell;
}

// Sits in the grid like a member, whatever the user's role. The top margin of 6 matches the
// avatar's offset in _memberCell(), so the 46-pixel square lines up with the avatars beside it.
QWidget* GroupInfoPage::_addCell() {
  auto* cell = new QWidget;
  cell->setObjectName(QStringLiteral("addCell"));
  auto* v = new QVBoxLayout(cell);
  v->setContentsMargins(0, 6, 0, 0);
  v->setSpacing(4);
  auto* square = new AddSquare;
  square->setObjectName(QStringLiteral("addButton"));
  square->setAccessibleName(zr::tr(QStringLiteral("frd_tab_add")));
  QPointer self = this;
  QObject::connect(square, &QAbstractButton::clicked, this, [self] {
    if (self) auto a = self->_addMember();
  });
  v->addWidget(square, 0, Qt::AlignHCenter);
  auto* label = greyLabel(zr::tr(QStringLiteral("frd_tab_add")));
  label->setAlignment(Qt::AlignHCenter);
  v->addWidget(label, 0, Qt::AlignHCenter);
  v->addStretch(1);
  return cell;
}

QWidget* GroupInfoPage::_memberGrid() {
  auto* grid = new QWidget;
  grid->setObjectName(QStringLiteral("memberGrid"));
  auto* g = new QGridLayout(grid);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(14);
  int i = 0;
  for (const GroupMember& m : std::as_const(_members)) {
    // The running index fills the grid row by row. With five columns, index 7 lands in row 1,
    // column 2, both counted from 0.
    g->addWidget(_memberCell(m), i / kColumns, i % kColumns, Qt::AlignTop);
    ++i;
  }
  // After the loop i equals the number of members, so the add cell takes the next free place; with
  // no members it is the first cell.
  g->addWidget(_addCell(), i / kColumns, i % kColumns, Qt::AlignTop);
  // Equal stretch is set on the unfilled columns too, so a row of two cells keeps them at normal
  // width instead of spreading them over the screen.
  for (int c = 0; c < kColumns; ++c) g->setColumnStretch(c, 1);
  return grid;
}

// Throws the rows away and draws one of three states: loading, failed or the content, with loading
// winning over failed. Call it after any change to the state it reads, since nothing else updates
// the rows.
void GroupInfoPage::rebuild() {
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // The reload button calls rebuild() from its own click, so deleting it on the spot would
      // destroy a button that is still handling the signal.
      w->deleteLater();
    }
    delete item;
  }
  _buildBarActions();
  QPointer self = this;
  if (_loading) {
    _rows->addSpacing(100);
    _rows->addWidget(new ZrSpinner(24), 0, Qt::AlignHCenter);
  } else if (_error) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("failState"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 80, 0, 0);
    v->setSpacing(10);
    v->addWidget(new HomeGlyph(QStringLiteral("error"), 44, argb(ZrColors::textSecondary)), 0, Qt::AlignHCenter);
    auto* text = greyLabel(zr::tr(QStringLiteral("news_load_failed")), 14);
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    QPushButton* reload = makeTextButton(zr::tr(QStringLiteral("grp_reload")), argb(ZrColors::accentLight), {.size = 14});
    reload->setObjectName(QStringLiteral("reloadButton"));
    QObject::connect(reload, &QPushButton::clicked, this, [self] {
      if (!self) return;
      // Both flags are reset and drawn before the request starts, so the spinner replaces the
      // error at once and a second tap on the button is not possible.
      self->_loading = true;
      self->_error = false;
      self->rebuild();
      auto again = self->_load();
    });
    v->addWidget(reload, 0, Qt::AlignHCenter);
    _rows->addWidget(box);
  } else {
    _rows->addWidget(_nameCard());
    // A missing and an empty announcement are treated alike: no card is added.
    const QString announcement = _conversation.announcement.value_or(QString());
    if (!announcement.isEmpty()) {
      auto* text = new ZrLabel(zr::tr(QStringLiteral("grp_announcement")) + QStringLiteral(": ") + announcement,
                               ZrText::sans({.color = argb(ZrColors::text), .size = 14}));
      text->setWordWrap(true);
      auto* card = new ZrCard(text);
      card->setObjectName(QStringLiteral("announcementCard"));
      _rows->addWidget(card);
    }
    // The role is checked as well as the list, because _joinRequests keeps its content when a
    // later load shows that the user is no longer an admin.
    if (_isAdmin() && !_joinRequests.isEmpty()) _rows->addWidget(_joinRequestCard());
    auto* heading = new ZrLabel(
        zr::tr(QStringLiteral("grp_members")).replace(QStringLiteral("{n}"), QString::number(_members.size())),
        ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13, .weight = 600}));
    heading->setObjectName(QStringLiteral("membersHeading"));
    _rows->addWidget(heading);
    _rows->addWidget(_memberGrid());
  }
  _rows->addStretch(1);
  // Sent after the new rows are in place, so a listener finds the finished content.
  emit rebuilt();
}

// Links the screen's name to a factory and must run before the name is first opened. An argument
// that does not hold a Conversation gives a placeholder page, so GroupInfoPage is not built
// without a group.
void registerGroupInfoPage() {
  Routes::registerScreen(QStringLiteral("GroupInfoPage"), [](const QVariant& argument) -> QWidget* {
    if (!argument.canConvert<Conversation>()) return makePlaceholderPage(QStringLiteral("GroupInfoPage"));
    return new GroupInfoPage(argument.value<Conversation>());
  });
}

}  // namespace zr
