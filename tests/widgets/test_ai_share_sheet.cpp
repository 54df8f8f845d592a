// The AI share sheet against the fake back-end: the invite load, the share
// record (body with and without price and change), the preview's link before
// and after the record, the upload only with an id and a token, the outcomes
// of the share facility (closing, or saving to Downloads with a notice), the
// busy guard and the logged-out sheet.
#include "core/l10n.h"
#include "core/tr.h"
#include "engine/method_channel.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "pages/ai/ai_share_sheet.h"
#include "pages/ai/share_posters.h"
#include "platform/share_service.h"
#include "qr_decode.h"
#include "services/account/auth_store.h"
#include "services/ai/ai_hooks.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/ai_share_sheet_testing.h"
#include "ui/bottom_sheet.h"
#include "ui/save_png.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Given to the app through the environment and used by the fake answers too, so invite and share
// links can be compared as whole strings.
const QString kOrigin = QStringLiteral("https://invite.example.com");

// A missing price or change is left out of the answer altogether, not sent as null. price_at is
// always there, which lets recordBody check that it isn't passed on.
QVariantMap analysisAnswer(bool withPrice = true, bool withChange = true) {
  QJsonObject answer{
      {"ok", true},
      {"inst_id", "BTC-USDT-SWAP"},
      {"bar", "4H"},
      {"report", QJsonObject{{"trend", QJsonObject{{"direction", "bearish"}, {"confidence", 64}}},
                             {"signal", QJsonObject{{"action", "sell"}, {"summary", "Lower highs."}}}}},
      {"price_at", 1767571200000.0}};
  if (withPrice) answer["price"] = 91234.5;
  if (withChange) answer["change_pct"] = -2.5;
  return answer.toVariantMap();
}

// The QR code of a poster PNG, cropped at `box` (logical) and padded white.
QString qrOf(const QByteArray& png, const QRectF& box) {
  // The PNG has three pixels per logical unit, so the box is scaled before cropping.
  const QImage image =
      QImage::fromData(png, "PNG").copy(QRectF(box.topLeft() * 3, box.size() * 3).toRect());
  // 40 white pixels on each side give the decoder the light border that a QR code needs.
  QImage padded(image.size() + QSize(80, 80), QImage::Format_ARGB32);
  padded.fill(Qt::white);
  {
    // The block ends the painter before the image is decoded.
    QPainter p(&padded);
    p.drawImage(40, 40, image);
  }
  // A code that can't be read becomes a visible text, so a failed comparison shows what happened.
  return decodeQr(padded).value_or(QStringLiteral("<none>"));
}

QString screenshotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

