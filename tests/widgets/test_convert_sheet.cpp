// The conversion sheet against the fake custodial account: refused amounts
// without a request, the quote box, the back-end's refusals under the field,
// a late quote for an edited amount dropped, one idempotency key per opening
// (kept across retries), closing with true only after a conversion;
// screenshots in English and simplified Chinese.
#include "account_harness.h"
#include "fake_finance.h"
#include "frame/routes.h"
#include "pages/finance/convert_sheet.h"
#include "ui/bottom_sheet.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The sheet's text for a refused amount. The same string is expected in both language runs.
const QString kInvalid = QStringLiteral("请输入有效金额");

// What a test holds of an opened sheet. The result is empty while the sheet is open, then true
// after a conversion or false after a plain close. It is shared with the coroutine that waits for
// the sheet, which may outlive the call to open(). The sheet pointer does not own.
struct Opened {
  std::shared_ptr<std::optional<bool>> result = std::make_shared<std::optional<bool>>();
  ConvertSheet* sheet = nullptr;
};

// Shows the sheet and stores its answer once it closes. The shared pointer is taken by value so
// the coroutine frame keeps the target alive; a reference could dangle, because the caller returns
// while this is still suspended.
QCoro::Task<void> openInto(QWidget* context, double income, std::shared_ptr<std::optional<bool>> out) {
  auto shown = showConvertSheet(context, income);
  const bool converted = co_await std::move(shown);
  *out = converted;
}

}  // namespace

class TestConvertSheet : public QObject {
  Q_OBJECT

  AccountHarness h;
  // Answers the finance routes of h.server. It is made anew for each test, so balances, delays and
  // failures set by one test do not reach the next.
  std::unique_ptr<FakeFinanceAccount> fin;

  // Starts the coroutine without waiting for its end and returns as soon as the sheet exists.
  // Sheets that are closing are passed over, since a test that opens a second one may still find
  // the first in the widget tree.
  Opened open(double income = 86.42) {
    Opened o;
    (void)openInto(h.app.get(), income, o.result);
    waitUntil([&] {
      for (auto* s : h.app->findChildren<ConvertSheet*>())
        if (!BottomSheet::of(s)->closing()) o.sheet = s;
      return o.sheet != nullptr;
    });
    return o;
  }

  // Runs the sheet's button and waits for its request (or refusal).
  void press(ConvertSheet* sheet) {
    // The spy is connected before the click, because a refused amount may settle within the click
    // itself.
    QSignalSpy settled(sheet, &ConvertSheet::settled);
    sheet->actionButton()->click();
    waitUntil([&] { return settled.count() == 1; });
  }

  // The values in the order the box holds them: amount, fee, amount received.
  QStringList quoteValues(ConvertSheet* sheet) const {
    QStringList out;
    for (auto* l : sheet->findChild<QWidget*>("convertQuoteBox")->findChildren<QLabel*>("quoteValue"))
      out << l->text();
    return out;
  }

  // Requests of the conversion (the session's other traffic aside).
  int requests() const {
    int n = 0;
    // The prefix covers both the quote and the conversion itself, so 0 means that neither was
    // sent.
    for (const RecordedRequest& r : h.server.requests())
      if (r.path.startsWith("/api/account/convert")) ++n;
    return n;
  }

