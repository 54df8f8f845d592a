// The profile screen against the fake back-end, in English and simplified
// Chinese: its rows, the AI membership card, the avatar pick (through a fake
// image picker on its channel), the nickname, price-colour, log-out and
// account-deletion dialogs, the notification switches and the screens it
// opens.
#include "core/color_pref.h"
#include "core/l10n.h"
#include "services/account/notify_pref.h"
#include "core/tr.h"
#include "ui/zr_card.h"
#include "ui/zr_text_box.h"
#include "engine/method_channel.h"
#include "pages/account/profile_page.h"
#include "frame/routes.h"
#include "screen_host.h"
#include "frame/screens_registry.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryFile>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The account that init() signs in before each case. It holds no username, yet the rows expect
// "alice", so that value comes from the log-in the harness performs.
const QJsonObject kUser{{"email", "a@x.io"}, {"nickname", "Ally"}, {"has_2fa", true},
                        {"anti_phishing_code", "FISH"}};

// Finds a row by the translated label the page stores in the card's "rowLabel" property. Pending
// events run first, so a rebuild still in the queue is done before the search. The result is null
// when no row has that label. After a change of state, look the row up again rather than keep the
// pointer.
ZrCard* rowOf(QWidget* tab, const QString& label) {
  QCoreApplication::processEvents();
  for (ZrCard* c : tab->findChildren<ZrCard*>())
    if (c->property("rowLabel").toString() == label) return c;
  return nullptr;
}
// A missing row gives "<no row>" instead of an empty text. That keeps it apart from a row that is
// there with nothing to show, such as "0 email=" for the bare user.
QString valueOf(QWidget* tab, const QString& label) {
  ZrCard* c = rowOf(tab, label);
  return c ? c->property("rowValue").toString() : QStringLiteral("<no row>");
}

}  // namespace