class TestAiShareSheet : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  // Replaced in init; the old directory is deleted with its object, so no test sees files saved by
  // another.
  std::unique_ptr<QTemporaryDir> root;
  QString downloads;
  std::unique_ptr<QWidget> window;
  // Not reset between tests, so every record gets a new id and the latest one is always nextId -
  // 1.
  int nextId = 1;
  // File name and content of each poster offered to the share facility, in the order of the calls.
  QList<QPair<QString, QByteArray>> offered;
  QStringList copiedTexts;  // "shareText" calls: what went to the clipboard
  QString shareAnswer;  // "" answers with an error
  // While set, the handler keeps the result in heldShare instead of answering, which holds the
  // sheet in its busy state until the test answers.
  bool holdShare = false;
  std::optional<MethodResult> heldShare;
  SaveFolders saveFolders;  // where a poster that could not be shared goes

  // Returns null unless exactly one sheet was added, so a sheet already showing is never taken for
  // the new one. The save folders are handed over here, which means a test has to change
  // saveFolders before it calls this.
  _AiShareSheet* openSheet(const QVariantMap& answer) {
    const int before = BottomSheet::shownIn(window.get()).size();
    openAiShareSheet(window.get(), answer);
    const QList<BottomSheet*> sheets = BottomSheet::shownIn(window.get());
    if (sheets.size() != before + 1) return nullptr;
    auto* sheet = dynamic_cast<_AiShareSheet*>(sheets.last()->content());
    if (sheet) sheet->setSaveFolders(saveFolders);
    return sheet;
  }
  // A sheet that is on its way out counts as closed although its widget may still exist. The
  // pointer must be valid, so callers test their QPointer first.
  static bool isOpen(_AiShareSheet* sheet) {
    BottomSheet* s = BottomSheet::of(sheet);
    return s && !s->closing();
  }

 private slots:
  void initTestCase() {
    L10n::instance().setCode("en");
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // The address is known only after the server has started, and both variables must be set
    // before the first sheet asks for them.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    qputenv("ZR_INVITE_WEB_ORIGIN", kOrigin.toUtf8());
    registerSharePosters();
  }

  void init() {
    // The routes are set again for each test because some tests replace them with delayed or
    // failing ones.
    server.reset();
    server.on("POST", "/api/auth/logout", Answer::json(QJsonObject{}));
    // The login normally carries over. This also restores it when loggedOut stopped at a failed
    // check before its own login.
    if (!AuthStore::instance().token()) QVERIFY(logIn(server, "tok-s", 7));
    server.on("GET", "/api/invite/me", Answer::json(QJsonObject{{"invite_code", "ME42"}}));
    server.on("POST", "/api/share", [this](const RecordedRequest&) {
      const QString id = QStringLiteral("s%1").arg(nextId++);
      return Answer::json(QJsonObject{{"id", id}, {"page_url", kOrigin + "/share/" + id}});
    });
    // The trailing slash keeps the two routes apart: this one takes uploads such as
    // /api/share/s3/image, the one above takes the record itself.
    server.onPrefix("POST", "/api/share/", [](const RecordedRequest&) { return Answer::empty(204); });
    // Drops the login traffic, so that the tests count only what the sheet sends.
    server.clearRequests();
    root = std::make_unique<QTemporaryDir>();
    downloads = root->filePath("Downloads");
    QDir().mkpath(downloads);
    // Only the download location resolves, and to the temporary folder, so a failed share can't
    // write into the real folders of whoever runs the test.
    saveFolders = SaveFolders::of([this](QStandardPaths::StandardLocation where) {
      return where == QStandardPaths::DownloadLocation ? downloads : QString();
    });
    offered.clear();
    copiedTexts.clear();
    shareAnswer = ShareService::shared;
    holdShare = false;
    heldShare.reset();
    MethodChannel(ShareService::channelName)
        .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
          const QVariantMap args = call.arguments.toMap();
          if (call.method == "shareText") {
            // Noted apart from the posters, so copying the text doesn't change the number of
            // offers.
            copiedTexts << args.value("text").toString();
            return result.success(ShareService::copied);
          }
          // The file is read during the call, so later comparisons don't depend on it still being
          // on disk.
          QFile file(args.value("path").toString());
          QByteArray bytes;
          if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
          offered << qMakePair(args.value("name").toString(), bytes);
          // Checked after the poster is noted: a held call already counts as an offer.
          if (holdShare) {
            heldShare = result;
            return;
          }
          if (shareAnswer.isEmpty())
            result.error("write_failed", "disk full");
          else
            result.success(shareAnswer);
        });
    window = std::make_unique<QWidget>();
    window->resize(420, 860);
    window->show();
  }
  void cleanup() {
    // The handler captures this object, so it is taken off the channel before the window goes.
    MethodChannel(ShareService::channelName).setMethodCallHandler({});
    window.reset();
    // Runs the event loop briefly, so deletions still queued happen before the next test starts.
    QTest::qWait(20);
  }

  void recordBody_data() {
    QTest::addColumn<bool>("withPrice");
    QTest::addColumn<bool>("withChange");
    QTest::newRow("price and change") << true << true;
    QTest::newRow("price only") << true << false;
    QTest::newRow("neither") << false << false;
  }
  void recordBody() {
    QFETCH(bool, withPrice);
    QFETCH(bool, withChange);
    _AiShareSheet* sheet = openSheet(analysisAnswer(withPrice, withChange));
    QVERIFY(sheet);
    // The page address arrives with the answer to the record, so the request is certain to be in
    // the server's list by now.
    QVERIFY(waitUntil([&] { return sheet->pageUrl().has_value(); }));
    const auto posts = server.requests("POST", "/api/share");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].header("Authorization"), QByteArray("Bearer tok-s"));
    const QJsonObject body = posts[0].json().toObject();
    QStringList keys;
    // The body's keys in the order they were written.
    const QByteArray raw = posts[0].body;
    // The loop follows a fixed list, so this collects which keys are present. Their order in the
    // raw body is checked by the positions below.
    for (const char* k : {"inst_id", "bar", "title", "summary", "report", "price", "change_pct"})
      if (raw.contains(QByteArray("\"") + QByteArray(k) + "\":")) keys << QString::fromLatin1(k);
    QStringList expected{"inst_id", "bar", "title", "summary", "report"};
    if (withPrice) expected << "price";
    if (withChange) expected << "change_pct";
    QCOMPARE(keys, expected);
    // The raw text is searched because a parsed QJsonObject doesn't keep the written order. The
    // report holds a "summary" of its own, so the first one found must come before "report" to be
    // the outer one.
    QVERIFY(raw.indexOf("\"inst_id\"") < raw.indexOf("\"bar\"") &&
            raw.indexOf("\"summary\"") < raw.indexOf("\"report\""));
    // The title is the same Chinese text even with English as the language, while the summary
    // below starts with the translated direction.
    QCOMPARE(body["title"].toString(), QStringLiteral("BTC-USDT-SWAP 4H AI 技术分析"));
    QVERIFY(body["summary"].toString().startsWith(zr::tr("ai_dir_bearish")));
    QVERIFY(!body.contains("price_at"));
    if (withPrice) QCOMPARE(body["price"].toDouble(), 91234.5);
    // Once the record is answered, the poster's link is the page of that record and no longer the
    // invite link.
    QCOMPARE(sheet->cardData().link, kOrigin + "/share/" + *sheet->shareId());
  }

  void previewLinkBeforeAndAfterRecord() {
    // Replaces the quick route from init. The delay of 600 ms leaves a gap in which the invite has
    // loaded but the record has not, and the first half of the test runs in that gap.
    server.on("POST", "/api/share", [](const RecordedRequest&) {
      Answer a = Answer::json(QJsonObject{{"id", "late"}, {"page_url", kOrigin + "/share/late"}});
      a.delayMs = 600;
      return a;
    });
    _AiShareSheet* sheet = openSheet(analysisAnswer());
    QVERIFY(waitUntil([&] { return !sheet->loading(); }));
    // Proves that the gap is still open; without it the invite link below could not be expected.
    QVERIFY(!sheet->pageUrl());
    QCOMPARE(sheet->cardData().link, kOrigin + "/?invite=ME42");
    const QByteArray before = await(renderAiShareCard(sheet, sheet->cardData(), AiShareSize::square)).value();
    // Taken once and used for both pictures: a different link changes the code, not its place.
    const QRectF qr = AiShareCardView(sheet->cardData(), AiShareSize::square).qrBox();
    QCOMPARE(qrOf(before, qr), kOrigin + "/?invite=ME42");
    QVERIFY(waitUntil([&] { return sheet->pageUrl().has_value(); }));
    const QByteArray after = await(renderAiShareCard(sheet, sheet->cardData(), AiShareSize::square)).value();
    QCOMPARE(qrOf(after, qr), kOrigin + "/share/late");
    // Copy link copies what the poster carries.
    sheet->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), kOrigin + "/share/late");
    QCOMPARE(ZrToast::shownIn(window.get()).value(0)->text(), zr::tr("ai_share_copied"));
  }

  void shareOutcomesClose_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("shared") << ShareService::shared;
    QTest::newRow("dismissed") << ShareService::dismissed;
  }
  void shareOutcomesClose() {
    QFETCH(QString, answer);
    shareAnswer = answer;
    _AiShareSheet* sheet = openSheet(analysisAnswer());
    // The sheet may be deleted once it closes, and the pointer then turns null instead of
    // dangling.
    QPointer<_AiShareSheet> guard = sheet;
    QVERIFY(waitUntil([&] { return sheet->pageUrl().has_value(); }));
    // Taken before the press, because the sheet may be gone when the clipboard text is compared.
    const QString text = _shareText(sheet->cardData());
    sheet->shareButton()->click();
    // Checked without waiting: the press must set the busy state at once, or a second press could
    // slip in.
    QVERIFY(guard && sheet->busy());
    QVERIFY(!sheet->shareButton()->isEnabled() && !sheet->copyButton()->isEnabled());
    QVERIFY(sheet->chip(AiShareSize::square)->isEnabled());
    QVERIFY(waitUntil([&] { return !guard || !isOpen(guard); }));
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered[0].first, QStringLiteral("tidewell-ai-BTC-story.png"));
    // The counter has already moved on, so after s3 was given out nextId is 4 and the upload
    // belongs to s3.
    const auto uploads = server.requests("POST", "/api/share/s" + QString::number(nextId - 1) + "/image");
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads[0].header("Content-Type"), QByteArray("image/png"));
    // The same bytes go to the server and to the share facility.
    QCOMPARE(uploads[0].body, offered[0].second);
    QCOMPARE(QImage::fromData(offered[0].second).size(), QSize(1080, 1920));
    QVERIFY(QDir(downloads).isEmpty());
    // Beside a saved poster the share text (verdict, summary, link) is on the
    // clipboard; a dismissed save leaves the clipboard alone.
    QCOMPARE(copiedTexts, answer == ShareService::shared ? QStringList{text} : QStringList{});
    if (answer == ShareService::shared) {
      QVERIFY(text.contains(kOrigin + "/share/s"));
      QVERIFY(text.split('\n').size() >= 2);
    }
  }

  void failedUploadStillShares_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("recordFails");
    QTest::newRow("upload 500") << 500 << false;
    // Without a record there is no id to upload to, so the 204 is never asked for.
    QTest::newRow("record fails") << 204 << true;
  }
  void failedUploadStillShares() {
    QFETCH(int, status);
    QFETCH(bool, recordFails);
    server.onPrefix("POST", "/api/share/", [status](const RecordedRequest&) { return Answer::empty(status); });
    if (recordFails) server.on("POST", "/api/share", Answer::json(QJsonObject{{"detail", "x"}}, 500));
    _AiShareSheet* sheet = openSheet(analysisAnswer());
    QPointer<_AiShareSheet> guard = sheet;
    QVERIFY(waitUntil([&] { return server.requests("POST", "/api/share").size() == 1; }));
    // A failed record leaves nothing on the sheet to wait for, so its answer gets a short time to
    // arrive.
    QTest::qWait(50);
    if (recordFails) {
      QVERIFY(!sheet->shareId());
      QCOMPARE(sheet->cardData().link, kOrigin + "/?invite=ME42");
    }
    sheet->setSize(AiShareSize::square);
    sheet->shareButton()->click();
    QVERIFY(waitUntil([&] { return !guard || !isOpen(guard); }));
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered[0].first, QStringLiteral("tidewell-ai-BTC-square.png"));
    // Counted by the end of the path and not by an id, since one of the rows has none. Each
    // comparison adds 0 or 1.
    int uploads = 0;
    for (const auto& r : server.requests()) uploads += r.path.endsWith("/image");
    QCOMPARE(uploads, recordFails ? 0 : 1);
  }

  void failureSavesAndStaysOpen_data() {
    QTest::addColumn<bool>("folder");
    QTest::newRow("saved") << true;
    QTest::newRow("nothing saved") << false;
  }
  void failureSavesAndStaysOpen() {
    QFETCH(bool, folder);
    // An empty answer makes the handler report an error, which is the way into saving.
    shareAnswer.clear();
    // No location resolves, so there is nowhere to save. It has to be set before openSheet passes
    // it on.
    if (!folder) saveFolders = SaveFolders::of([](QStandardPaths::StandardLocation) { return QString(); });
    _AiShareSheet* sheet = openSheet(analysisAnswer());
    QVERIFY(waitUntil([&] { return !sheet->loading(); }));
    sheet->setSize(AiShareSize::square);
    sheet->shareButton()->click();
    QVERIFY(waitUntil([&] { return !sheet->busy(); }, 8000));
    QVERIFY(isOpen(sheet));
    QVERIFY(sheet->shareButton()->isEnabled());
    const QList<ZrToast*> notices = ZrToast::shownIn(window.get());
    // Exactly one: a save after a failed share must not show both the failure and the saved
    // notice.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0]->durationMs(), 4000);
    if (folder) {
      const QString path = QDir(downloads).filePath("tidewell-ai-BTC-square.png");
      // A missing or broken file gives an image without a size, so this checks existence and
      // content together.
      QCOMPARE(QImage(path).size(), QSize(1080, 1080));
      QCOMPARE(notices[0]->text(), zr::tr("ai_share_saved_hint").replace("{path}", path));
    } else {
      QCOMPARE(notices[0]->text(), zr::tr("ai_share_failed"));
    }
  }

  void oddCoinSavesInsideFolder() {
    shareAnswer.clear();
    QVariantMap answer = analysisAnswer();
    answer["inst_id"] = "../x";
    _AiShareSheet* sheet = openSheet(answer);
    QVERIFY(waitUntil([&] { return !sheet->loading(); }));
    sheet->shareButton()->click();
    QVERIFY(waitUntil([&] { return !sheet->busy(); }, 8000));
    QCOMPARE(QDir(downloads).entryList(QDir::Files), QStringList{"tidewell-ai-x-story.png"});
    // The folder above Downloads is where a name starting with "../" would have ended up.
    QCOMPARE(QDir(root->path()).entryList(QDir::Files), QStringList{});
  }

  void twoQuickPressesShareOnce() {
    holdShare = true;
    _AiShareSheet* sheet = openSheet(analysisAnswer());
    QPointer<_AiShareSheet> guard = sheet;
    QVERIFY(waitUntil([&] { return sheet->shareId().has_value(); }));
    // Called directly, because the button is disabled after the first press and would hide whether
    // share itself refuses a second run.
    _AiShareSheet::Testing::share(*sheet);
    _AiShareSheet::Testing::share(*sheet);
    QVERIFY(waitUntil([&] { return heldShare.has_value(); }));
    // Time for a wrongly started second run to show up in the counts below.
    QTest::qWait(200);
    QCOMPARE(sheet->renderCount, 1);
    QCOMPARE(offered.size(), 1);
    int uploads = 0;
    for (const auto& r : server.requests()) uploads += r.path.endsWith("/image");
    QCOMPARE(uploads, 1);
    // Answering the held call ends the busy state and lets the sheet close before the test is
    // over.
    heldShare->success(ShareService::shared);
    QVERIFY(waitUntil([&] { return !guard || !isOpen(guard); }));
  }

  void loggedOut() {
    logOut(server);
    server.on("GET", "/api/invite/me", Answer::json(QJsonObject{{"detail", "login"}}, 401));
    _AiShareSheet* sheet = openSheet(analysisAnswer());
    QVERIFY(waitUntil([&] { return !sheet->loading(); }));
    QCOMPARE(sheet->errorText().value_or(""), zr::tr("ai_share_load_failed"));
    // A request that must not happen can't be waited for, so a wrongly sent record gets a moment
    // to reach the server.
    QTest::qWait(50);
    QVERIFY(server.requests("POST", "/api/share").isEmpty());
    // With no invite code the link keeps its form and the parameter stays empty.
    QVERIFY(_shareText(sheet->cardData()).endsWith(kOrigin + "/?invite="));
    // Sharing still works.
    QPointer<_AiShareSheet> guard = sheet;
    sheet->shareButton()->click();
    QVERIFY(waitUntil([&] { return !guard || !isOpen(guard); }));
    QCOMPARE(offered.size(), 1);
    // Later tests expect a login with this token.
    QVERIFY(logIn(server, "tok-s", 7));
  }

  void screenshot() {
    _AiShareSheet* sheet = openSheet(analysisAnswer());
    QVERIFY(waitUntil([&] { return sheet->pageUrl().has_value(); }));
    // Lets the sheet settle before it is pictured; only the size check below can fail here, the
    // pictures are for looking at.
    QTest::qWait(300);
    window->grab().save(screenshotDir() + "/ai_share_sheet_story.png");
    sheet->chip(AiShareSize::square)->click();
    QCOMPARE(sheet->size(), AiShareSize::square);
    QTest::qWait(50);
    window->grab().save(screenshotDir() + "/ai_share_sheet_square.png");
  }
};

QTEST_MAIN(TestAiShareSheet)
#include "test_ai_share_sheet.moc"