 private slots:
  // Data on initTestCase is global: each test below runs once per language, and init() reads the
  // language with QFETCH_GLOBAL.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() { QVERIFY(h.start()); }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-a", 17));
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    // Drops what logging in sent, so the tests count requests of their own.
    h.server.clearRequests();
  }
  void cleanup() {
    // The order is fixed: the screens end first, then the server forgets its routes, and the
    // account behind those routes goes last.
    h.finish();
    // Requests still on their way must not reach the fake account's routes
    // once it is gone.
    h.server.reset();
    fin.reset();
  }

  void refusedWithoutRequest_data() {
    QTest::addColumn<QString>("amount");
    QTest::newRow("empty") << "";
    QTest::newRow("abc") << "abc";
    QTest::newRow("0") << "0";
    // Notations a general number parser may accept, such as 1e3 for 1000, are refused too. The -60
    // would be above the minimum of 50 without its sign.
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("comma") << "12,5";
    QTest::newRow("negative") << "-60";
  }
  void refusedWithoutRequest() {
    QFETCH(QString, amount);
    Opened o = open();
    o.sheet->amountField()->setText(amount);
    press(o.sheet);
    QCOMPARE(o.sheet->error(), std::optional<QString>(kInvalid));
    QCOMPARE(o.sheet->findChild<QLabel*>("convertError")->text(), kInvalid);
    QVERIFY(o.sheet->findChild<QLabel*>("convertError")->isVisible());
    QCOMPARE(requests(), 0);
    // Any change of the field, the cursor too, takes the error away.
    o.sheet->amountField()->setCursorPosition(0);
    o.sheet->amountField()->end(false);
    if (!amount.isEmpty()) QVERIFY(!o.sheet->error());
  }

  // The whole path with numbers: 3% of 60 is a fee of 1.8, which leaves 58.2 to arrive, and the
  // income balance falls from 86.42 to 26.42.
  void quoteThenConvert() {
    Opened o = open(86.42);
    QCOMPARE(o.sheet->findChild<QLabel*>("convertBalance")->text(), QStringLiteral("收益余额 86.42 USDT"));
    QCOMPARE(o.sheet->actionButton()->text(), QStringLiteral("获取报价"));
    // The blanks around the amount must not reach the request: the path checked below has
    // amount=60.
    QTest::keyClicks(o.sheet->amountField(), " 60 ");
    press(o.sheet);
    QCOMPARE(QString::fromUtf8(h.server.requests("GET", "/api/account/convert/quote").last().path),
             QStringLiteral("/api/account/convert/quote?amount=60"));
    QVERIFY(o.sheet->quote());
    QCOMPARE(quoteValues(o.sheet), (QStringList{"60", "1.8", "58.2"}));
    QVERIFY(o.sheet->findChild<QWidget*>("convertQuoteBox")->findChildren<QLabel*>().at(2)->text() ==
            QStringLiteral("服务费 (3%)"));
    QCOMPARE(o.sheet->actionButton()->text(), QStringLiteral("确认转化"));
    QTest::qWait(BottomSheet::kAnimationMs + 50);  // fully up
    QVERIFY(h.screenshot("convert_sheet"));

    // Read before confirming, since a successful conversion closes the sheet.
    const QString key = o.sheet->idempotencyKey();
    QCOMPARE(QUuid::fromString(key).version(), QUuid::Random);
    // Turning the key into a UUID and back gives the same text, so it is in lower case, with
    // hyphens and without braces.
    QCOMPARE(QUuid::fromString(key).toString(QUuid::WithoutBraces), key);
    // Clicked directly instead of through press(): success closes the sheet, so the wait is for
    // the result of the opening.
    o.sheet->actionButton()->click();
    QVERIFY(waitUntil([&] { return o.result->has_value(); }));
    QCOMPARE(**o.result, true);
    const auto sent = h.server.requests("POST", "/api/account/convert");
    QCOMPARE(sent.size(), 1);
    // Compared byte for byte: the amount goes out as a string, not as a JSON number.
    QCOMPARE(sent[0].body, QByteArray(R"({"amount":"60","idempotency_key":")") + key.toUtf8() + "\"}");
    QCOMPARE(h.notice(), QStringLiteral("转化成功: 服务费 1.8, 到账本金 58.2"));
    QCOMPARE(ZrToast::shownIn(h.app.get())[0]->durationMs(), 2000);
    QCOMPARE(fin->account.value("income_balance").toDouble(), 26.42);
  }

  // A cursor move after a quote takes it back.
  void fieldChangeDropsTheQuote_data() {
    QTest::addColumn<bool>("typeCharacter");
    QTest::newRow("character") << true;
    QTest::newRow("cursor only") << false;
  }
  void fieldChangeDropsTheQuote() {
    QFETCH(bool, typeCharacter);
    Opened o = open();
    QTest::keyClicks(o.sheet->amountField(), "55");
    press(o.sheet);
    QVERIFY(o.sheet->quote());
    if (typeCharacter)
      QTest::keyClicks(o.sheet->amountField(), "0");
    else
      QTest::keyClick(o.sheet->amountField(), Qt::Key_Left);
    QVERIFY(!o.sheet->quote());
    QVERIFY(!o.sheet->findChild<QWidget*>("convertQuoteBox")->isVisible());
    QCOMPARE(o.sheet->actionButton()->text(), QStringLiteral("获取报价"));
  }

  void refusalShownUnderTheField() {
    Opened o = open();
    // 20 is a well-formed amount, so it goes to the back-end, which refuses it for being under 50.
    // The sheet must then be ready for another try.
    QTest::keyClicks(o.sheet->amountField(), "20");
    press(o.sheet);
    QCOMPARE(o.sheet->error(), std::optional<QString>(QStringLiteral("最低转化金额为 50 USDT")));
    QVERIFY(!o.sheet->quote());
    QVERIFY(!o.sheet->busy());
    QVERIFY(o.sheet->actionButton()->isEnabled());
  }

  // A quote for an amount edited since the request is dropped.
  void lateQuoteForAnEditedAmount() {
    Opened o = open();
    // The delay is tied to this one amount, and it leaves time to type before the answer arrives.
    fin->delayMs.insert("/api/account/convert/quote?amount=60", 300);
    QTest::keyClicks(o.sheet->amountField(), "60");
    // press() would wait for the answer, while this test has to edit the field between the click
    // and the answer.
    QSignalSpy settled(o.sheet, &ConvertSheet::settled);
    o.sheet->actionButton()->click();
    QVERIFY(o.sheet->busy() && !o.sheet->actionButton()->isEnabled());
    QTest::keyClicks(o.sheet->amountField(), "5");  // the field stays editable
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    // The answer was for 60 but the field now holds 605, so the load settles without a quote.
    QVERIFY(!o.sheet->quote());
    QVERIFY(!o.sheet->busy());
    QCOMPARE(o.sheet->actionButton()->text(), QStringLiteral("获取报价"));
    QCOMPARE(h.server.requests("POST", "/api/account/convert").size(), 0);
  }

  // A retry from the same sheet sends the same key; a new opening a new one.
  void idempotencyKeyPerOpening() {
    // The later amount of 600 needs more than the usual balance.
    fin->account.insert("income_balance", 1000);
    Opened o = open();
    const QString key = o.sheet->idempotencyKey();
    QTest::keyClicks(o.sheet->amountField(), "60");
    // The first press fetches the quote. The second one confirms it and meets the failure set in
    // between.
    press(o.sheet);
    fin->failing.insert("/api/account/convert");
    press(o.sheet);
    QCOMPARE(o.sheet->error(), std::optional<QString>(QStringLiteral("Service busy: /api/account/convert")));
    // A failed conversion takes the quote away but keeps the typed amount, so the next press asks
    // for a new quote.
    QVERIFY(!o.sheet->quote());
    QCOMPARE(o.sheet->amountField()->text(), QStringLiteral("60"));
    fin->failing.clear();
    QTest::keyClicks(o.sheet->amountField(), "0");  // another amount, a new quote
    press(o.sheet);
    QVERIFY(o.sheet->quote());
    o.sheet->actionButton()->click();
    QVERIFY(waitUntil([&] { return o.result->has_value(); }));
    auto sent = h.server.requests("POST", "/api/account/convert");
    // The failed attempt counts as well: both requests carry the key of this opening, though the
    // amount went from 60 to 600.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].json().toObject().value("idempotency_key").toString(), key);
    QCOMPARE(sent[1].json().toObject().value("idempotency_key").toString(), key);
    QCOMPARE(sent[1].json().toObject().value("amount").toString(), QStringLiteral("600"));

    QTest::qWait(BottomSheet::kAnimationMs + 50);
    Opened again = open();
    QVERIFY(again.sheet->idempotencyKey() != key);
  }

  void networkFailureText() {
    Opened o = open();
    Answer dropped;
    dropped.drop = true;
    h.server.on("GET", "/api/account/convert/quote", dropped);
    QTest::keyClicks(o.sheet->amountField(), "60");
    press(o.sheet);
    // With no answer from the back-end there is no message to pass on, so the sheet shows its own
    // general text.
    QCOMPARE(o.sheet->error(), std::optional<QString>(QStringLiteral("网络错误, 请稍后重试")));
  }

  void closingGivesFalse() {
    Opened o = open(0);
    QCOMPARE(o.sheet->findChild<QLabel*>("convertBalance")->text(), QStringLiteral("收益余额 0.00 USDT"));
    o.sheet->findChild<QAbstractButton*>("convertClose")->click();
    QVERIFY(waitUntil([&] { return o.result->has_value(); }));
    // Closing gives a definite false, which differs from the empty result of a sheet that is still
    // open.
    QCOMPARE(**o.result, false);
    QCOMPARE(requests(), 0);
  }

  // Built by name and pushed as a screen, the sheet closes by popping.
  void builtByName() {
    auto result = h.open(Routes::build("ConvertSheet", 12.5));
    auto* sheet = h.top<ConvertSheet>();
    QVERIFY(sheet);
    QCOMPARE(sheet->incomeBalance(), 12.5);
    sheet->findChild<QAbstractButton*>("convertClose")->click();
    QVERIFY(waitUntil([&] { return result->done; }));
    // Popped as a screen, it hands back no value at all, unlike the false a bottom sheet gives on
    // closing.
    QVERIFY(!result->value.isValid());
  }
};

QTEST_MAIN(TestConvertSheet)
#include "test_convert_sheet.moc"
