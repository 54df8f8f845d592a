/*
 * Shows one user's profile as a header, counts and posts, with editing for its owner and follow
 * and block for others. The last reply sits in _profile, and redraw turns it into keyed rows, so
 * that unchanged rows can stay while others are updated or replaced. Follow and block patch
 * _profile once the server call has succeeded and then redraw, whereas a saved edit reloads the
 * profile. A single follow button belongs to the page and moves in and out of the header row as
 * that row is rebuilt. Coroutines test a QPointer after a wait, since the page may be gone by
 * then.
 */
#include "pages/community/user_profile_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_dialog.h"
#include "ui/zr_divider.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QAbstractItemView>
#include <QDialog>
#include <QLabel>

namespace zr {

namespace {


// Dialog result of the save button. Cancel uses 0, and _editProfile sends a request only for
// exactly this value.
constexpr int kSave = 1;
constexpr QRgb kFollowingDisabledText = 0xFF636678;  // one-off: label of the busy "following" button
constexpr QRgb kFollowDisabled = 0xFF24357A;         // one-off: fill of the busy "follow" button


}  // namespace

// The values used in the JSON, in the order the editor's combo box lists them. _editProfile pairs
// them by position with its label keys, so a change of order or length here needs the same change
// there.
const QStringList& UserProfilePage::visibilities() {
  static const QStringList v{QStringLiteral("public"), QStringLiteral("followers"), QStringLiteral("private")};
  return v;
}

// Finds the visibility the editor starts with. A string at the top level wins; otherwise the one
// inside user is read. A top level without the field and "followers" inside user gives
// "followers". An unknown string such as "friends" at the top level gives "public" without a look
// at user, because the lookup only moves on when the value is not a string.
QString UserProfilePage::startVisibility(const QJsonObject& profile) {
  QJsonValue v = profile.value(QStringLiteral("visibility"));
  if (!v.isString()) v = profile.value(QStringLiteral("user")).toObject().value(QStringLiteral("visibility"));
  const QString s = v.toString();
  return visibilities().contains(s) ? s : QStringLiteral("public");
}

// Builds the body of a profile update. Alias, bio and visibility are sent even when empty, so a
// cleared bio reaches the server as an empty string.
OrderedJson UserProfilePage::saveBody(const QJsonObject& profile, const QString& alias, const QString& bio,
                                      const QString& visibility) {
  OrderedJson body;
  body.add(QStringLiteral("alias"), alias.trimmed());
  body.add(QStringLiteral("bio"), bio.trimmed());
  body.add(QStringLiteral("visibility"), visibility);
  // The editor has no field for birth date or country, so both are carried over from the loaded
  // profile. A blank one is left out rather than sent empty. The country is trimmed and put in
  // capitals, so " de " goes out as "DE".
  const QString birth = cm::text(profile.value(QStringLiteral("birth_date"))).trimmed();
  if (!birth.isEmpty()) body.add(QStringLiteral("birth_date"), birth);
  const QString country = cm::text(profile.value(QStringLiteral("country_code"))).trimmed().toUpper();
  if (!country.isEmpty()) body.add(QStringLiteral("country_code"), country);
  return body;
}

UserProfilePage::UserProfilePage(qint64 userId, QWidget* parent) : QWidget(parent), _userId(userId) {
  setObjectName(QStringLiteral("UserProfilePage"));
  QVBoxLayout* outer = buildScreenFrame(this, zr::tr(QStringLiteral("cm_user")), true);
  // This can be null, which is tested before the buttons are added below. The buttons are created
  // in any case, because redraw uses them untested.
  QHBoxLayout* bar = cmBarLayout(this);
  QPointer<UserProfilePage> self(this);

  _appealsButton = new CmGlyphButton(QStringLiteral("gavel"), 20, argb(ZrColors::text), this);
  _appealsButton->setObjectName(QStringLiteral("appealsButton"));
  _appealsButton->setToolTip(zr::tr(QStringLiteral("cm_appeals")));
  _appealsButton->setAccessibleName(zr::tr(QStringLiteral("cm_appeals")));
  _appealsButton->setFixedSize(36, 40);
  // Opens a screen by name and touches no member, so unlike the handlers below it needs no guarded
  // page pointer.
  connect(_appealsButton, &QAbstractButton::clicked, this, [] { pushScreenNamed(QStringLiteral("CommunityAppealsPage")); });

  _editButton = new CmGlyphButton(QStringLiteral("pen"), 20, argb(ZrColors::text), this);
  _editButton->setObjectName(QStringLiteral("editButton"));
  _editButton->setToolTip(zr::tr(QStringLiteral("cm_edit_profile")));
  _editButton->setAccessibleName(zr::tr(QStringLiteral("cm_edit_profile")));
  _editButton->setFixedSize(36, 40);
  // The task is dropped on purpose of lifetime only: a QCoro task starts at once and goes on
  // running without its handle.
  connect(_editButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto t = self->_editProfile();
  });