// The cases share one fake server, one secure store and the application's singletons, so state
// carries over unless init() or the case itself resets it. A typical case sets the language,
// registers its routes, opens the page in a ScreenHost, acts on its widgets, and then checks both
// the page and the requests the server recorded.
class TestProfilePage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  // The membership handler reads this text at the time of each request, so assigning it before the
  // page opens is enough to change the answer. init() sets it back to the disabled state.
  QByteArray aiAccess = R"({"enabled":false})";

  // Ends a running session first, so the new user does not depend on the one before. A case that
  // needs another user than kUser calls this after init() has already logged in once.
  void relogin(const QJsonObject& user) {
    if (AuthStore::instance().isLoggedIn()) await(AuthStore::instance().logout());
    QVERIFY(logInWith(server, user));
  }
  // Pushes the page and waits until its membership request is recorded, then 20 ms more for the
  // answer to reach the card. This relies on init() having cleared the request list: a GET left
  // over from an earlier case would end the first wait at once.
  ProfilePage* open(ScreenHost& host) {
    auto* page = host.push(new ProfilePage);
    waitUntil([&] { return !server.requests("GET", "/api/ai/access").isEmpty(); });
    QTest::qWait(20);
    return page;
  }
  // Installs a fake image picker that gives the same answer to each call; a null variant stands
  // for a pick the user gave up. The handler also checks what the page asks for. Any source but
  // "gallery", or limits other than 1024 by 1024, gets an error instead of a picture, so the
  // upload cases fail if those arguments change.
  void pickerAnswers(const QVariant& answer) {
    MethodChannel("zr/file_selector").setMethodCallHandler(
        [answer](const MethodCall& call, MethodResult result) {
          if (call.method != "pickImage") return result.notImplemented();
          const QVariantMap args = call.arguments.toMap();
          if (args.value("maxWidth").toInt() != 1024 || args.value("maxHeight").toInt() != 1024 ||
              args.value("source").toString() != "gallery")
            return result.error("bad_args", "unexpected arguments");
          result.success(answer);
        });
  }

 private slots:
  // Runs once, before the first log-in. The server has to be started before its base URL is read
  // into the environment, and the secure store is put in place before init() signs anyone in.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    // Registered by prefix, so paths below /api/push are answered as well and need no routes of
    // their own.
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    server.onPrefix("DELETE", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    server.on("POST", "/api/auth/logout", Answer::json(QJsonObject{}));
    server.on("GET", "/api/ai/access", [this](const RecordedRequest&) {
      return Answer::raw(200, aiAccess, "application/json");
    });
    // opensScreens() needs the registry filled, because the page's rows push other screens.
    registerScreens();
  }

  // Qt Test calls this before each data row, not just once per function. The log-in brings back a
  // session that a log-out or deletion case ended, and the colour goes back to green-up because
  // priceColour() leaves it on red-up. The requests are cleared last, so the log-in's own traffic
  // is not counted by the cases.
  void init() {
    aiAccess = R"({"enabled":false})";
    relogin(kUser);
    await(ColorPref::instance().setRedUp(false));
    server.clearRequests();
  }

  void rows_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QStringList>("expected");  // label key = shown value (a key when "@key")
    QTest::newRow("full user, zh")
        << "zh-CN" << kUser
        << QStringList{"0 nickname=Ally", "0 username=alice", "0 email=a@x.io",
                       "1 sec_login_password=@status_set", "1 sec_2fa=@status_bound",
                       "1 sec_email_verify=a@x.io", "1 sec_devices=", "1 sec_anti_phishing=FISH",
                       "1 blocked_users=", "2 pref_language=简体中文",
                       "2 pref_price_color=@color_green_up", "2 pref_price_alert=",
                       "2 login_terms=", "2 login_privacy="};
    // The fallbacks: without a nickname the row shows the username, a missing has_2fa reads as
    // unbound, and an anti-phishing code that is present but empty counts as unset.
    QTest::newRow("bare user, en")
        << "en" << QJsonObject{{"anti_phishing_code", ""}}
        << QStringList{"0 nickname=alice", "0 username=alice", "0 email=",
                       "1 sec_2fa=@status_unbound", "1 sec_email_verify=@status_unbound",
                       "1 sec_anti_phishing=@status_unset", "2 pref_language=English"};
  }
  // The language is set before the page is built, and expected keys are translated at the same
  // point, so both sides of each comparison use the same language.
  void rows() {
    QFETCH(QString, lang);
    QFETCH(QJsonObject, user);
    QFETCH(QStringList, expected);
    L10n::instance().setCode(lang);
    relogin(user);
    ScreenHost host;
    auto* page = open(host);
    QCOMPARE(page->tabBar()->count(), 3);
    QCOMPARE(page->tabBar()->tabText(1), zr::tr("tab_security"));
    QCOMPARE(page->tabBar()->currentIndex(), 0);
    for (const QString& e : expected) {
      // Takes "1 sec_2fa=@status_bound" apart: the first character is tab 1, the text from
      // position 2 up to "=" is the label key sec_2fa, and the rest is the value. The "@" makes
      // that value a key to translate. The tab must stay a single digit for these positions to
      // hold.
      const int tab = e.left(1).toInt();
      const QString key = e.mid(2).section('=', 0, 0);
      // Without an end index, section() returns all that follows the first "=", so a value may
      // itself contain that sign.
      QString value = e.section('=', 1);
      if (value.startsWith('@')) value = zr::tr(value.mid(1));
      QCOMPARE(valueOf(page->tabContent(tab), zr::tr(key)), value);
    }
  }

  void aiCard_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pill");
    // A failed load is shown as not active, with 19U as the price when no member_price has
    // arrived.
    QTest::newRow("load failed, zh") << "zh-CN" << 500 << QByteArray("{}") << "未开通 · 19U / 月" << "开通";
    // "active" alone is not enough: with "enabled" false the card still offers activation. The
    // price comes from the answer, 29 in place of 19, and is accepted as a string.
    QTest::newRow("enabled false, active true, en")
        << "en" << 200 << QByteArray(R"({"enabled":false,"active":true,"member_price":"29"})")
        << "Not active · 29U / month" << "Activate";
    // The limit arrives as the string "10" while the two counts are numbers; both forms must be
    // read to give 3/10 used and 7 remaining.
    QTest::newRow("trial, zh")
        << "zh-CN" << 200
        << QByteArray(R"({"enabled":true,"active":true,"source":"trial","daily_limit":"10","used_today":3,"remaining":7})")
        << "试用 · 今日 3/10 次 · 剩余 7 次" << "续费";
    // An order without expires_at gets the holding text. With an expiry the same source shows
    // dates instead, which the date tests cover.
    QTest::newRow("order, no expiry, en")
        << "en" << 200 << QByteArray(R"({"enabled":true,"active":true,"source":"order"})")
        << "Product holder · free while holding" << "Renew";
  }
  void aiCard() {
    QFETCH(QString, lang);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, line);
    QFETCH(QString, pill);
    L10n::instance().setCode(lang);
    // Replaces the shared handler, because the rows need their own status code as well as a body.
    // The shared one is registered again at the end, or later cases that set aiAccess would have
    // no effect.
    server.on("GET", "/api/ai/access", Answer::raw(status, answer, "application/json"));
    ScreenHost host;
    auto* page = open(host);
    QCOMPARE(page->tabContent(0)->findChild<QLabel*>("aiStatus")->text(), line);
    QCOMPARE(page->tabContent(0)->findChild<ZrTextBox*>("aiPill")->text(), pill);
    // None of these rows has a source that earns the member pill: two name no source, and the
    // others are "trial" and "order".
    QVERIFY(!page->tabContent(0)->findChild<ZrTextBox*>("memberPill"));
    // A tap opens the purchase dialog, in every state.
    tap(page->tabContent(0)->findChild<QWidget*>("aiMemberCard"));
    // Searched for from the app, unlike the page's own dialogs, which the other cases look for
    // from the page.
    ZrDialog* purchase = waitDialog(host.app.get(), "memberPurchaseDialog");
    QVERIFY(purchase);
    purchase->reject();
    server.on("GET", "/api/ai/access", [this](const RecordedRequest&) {
      return Answer::raw(200, aiAccess, "application/json");
    });
  }

  void avatar_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<qint64>("size");  // -1: nothing picked
    QTest::addColumn<int>("uploadStatus");
    QTest::addColumn<QString>("notice");
    // The limit is inclusive: 10 * 1024 * 1024 = 10485760 bytes still goes up, and 10485761 is
    // turned down. In that second row the upload status plays no part, since nothing is sent.
    QTest::newRow("exactly 10 MiB, zh") << "zh-CN" << qint64(10485760) << 200 << "头像已更新";
    QTest::newRow("one byte more, en") << "en" << qint64(10485761) << 200 << "Image exceeds 10MB";
    QTest::newRow("upload refused, zh") << "zh-CN" << qint64(2048) << 413 << "头像上传失败";
    QTest::newRow("nothing picked") << "en" << qint64(-1) << 200 << "";
  }
  void avatar() {
    QFETCH(QString, lang);
    QFETCH(qint64, size);
    QFETCH(int, uploadStatus);
    QFETCH(QString, notice);
    L10n::instance().setCode(lang);
    QTemporaryFile file;
    QVERIFY(file.open());
    if (size >= 0) {
      QByteArray bytes(size, 'x');
      // Four bytes replace four, so the file gets a PNG-like start and keeps its exact size, which
      // the two rows at the limit depend on.
      bytes.replace(0, 4, "\x89PNG");
      file.write(bytes);
      // The file stays open here while the page reads it by path, so buffered bytes must be
      // written out first or the page could see a shorter file.
      file.flush();
      pickerAnswers(QVariantMap{{"path", file.fileName()}, {"name", "me.png"}});
    } else {
      pickerAnswers(QVariant());
    }
    Answer upload = uploadStatus == 200 ? Answer::json(QJsonObject{{"avatar_url", "/static/new.png"}})
                                        : Answer::empty(uploadStatus);
    // Holds the answer back for 150 ms, so the page stays busy long enough to check the spinner
    // and try a second tap.
    upload.delayMs = 150;
    server.on("POST", "/api/auth/avatar", upload);
    ScreenHost host;
    auto* page = open(host);
    tap(page->tabContent(0)->findChild<QWidget*>("avatar"));
    // With nothing picked there is no event to wait for, so a short fixed wait gives a wrong
    // request or notice time to appear before their absence is checked.
    if (size < 0) {
      QTest::qWait(50);
      QVERIFY(!page->busy());
      QVERIFY(server.requests("POST", "/api/auth/avatar").isEmpty());
      QCOMPARE(host.notice(), QString());
      return;
    }
    // A file over the limit is refused before any upload, so the busy state and the spinner are
    // checked just for sizes that are sent.
    if (size <= ProfilePage::kMaxAvatarBytes) {
      QVERIFY(waitUntil([&] { return page->busy(); }));
      QCoreApplication::processEvents();
      QVERIFY(page->tabContent(0)->findChild<QWidget*>("avatarSpinner"));
      QVERIFY(!page->tabContent(0)->findChild<QWidget*>("cameraBadge"));
      // A second pick while busy does nothing.
      tap(page->tabContent(0)->findChild<QWidget*>("avatar"));
    }
    QVERIFY(waitUntil([&] { return host.notice() == notice; }));
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    const auto posts = server.requests("POST", "/api/auth/avatar");
    if (size > ProfilePage::kMaxAvatarBytes) {
      QVERIFY(posts.isEmpty());
      return;
    }
    // One request in spite of two taps shows that the tap during the upload was ignored.
    QCOMPARE(posts.size(), 1);
    QVERIFY(posts.first().body.contains("filename=\"me.png\""));
    // The multipart body wraps the file in its own headers, so it has to be longer than the file.
    // A body of equal or smaller size would mean that content was lost.
    QVERIFY(posts.first().body.size() > size);
    // kUser has no avatar, so a refused upload must leave the stored address empty, while a
    // successful one stores the address the server returned.
    QCOMPARE(AuthStore::instance().avatarUrl().value_or(""),
             uploadStatus == 200 ? QString("/static/new.png") : QString());
  }

  void nickname_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("current");  // "<none>" for none
    QTest::addColumn<QString>("typed");    // replaces the field's text
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("sent");  // empty: nothing sent
    QTest::addColumn<QString>("notice");
    QTest::newRow("new name, trimmed, zh") << "zh-CN" << "Ally" << "  Zed " << true << 200
                                            << QByteArray(R"({"nickname":"Zed"})") << "昵称已更新";
    // " Ally " trims to "Ally", which equals the current nickname, so saving sends nothing and
    // shows no notice.
    QTest::newRow("unchanged after trimming") << "en" << "Ally" << " Ally " << true << 200 << QByteArray() << "";
    // A blank field means no change when there is no nickname to clear. The next row has one, so
    // there the empty text is a real change and is sent.
    QTest::newRow("empty without a nickname") << "en" << "<none>" << "   " << true << 200 << QByteArray() << "";
    QTest::newRow("empty clears, en") << "en" << "Ally" << "" << true << 200
                                      << QByteArray(R"({"nickname":""})") << "Nickname updated";
    QTest::newRow("cancelled") << "zh-CN" << "Ally" << "Zed" << false << 200 << QByteArray() << "";
    QTest::newRow("refused, zh") << "zh-CN" << "Ally" << "Zed" << true << 400
                                 << QByteArray(R"({"nickname":"Zed"})") << "修改失败";
  }
  void nickname() {
    QFETCH(QString, lang);
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(bool, save);
    QFETCH(int, status);
    QFETCH(QByteArray, sent);
    QFETCH(QString, notice);
    L10n::instance().setCode(lang);
    QJsonObject user = kUser;
    // Removes the key altogether, so the user has no nickname field at all rather than an empty
    // one.
    if (current == "<none>") user.remove("nickname");
    else user["nickname"] = current;
    relogin(user);
    // Sends the received nickname back, as a server that stored it would. The status is captured
    // by value because the handler stays registered after this function has returned.
    server.on("PUT", "/api/auth/profile", [status](const RecordedRequest& r) {
      if (status != 200) return Answer::raw(status, R"({"detail":"bad"})", "application/json");
      return Answer::json(QJsonObject{{"id", 7}, {"username", "alice"},
                                      {"nickname", r.json().toObject().value("nickname")}});
    });
    ScreenHost host;
    auto* page = open(host);
    tap(rowOf(page->tabContent(0), zr::tr("nickname")));
    ZrDialog* dialog = waitDialog(page, "nicknameDialog");
    QVERIFY(dialog);
    auto* field = dialog->findChild<QLineEdit*>("nicknameField");
    QCOMPARE(field->text(), current == "<none>" ? QString() : current);
    // At most 32 user-perceived characters: 33 emoji keep 32, none split.
    const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D");
    // Each emoji takes two UTF-16 units in a QString, so 33 of them are 66 units and the 32 kept
    // are 64. A plain maximum length of 32 units would keep just 16, so the field has to count
    // whole characters.
    field->setText(thumb.repeated(33));
    QCOMPARE(field->text(), thumb.repeated(32));
    // Emptied with a key press before typing, because a row whose typed text is "" would otherwise
    // leave the 32 emoji in the field.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
    buttonWithText(dialog, zr::tr(save ? "save" : "cancel"))->click();
    // Covers the unchanged, blank and cancelled rows alike: no request, no busy state and no
    // notice.
    if (sent.isEmpty()) {
      QTest::qWait(50);
      QVERIFY(server.requests("PUT", "/api/auth/profile").isEmpty());
      QVERIFY(!page->busy());
      QCOMPARE(host.notice(), QString());
      return;
    }
    QVERIFY(waitUntil([&] { return host.notice() == notice; }));
    const auto puts = server.requests("PUT", "/api/auth/profile");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().body, sent);
    QVERIFY(!page->busy());
    // After a success the row shows the trimmed name, or the username once the nickname is
    // cleared. After a refusal it must still show the old nickname.
    const QString shownName = valueOf(page->tabContent(0), zr::tr("nickname"));
    if (status == 200) QCOMPARE(shownName, typed.trimmed().isEmpty() ? QString("alice") : typed.trimmed());
    else QCOMPARE(shownName, current);
  }

  void priceColour() {
    L10n::instance().setCode("zh-CN");
    ScreenHost host;
    auto* page = open(host);
    page->tabBar()->setCurrentIndex(2);
    tap(rowOf(page->tabContent(2), "涨跌配色"));
    ZrDialog* dialog = waitDialog(page, "priceColorDialog");
    QVERIFY(dialog);
    auto* green = dialog->findChild<ZrCard*>("greenUpOption");
    auto* red = dialog->findChild<ZrCard*>("redUpOption");
    QVERIFY(green && red);
    // Both positions are mapped into the dialog, since y() alone is relative to each option's own
    // parent and could not be compared.
    QVERIFY(green->mapTo(dialog, QPoint()).y() < red->mapTo(dialog, QPoint()).y());
    QCOMPARE(green->accessibleName(), QString("绿涨红跌"));
    QCOMPARE(red->accessibleName(), QString("红涨绿跌"));
    QVERIFY(green->property("selected").toBool());
    QVERIFY(!red->property("selected").toBool());
    // Choosing an option applies it at once; there is no save button to press.
    tap(red);
    QVERIFY(waitUntil([] { return ColorPref::instance().redUp(); }));
    QCOMPARE(valueOf(page->tabContent(2), "涨跌配色"), QString("红涨绿跌"));
    // Reopened, the red option is the highlighted one; dismissing keeps it.
    tap(rowOf(page->tabContent(2), "涨跌配色"));
    dialog = waitDialog(page, "priceColorDialog");
    QVERIFY(dialog->findChild<ZrCard*>("redUpOption")->property("selected").toBool());
    dialog->reject();
    // Gives a wrong late write time to land before the preference is read again.
    QTest::qWait(20);
    QVERIFY(ColorPref::instance().redUp());
  }

  void notificationSwitches() {
    L10n::instance().setCode("en");
    // Both switches start on, so that turning one off can show the other is untouched. init() does
    // not reset these preferences, so the case sets them itself.
    await(NotifyPref::instance().setMarket(true));
    await(NotifyPref::instance().setNotice(true));
    ScreenHost host;
    auto* page = open(host);
    page->tabBar()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    auto* market = rowOf(page->tabContent(2), zr::tr("pref_notify_market"));
    QVERIFY(market);
    auto* sw = market->findChild<QCheckBox*>();
    QVERIFY(sw->isChecked());
    QTest::mouseClick(sw, Qt::LeftButton);
    QVERIFY(waitUntil([] { return !NotifyPref::instance().market(); }));
    QVERIFY(NotifyPref::instance().notice());
    // Looks the row up again instead of using the old switch, so the check holds even if the page
    // has rebuilt its rows.
    QVERIFY(!rowOf(page->tabContent(2), zr::tr("pref_notify_market"))->findChild<QCheckBox*>()->isChecked());
    // Turned on again because the preference outlives this page and init() leaves it alone.
    await(NotifyPref::instance().setMarket(true));
  }

  // A settings switch reached through the accessibility interface: a check
  // box with its state, turned off and on again by its toggle action.
  void switchThroughAccessibility() {
    L10n::instance().setCode("en");
    await(NotifyPref::instance().setMarket(true));
    ScreenHost host;
    auto* page = open(host);
    page->tabBar()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    auto* sw = rowOf(page->tabContent(2), zr::tr("pref_notify_market"))->findChild<QCheckBox*>();
    QVERIFY(sw);
    // Qt owns and caches this interface, so it must not be deleted here. It is read again after
    // each toggle, which means the check box itself has to live through the change of preference.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(sw);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(iface->text(QAccessible::Name), zr::tr("pref_notify_market"));
    QVERIFY(iface->state().checkable);
    QVERIFY(iface->state().checked);
    QVERIFY(iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(waitUntil([] { return !NotifyPref::instance().market(); }));
    QVERIFY(!iface->state().checked);
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(waitUntil([] { return NotifyPref::instance().market(); }));
  }

  void logout_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed, zh") << "zh-CN" << true;
    QTest::newRow("cancelled, en") << "en" << false;
  }
  void logout() {
    QFETCH(QString, lang);
    QFETCH(bool, confirm);
    L10n::instance().setCode(lang);
    ScreenHost host;
    // Guarded, because a confirmed log-out destroys the page. The QPointer then turns null, which
    // is what the case waits for.
    QPointer<ProfilePage> page = open(host);
    tap(page->tabContent(0)->findChild<QWidget*>("logoutButton"));
    ZrDialog* dialog = waitDialog(page, "logoutDialog");
    QVERIFY(dialog);
    buttonWithText(dialog, zr::tr(confirm ? "exit" : "cancel"))->click();
    if (!confirm) {
      QTest::qWait(50);
      QVERIFY(AuthStore::instance().isLoggedIn());
      QVERIFY(page);
      return;
    }
    QVERIFY(waitUntil([&] { return page.isNull(); }));
    QVERIFY(!AuthStore::instance().isLoggedIn());
  }

  // A refusal says the server's message; a time-out or an
  // answer that cannot be read says the account screens' own failure text in
  // the user's language (never the developer's English). Any 2xx is done.
  void deleteAccount_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("notice");  // "@key" or literal
    QTest::addColumn<bool>("loggedOut");
    const Answer ok = Answer::json(QJsonObject{{"ok", true}});
    const QByteArray pw = R"({"password":"pw"})";
    QTest::newRow("empty, zh") << "zh-CN" << "" << ok << QByteArray() << "输入登录密码" << false;
    // Only an empty password is stopped on the page. Unlike the nickname, spaces are not trimmed,
    // so two typed spaces reach the server as two spaces.
    QTest::newRow("spaces sent as typed, en") << "en" << "  " << ok
                                              << QByteArray(R"({"password":"  "})") << "" << true;
    QTest::newRow("refused, zh") << "zh-CN" << "pw"
                                 << Answer::raw(400, R"({"detail":"密码错误"})", "application/json")
                                 << pw << "密码错误" << false;
    // The server leaves the request open, so the failure has to come from the client's own time
    // limit.
    Answer never;
    never.noAnswer = true;
    QTest::newRow("time-out, ja") << "ja" << "pw" << never << pw << "@update_failed" << false;
    QTest::newRow("500 not JSON, zh") << "zh-CN" << "pw" << Answer::raw(500, "<html>oops</html>", "text/html")
                                      << pw << "@update_failed" << false;
    // Paired with the 500 row above: neither body is JSON, but the status decides, and this
    // account counts as deleted.
    QTest::newRow("200 not JSON, ko") << "ko" << "pw" << Answer::raw(200, "deleted", "text/plain")
                                      << pw << "" << true;
    QTest::newRow("204, en") << "en" << "pw" << Answer::empty(204) << pw << "" << true;
  }
  void deleteAccount() {
    QFETCH(QString, lang);
    QFETCH(QString, password);
    QFETCH(Answer, answer);
    QFETCH(QByteArray, sent);
    QFETCH(QString, notice);
    QFETCH(bool, loggedOut);
    L10n::instance().setCode(lang);
    // Translated here and not in the data function, which runs before the row's language is set
    // and would give the text of whichever language was left over.
    if (notice.startsWith('@')) notice = zr::tr(notice.mid(1));
    server.on("POST", "/api/auth/delete-account", answer);
    ScreenHost host;
    QPointer<ProfilePage> page = open(host);
    page->tabBar()->setCurrentIndex(1);
    tap(page->tabContent(1)->findChild<QWidget*>("deleteButton"));
    ZrDialog* dialog = waitDialog(page, "deleteDialog");
    QVERIFY(dialog);
    auto* field = dialog->findChild<QLineEdit*>("deletePasswordField");
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QTest::keyClicks(field, password);
    buttonWithText(dialog, zr::tr("delete_account_confirm"))->click();
    // A deleted account closes the page, so these rows wait for its end and do not compare the
    // notice column.
    if (loggedOut) {
      QVERIFY(waitUntil([&] { return page.isNull(); }));
      QVERIFY(!AuthStore::instance().isLoggedIn());
    } else {
      // A time-out comes after the client's 10 seconds.
      QVERIFY(waitUntil([&] { return host.notice() == notice; }, 20000));
      QVERIFY(page);
      QVERIFY(!page->busy());
      QVERIFY(AuthStore::instance().isLoggedIn());
    }
    const auto posts = server.requests("POST", "/api/auth/delete-account");
    // An empty expected body means that no request may have gone out. Otherwise exactly one must,
    // with the password byte for byte as typed.
    QCOMPARE(posts.size(), sent.isEmpty() ? 0 : 1);
    if (!sent.isEmpty()) QCOMPARE(posts.first().body, sent);
  }

  void opensScreens_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("rowKey");
    QTest::addColumn<QString>("screen");  // object name of the screen pushed
    QTest::newRow("two-factor") << 1 << "sec_2fa" << "TotpPage";
    QTest::newRow("devices") << 1 << "sec_devices" << "DevicesPage";
    QTest::newRow("language") << 2 << "pref_language" << "LanguagePage";
    QTest::newRow("blocked users") << 1 << "blocked_users" << "BlockedUsersPage";
    QTest::newRow("price alerts") << 2 << "pref_price_alert" << "PriceAlertsPage";
    QTest::newRow("terms") << 2 << "login_terms" << "LegalPage";
  }
  void opensScreens() {
    QFETCH(int, tab);
    QFETCH(QString, rowKey);
    QFETCH(QString, screen);
    L10n::instance().setCode("en");
    // Registered before the tap, so a screen that loads its data on opening finds a well-formed
    // answer.
    server.on("POST", "/api/auth/2fa/setup", Answer::json(QJsonObject{{"secret", "S"}}));
    server.on("GET", "/api/auth/devices", Answer::json(QJsonArray{}));
    ScreenHost host;
    auto* page = open(host);
    page->tabBar()->setCurrentIndex(tab);
    tap(rowOf(page->tabContent(tab), zr::tr(rowKey)));
    QWidget* top = host.app->topScreen();
    // A tap that opened nothing would leave the profile itself on top, so that is ruled out before
    // the name is compared.
    QVERIFY(top && top != page);
    QCOMPARE(top->objectName(), screen);
  }

  // Shows the page in both of its places. Pushed on a screen host, the back button is visible and
  // removes the page; as the shell's own page, the button exists but stays hidden. The inner block
  // destroys the first host before the second app is created.
  void backButtonOnlyWhenPushed() {
    L10n::instance().setCode("zh-CN");
    {
      ScreenHost host;
      QPointer<ProfilePage> page = open(host);
      auto* back = page->findChild<QWidget*>("backButton");
      QVERIFY(back->isVisible());
      tap(back);
      QVERIFY(waitUntil([&] { return page.isNull(); }));
    }
    // Shown inside the shell's page area: no back button, and log-out pops nothing.
    ZeranoApp app([](const QString&) { return new ProfilePage; },
                  [] { return QStringLiteral("zh-CN|false"); });
    app.resize(1280, 800);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QPointer<QWidget> shell = app.shell();
    QVERIFY(!shell->findChild<QWidget*>("backButton")->isVisible());
    tap(shell->findChild<QWidget*>("logoutButton"));
    ZrDialog* dialog = waitDialog(shell, "logoutDialog");
    QVERIFY(dialog);
    buttonWithText(dialog, zr::tr("exit"))->click();
    QVERIFY(waitUntil([] { return !AuthStore::instance().isLoggedIn(); }));
    // Log-out closes a pushed page, so this leaves time for a mistaken pop before checking that
    // the shell is still the same widget.
    QTest::qWait(20);
    QVERIFY(shell);
    QCOMPARE(app.shell(), shell.data());
  }

  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("zh-CN") << "zh-CN";
    QTest::newRow("en") << "en";
  }
  void screenshots() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    // A full membership with both dates, so the pictures show the card at its richest. It has to
    // be set before the page opens and asks for it.
    aiAccess = R"({"enabled":true,"active":true,"source":"member","member_since":"2025-02-04T05:06:07Z","expires_at":"2025-05-04T05:06:07Z"})";
    ScreenHost host;
    auto* page = open(host);
    // Without a loaded answer the pictures would show the card's not-active state instead.
    QVERIFY(page->aiAccess().has_value());
    for (int tab = 0; tab < 3; ++tab) {
      page->tabBar()->setCurrentIndex(tab);
      host.screenshot(QString("profile_%1_tab%2").arg(lang).arg(tab));
    }
    // The dialogs, each on its own.
    const QList<std::tuple<int, QString, QString>> dialogs{
        {0, "nickname", "nicknameDialog"}, {2, "pref_price_color", "priceColorDialog"}};
    // Each dialog is rejected before the next one opens, so that no picture contains two.
    for (const auto& [tab, rowKey, name] : dialogs) {
      page->tabBar()->setCurrentIndex(tab);
      tap(rowOf(page->tabContent(tab), zr::tr(rowKey)));
      ZrDialog* dialog = waitDialog(page, name);
      QVERIFY(dialog);
      host.screenshot(QString("profile_%1_%2").arg(lang, name), dialog);
      dialog->reject();
    }
    page->tabBar()->setCurrentIndex(1);
    tap(page->tabContent(1)->findChild<QWidget*>("deleteButton"));
    ZrDialog* del = waitDialog(page, "deleteDialog");
    QVERIFY(del);
    host.screenshot(QString("profile_%1_deleteDialog").arg(lang), del);
    del->reject();
    page->tabBar()->setCurrentIndex(0);
    tap(page->tabContent(0)->findChild<QWidget*>("logoutButton"));
    ZrDialog* out = waitDialog(page, "logoutDialog");
    QVERIFY(out);
    host.screenshot(QString("profile_%1_logoutDialog").arg(lang), out);
    out->reject();
    // The profile as the page the shell shows (no back button).
    ZeranoApp inShell([](const QString&) { return new ProfilePage; },
                      [] { return L10n::instance().current() + QStringLiteral("|false"); });
    inShell.resize(1280, 800);
    inShell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inShell));
    // The cast is sound because the builder above creates nothing but ProfilePage. This page was
    // not opened through open(), so the wait for its membership answer is done here.
    QVERIFY(waitUntil([&] { return static_cast<ProfilePage*>(inShell.shell())->aiAccess().has_value(); }));
    QCoreApplication::processEvents();
    host.screenshot(QString("profile_%1_in_shell").arg(lang), &inShell);
  }
};

// Supplies the main function with a QApplication, which the widgets need, and runs the private
// slots in the order they are declared.
QTEST_MAIN(TestProfilePage)
#include "test_profile_page.moc"