  _menuButton = new QToolButton(this);
  _menuButton->setObjectName(QStringLiteral("profileMenu"));
  _menuButton->setAccessibleName(zr::tr(QStringLiteral("a11y_more")));
  _menuButton->setFixedSize(36, 40);
  _menuButton->setAutoRaise(true);
  _menuButton->setCursor(Qt::PointingHandCursor);
  // A click opens the menu directly; the button has no action of its own. The style sheet below
  // removes the small arrow Qt would draw for the menu.
  _menuButton->setPopupMode(QToolButton::InstantPopup);
  _menuButton->setStyleSheet(QStringLiteral("QToolButton{border:none;}QToolButton::menu-indicator{image:none;}"));
  {
    QPixmap icon(20, 20);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    paintCmGlyph(p, QStringLiteral("more"), QRectF(0, 0, 20, 20), argb(ZrColors::text));
    // The painter has to let go of the pixmap before the icon takes it over.
    p.end();
    _menuButton->setIcon(QIcon(icon));
  }
  auto* menu = new QMenu(_menuButton);
  menu->setObjectName(QStringLiteral("profileMenuList"));
  menu->setStyleSheet(QStringLiteral(
      "QMenu{background:%1;border:1px solid %2;border-radius:8px;padding:4px;}"
      "QMenu::item{color:%3;padding:8px 20px;border-radius:6px;}"
      "QMenu::item:selected{background:%4;}")
      .arg(cssColor(ZrColors::surfaceHigh),
           cssColor(ZrColors::outlineVariant),
           cssColor(ZrColors::down),
           cssColor(ZrColors::surfaceHighest)));
  // redraw finds this entry as the menu's first action and swaps its text between block and
  // unblock. An action inserted before it would get that text instead.
  QAction* block = menu->addAction(zr::tr(QStringLiteral("cm_block")));
  block->setObjectName(QStringLiteral("blockAction"));
  connect(block, &QAction::triggered, this, [self] {
    if (self) auto t = self->_toggleBlock();
  });
  _menuButton->setMenu(menu);
  if (bar) {
    bar->addWidget(_appealsButton);
    bar->addWidget(_editButton);
    bar->addWidget(_menuButton);
  }

  // Starts as a child of the page and is moved into the header by redraw. Being one lasting
  // object, it keeps its click connection however often the header is made anew.
  _followButton = new QPushButton(this);
  _followButton->setObjectName(QStringLiteral("followButton"));
  _followButton->setCursor(Qt::PointingHandCursor);
  _followButton->setFont(ZrText::sans({.size = 13, .weight = 600}).font());
  _followButton->setFixedHeight(34);
  connect(_followButton, &QPushButton::clicked, this, [self] {
    if (self) auto t = self->_toggleFollow();
  });

  _body = new CmBody(this);
  _body->setInsets(QMargins(16, 16, 16, 24), 14);
  outer->addWidget(_body, 1);
  // Needs the three bar buttons, the follow button and the body, so it comes after all of them.
  redraw();
  auto start = _load();
}

// Makes one count with its label below. The object name given here is how redraw finds the box
// again to change its number.
QWidget* UserProfilePage::_stat(qint64 count, const QString& label, const QString& objectName) {
  auto* box = new QWidget;
  box->setObjectName(objectName);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  auto* n = new ZrLabel(QString::number(count), ZrText::mono(16, {.weight = 700}), box);
  // All boxes share this name for the number, so a lookup has to start from the box and not from
  // the whole row. Renaming it here alone would stop the counts from being updated in place.
  n->setObjectName(QStringLiteral("statCount"));
  n->setAlignment(Qt::AlignHCenter);
  col->addWidget(n);
  auto* l = new ZrLabel(label, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), box);
  l->setAlignment(Qt::AlignHCenter);
  col->addWidget(l);
  return box;
}

// Builds the card of one post from its JSON. A post without a title gets no title label, so no
// empty line or spacing is left above the body.
QWidget* UserProfilePage::_postCard(const QJsonObject& post) {
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  const QString title = cm::text(post.value(QStringLiteral("title")));
  if (!title.isEmpty()) {
    auto* t = new ZrLabel(title, ZrText::sans({.size = 14, .weight = 700}), inner);
    t->setObjectName(QStringLiteral("postTitle"));
    t->setWordWrap(true);
    col->addWidget(t);
  }
  auto* body = new CmClampText(cm::text(post.value(QStringLiteral("body"))), ZrText::sans({.height = 1.4, .size = 13}), 3, inner);
  body->setObjectName(QStringLiteral("postBody"));
  col->addWidget(body);
  auto* meta = new ZrLabel(QStringLiteral("♥ %1   💬 %2")
                               .arg(cm::count(post.value(QStringLiteral("like_count"))))
                               .arg(cm::count(post.value(QStringLiteral("comment_count")))),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), inner);
  meta->setObjectName(QStringLiteral("postMeta"));
  col->addWidget(meta);
  // The tap handler copies the id alone, so it stays valid whatever happens to the page's _profile
  // later.
  const qint64 id = cm::id(post.value(QStringLiteral("id")));
  ZrCardOptions o;
  o.padding = QMargins(14, 12, 14, 12);
  o.onTap = [id] { pushScreenNamed(QStringLiteral("PostDetailPage"), QVariantMap{{QStringLiteral("postId"), id}}); };
  auto* card = new ZrCard(inner, o);
  card->setObjectName(QStringLiteral("profilePost"));
  return card;
}

// Derives the whole page from _profile, _loading and _busy, so callers set those first. Without a
// profile it works on an empty object, which makes the title fall back to the general one and
// keeps the bar buttons hidden.
void UserProfilePage::redraw() {
  const QJsonObject profile = _profile.value_or(QJsonObject());
  const QJsonObject user = profile.value(QStringLiteral("user")).toObject();
  const QString alias = cm::text(user.value(QStringLiteral("alias")));
  const bool me = cm::flag(profile.value(QStringLiteral("is_me")));
  const bool loaded = _profile.has_value();
  if (QLabel* title = cmBarTitle(this)) setPlainText(title, alias.isEmpty() ? zr::tr(QStringLiteral("cm_user")) : alias);
  // Appeals and edit belong to the own profile, the block menu to another user's. All three wait
  // for a loaded profile, as is_me is not known before.
  _appealsButton->setVisible(loaded && me);
  _editButton->setVisible(loaded && me);
  _menuButton->setVisible(loaded && !me);
  // The entry names what a tap will do, not the present state: a blocked user gets the unblock
  // text.
  if (QAction* a = _menuButton->menu()->actions().value(0))
    a->setText(zr::tr(cm::flag(profile.value(QStringLiteral("blocked"))) ? QStringLiteral("cm_unblock") : QStringLiteral("cm_block")));

  // The button is restyled directly and not through a row, so a follow does not need a new header
  // to show.
  const bool following = cm::flag(profile.value(QStringLiteral("is_following")));
  _followButton->setText(zr::tr(following ? QStringLiteral("cm_following") : QStringLiteral("cm_follow")));
  _followButton->setStyleSheet(
      following ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:17px;padding:0 18px;}"
                                 "QPushButton:disabled{color:%3;}")
                      .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::text), cssColor(kFollowingDisabledText))
                : QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:17px;padding:0 18px;}"
                                 "QPushButton:disabled{background:%2;color:%3;}")
                      .arg(cssColor(ZrColors::accent), cssColor(kFollowDisabled), cssColor(ZrColors::textSecondary)));
  _followButton->setEnabled(!_busy);

  // A reload keeps the profile shown; the spinner stands only before it.
  if (_loading && !_body->listShown()) {
    // Taken back by the page and hidden, so the button neither depends on the body's content nor
    // lies over the spinner.
    _followButton->setParent(this);
    _followButton->hide();
    _body->showLoading();
    return;
  }
  const QJsonArray posts = profile.value(QStringLiteral("posts")).toArray();
  QList<CmRow> rows;
  // Holds just the fields the header draws, as the source of its stamp. A new follower count thus
  // leaves the header alone. A field added to the header must be added here too, or a change to it
  // would not count as a change of the row.
  QJsonObject shownUser{{QStringLiteral("alias"), alias}, {QStringLiteral("avatar_url"), user.value(QStringLiteral("avatar_url"))},
                        {QStringLiteral("bio"), user.value(QStringLiteral("bio"))}, {QStringLiteral("me"), me}};
  rows.append({QStringLiteral("header"), cmRecordStamp(shownUser),
               [this, alias, user, me]() -> QWidget* {
                 auto* header = new QWidget;
                 header->setObjectName(QStringLiteral("profileHeader"));
                 auto* h = new QHBoxLayout(header);
                 h->setContentsMargins(0, 0, 0, 0);
                 h->setSpacing(14);
                 h->addWidget(makeRoundLetterAvatar(alias, cm::text(user.value(QStringLiteral("avatar_url"))), 64,
                                                    withOpacity(ZrColors::accent, 0.25), QStringLiteral("cmAvatar"), header),
                              0, Qt::AlignTop);
                 auto* names = new QVBoxLayout;
                 names->setSpacing(4);
                 auto* name = new ZrLabel(alias, ZrText::display(20, {.weight = 700}), header);
                 name->setObjectName(QStringLiteral("profileName"));
                 names->addWidget(name);
                 const QString bio = cm::text(user.value(QStringLiteral("bio")));
                 if (!bio.isEmpty()) {
                   auto* b = new CmClampText(bio, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}), 2, header);
                   b->setObjectName(QStringLiteral("profileBio"));
                   names->addWidget(b);
                 }
                 names->addStretch(1);
                 h->addLayout(names, 1);
                 // Only another user's header takes the button; on the own profile it stays with
                 // the page, hidden.
                 if (!me) {
                   _followButton->setParent(header);
                   h->addWidget(_followButton, 0, Qt::AlignTop);
                   // Changing a widget's parent hides it in Qt, so it has to be shown again after
                   // the move.
                   _followButton->show();
                 } else {
                   _followButton->setParent(this);
                   _followButton->hide();
                 }
                 return header;
               },
               [this](QWidget*) {
                 // Made anew: the follow button leaves the old header first.
                 _followButton->setParent(this);
                 _followButton->hide();
                 return false;
               }});
  const qint64 followers = cm::count(profile.value(QStringLiteral("followers")));
  const qint64 followingCount = cm::count(profile.value(QStringLiteral("following")));
  // Counts the posts in this reply, not a total given by the server: an array of 3 posts shows 3.
  const qint64 postCount = posts.size();
  // Looks up the box by name and then the number inside it, and does nothing when either is not
  // found.
  const auto setCount = [](QWidget* stats, const QString& box, qint64 n) {
    if (QWidget* b = stats->findChild<QWidget*>(box))
      if (auto* l = b->findChild<QLabel*>(QStringLiteral("statCount"))) l->setText(QString::number(n));
  };
  // The spaces in the stamp keep different counts apart: 1, 12, 3 gives "1 12 3" and 11, 2, 3
  // gives "11 2 3", where joined digits would be 1123 for both.
  rows.append({QStringLiteral("stats"), QStringLiteral("%1 %2 %3").arg(followers).arg(followingCount).arg(postCount).toUtf8(),
               [this, followers, followingCount, postCount]() -> QWidget* {
                 auto* stats = new QWidget;
                 stats->setObjectName(QStringLiteral("profileStats"));
                 auto* sr = new QHBoxLayout(stats);
                 sr->setContentsMargins(0, 4, 0, 4);
                 sr->addWidget(_stat(followers, zr::tr(QStringLiteral("cm_followers")), QStringLiteral("statFollowers")), 1);
                 sr->addWidget(_stat(followingCount, zr::tr(QStringLiteral("cm_following_count")), QStringLiteral("statFollowing")), 1);
                 sr->addWidget(_stat(postCount, zr::tr(QStringLiteral("cm_posts")), QStringLiteral("statPosts")), 1);
                 return stats;
               },
               [setCount, followers, followingCount, postCount](QWidget* stats) {
                 // The counts change in place.
                 setCount(stats, QStringLiteral("statFollowers"), followers);
                 setCount(stats, QStringLiteral("statFollowing"), followingCount);
                 setCount(stats, QStringLiteral("statPosts"), postCount);
                 // True says the widget now shows the new values, so the row is kept.
                 return true;
               }});
  // The divider shows no data, so its stamp is empty and stays the same from one redraw to the
  // next.
  rows.append({QStringLiteral("line"), QByteArray(), [] { return makeDivider(QStringLiteral("cmDivider")); }, {}});
  if (posts.isEmpty()) {
    rows.append({QStringLiteral("noPosts"), QByteArray(), []() -> QWidget* {
                   auto* none = new ZrLabel(zr::tr(QStringLiteral("cm_no_posts")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
                   none->setObjectName(QStringLiteral("noPosts"));
                   none->setAlignment(Qt::AlignCenter);
                   none->setContentsMargins(0, 24, 0, 0);
                   return none;
                 }, {}});
  } else {
    for (const QJsonValue& v : posts) {
      const QJsonObject post = v.toObject();
      // The prefix keeps post keys apart from fixed ones such as "header" and "stats". The stamp
      // covers the post's record, so a new like count marks its card as changed.
      rows.append({QStringLiteral("post:") + cmRecordKey(post), cmRecordStamp(post), [this, post] { return _postCard(post); }, {}});
    }
  }
  _body->showRows(rows);
}

// Fetches the profile and redraws before and after. A failure keeps the previous _profile, so a
// page already filled goes on showing it.
QCoro::Task<void> UserProfilePage::_load() {
  QPointer<UserProfilePage> self(this);
  _loading = true;
  // Run before the wait so that a page without a list shows its spinner at once.
  redraw();
  const qint64 id = _userId;
  try {
    const QJsonObject reply = co_await CommunityApi::userProfile(id);
    if (!self) co_return;
    _profile = reply;
  } catch (...) {
    if (!self) co_return;
  }
  _loading = false;
  redraw();
}

// Follows or unfollows by the present is_following flag, then patches the loaded profile instead
// of fetching it again.
QCoro::Task<void> UserProfilePage::_toggleFollow() {
  QPointer<UserProfilePage> self(this);
  if (!_profile || _busy) co_return;
  // Set before the first wait and shown by the redraw as a disabled button. A second tap would
  // otherwise start from the same old flag and count twice.
  _busy = true;
  redraw();
  const qint64 id = _userId;
  const bool wasFollowing = cm::flag(_profile->value(QStringLiteral("is_following")));
  try {
    if (wasFollowing) {
      co_await CommunityApi::unfollow(id);
      if (!self) co_return;
      const QJsonValue n = _profile->value(QStringLiteral("followers"));
      // Read after the wait, so a profile reloaded meanwhile is the one patched. A missing or null
      // count stands in as 1, which makes it 0 below; a count of 5 becomes 4, and 0 stays 0 since
      // -1 is raised to it.
      const qint64 before = n.isUndefined() || n.isNull() ? 1 : cm::count(n);
      // Never below zero, whatever the count was.
      _profile->insert(QStringLiteral("followers"), double(std::max<qint64>(0, before - 1)));
      _profile->insert(QStringLiteral("is_following"), false);
    } else {
      co_await CommunityApi::follow(id);
      if (!self) co_return;
      // The reverse step: 5 followers become 6. Count and flag change only after the call has
      // returned, so a failed request leaves both as they were.
      _profile->insert(QStringLiteral("followers"), double(cm::count(_profile->value(QStringLiteral("followers"))) + 1));
      _profile->insert(QStringLiteral("is_following"), true);
    }
  } catch (const ApiException& e) {
    if (!self) co_return;
    showSubmissionMessage(this, e.message);
  } catch (...) {
    if (!self) co_return;
  }
  // Success and failure both arrive here while the page exists, so the button does not stay
  // disabled after an error.
  _busy = false;
  redraw();
}

// Blocks or unblocks by the flag in the loaded profile. The choice is made before the wait and
// kept in a local, so the flag written afterwards matches the request that was sent.
QCoro::Task<void> UserProfilePage::_toggleBlock() {
  QPointer<UserProfilePage> self(this);
  if (!_profile) co_return;
  const qint64 id = _userId;
  const bool blocked = cm::flag(_profile->value(QStringLiteral("blocked")));
  try {
    if (blocked)
      co_await CommunityApi::unblockUser(id);
    else
      co_await CommunityApi::blockUser(id);
    if (!self || !_profile) co_return;
    // An exception skips this line, so the menu text changes only after a successful call.
    _profile->insert(QStringLiteral("blocked"), !blocked);
    redraw();
  } catch (...) {
  }
}

// Opens the editor, saves the result and reloads. Unlike a refused ticket, a failed save does not
// bring the dialog back by itself: the typed values wait in _keptEdit for the next tap on the edit
// button.
QCoro::Task<void> UserProfilePage::_editProfile() {
  QPointer<UserProfilePage> self(this);
  if (!_profile) co_return;
  const QJsonObject user = _profile->value(QStringLiteral("user")).toObject();
  QString alias = cm::text(user.value(QStringLiteral("alias")));
  QString bio = cm::text(user.value(QStringLiteral("bio")));
  QString visibility = startVisibility(*_profile);
  // Values from a failed save replace all three loaded ones. They are dropped right after, so
  // cancelling this dialog makes the next one start from the profile again.
  if (_keptEdit) std::tie(alias, bio, visibility) = *_keptEdit;
  _keptEdit.reset();

  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("cm_edit_profile")));
  dialog->setObjectName(QStringLiteral("profileEditor"));
  dialog->setMinimumWidth(420);
  auto label = [dialog](const char* key) {
    auto* l = new ZrLabel(zr::tr(QString::fromLatin1(key)), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12, .weight = 600}), dialog);
    l->setContentsMargins(2, 0, 0, 6);
    return l;
  };
  dialog->body()->addWidget(label("cm_alias"));
  CmField aliasField = makeCmField(dialog, QStringLiteral("editAlias"), zr::tr(QStringLiteral("cm_alias")), kAliasLimit, 1);
  aliasField.setText(alias);
  dialog->body()->addWidget(aliasField.box);
  dialog->body()->addSpacing(10);
  dialog->body()->addWidget(label("cm_bio"));
  CmField bioField = makeCmField(dialog, QStringLiteral("editBio"), zr::tr(QStringLiteral("cm_bio")), kBioLimit, 3);
  bioField.setText(bio);
  dialog->body()->addWidget(bioField.box);
  dialog->body()->addSpacing(10);
  dialog->body()->addWidget(label("cm_visibility"));
  auto* combo = new QComboBox(dialog);
  combo->setObjectName(QStringLiteral("editVisibility"));
  combo->setAccessibleName(zr::tr(QStringLiteral("cm_visibility")));
  combo->setFont(ZrText::sans({.size = 14}).font());
  combo->setStyleSheet(QStringLiteral(
      "QComboBox{background:%1;color:%2;border:none;border-radius:10px;padding:8px 10px;}"
      "QComboBox QAbstractItemView{background:%1;color:%2;selection-background-color:%3;}")
      .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::text), cssColor(ZrColors::surfaceHighest)));
  // Label keys in the order of visibilities(). The loop below runs to the length of that list, so
  // a value added there needs a key here, or the read would go past the end of this array.
  const char* visKeys[] = {"cm_vis_public", "cm_vis_followers", "cm_vis_private"};
  // The translated text is what the user sees; the JSON value travels as item data, so the choice
  // does not depend on the language.
  for (int i = 0; i < visibilities().size(); ++i) combo->addItem(zr::tr(QString::fromLatin1(visKeys[i])), visibilities()[i]);
  // "private" selects index 2. A value not in the list gives -1, which is raised to 0, the entry
  // for "public".
  combo->setCurrentIndex(std::max(0, int(visibilities().indexOf(visibility))));
  dialog->body()->addWidget(combo);

  QAbstractButton* cancel = dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  cancel->setObjectName(QStringLiteral("editCancel"));
  cancel->setStyleSheet(cancel->styleSheet() + QStringLiteral("QPushButton{color:%1;}")
      .arg(cssColor(ZrColors::textSecondary)));
  QAbstractButton* save = dialog->addButton(zr::tr(QStringLiteral("save")), kSave);
  save->setObjectName(QStringLiteral("editSave"));

  // The combo box belongs to the dialog, so it is held by a guarded pointer in case it is gone
  // when the handler runs.
  QPointer<QComboBox> comboGuard(combo);
  // These stay in the coroutine's frame during the wait below, which is what lets the handler
  // write to them by reference.
  QString typedAlias, typedBio, chosen;
  // The fields are read before the dialog goes away.
  connect(dialog, &QDialog::finished, this, [&typedAlias, &typedBio, &chosen, aliasField, bioField, comboGuard] {
    typedAlias = aliasField.text();
    typedBio = bioField.text();
    chosen = comboGuard ? comboGuard->currentData().toString() : QStringLiteral("public");
  });
  const int result = co_await ZrDialog::ask(dialog);
  // saveBody reads the loaded profile, so it is tested again here along with the page and the
  // dialog's result.
  if (!self || result != kSave || !_profile) co_return;

  // Uses the profile as it is now, not as it was when the dialog opened, so birth date and country
  // come from the latest load.
  const OrderedJson body = saveBody(*_profile, typedAlias, typedBio, chosen);
  try {
    co_await CommunityApi::updateProfile(body);
    if (!self) co_return;
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (!self) co_return;
    // Stored as typed, before saveBody's trimming, so the next editor shows exactly what the user
    // entered.
    _keptEdit = std::make_tuple(typedAlias, typedBio, chosen);
    showSubmissionMessage(this, errorText(e, ErrorWording::retryLater()));
    co_return;
  }
  // Reloads rather than patching _profile, so the page shows the values as the server returns
  // them.
  co_await _load();
}

void registerUserProfilePage() {
  Routes::registerScreen(QStringLiteral("UserProfilePage"), [](const QVariant& argument) -> QWidget* {
    const QVariantMap map = argument.toMap();
    // A map with userId 7 and a plain 7 both open user 7. The map is tried first, since a plain
    // number converts to an empty map and then falls through to its own value.
    const qint64 id = map.contains(QStringLiteral("userId")) ? map.value(QStringLiteral("userId")).toLongLong()
                                                             : argument.toLongLong();
    return new UserProfilePage(id);
  });
}

}  // namespace zr
