// The market chart poster: its PNG size and colours (following the colour
// convention), the share through the share facility with its file name, the
// fallback save when sharing fails, and the silent "nothing to share".
#include "core/color_pref.h"
#include "core/tr.h"
#include "engine/method_channel.h"
#include "pages/ai/chart_share.h"
#include "pages/ai/share_files.h"
#include "pages/ai/share_posters.h"
#include "platform/share_service.h"
#include "services/ai/ai_hooks.h"
#include "ui/market_chart_poster.h"
#include "ui/save_png.h"
#include "ui/toast.h"
#include "pixels.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Renders chart posters from generated candles and checks the PNG's pixels, then follows a share
// request to its end: handed to the share channel, saved to a folder, reported as failed, or
// dropped silently. init() gives each data row a new temporary folder, a visible parent widget and
// a fake handler on the share channel. That handler records every offered file in `offered` and
// replies with `shareAnswer`, so a test sets `shareAnswer` before calling ShareCard::share().
// Requests come from request() when only rendering matters, and from shareRequest() when a failed
// share needs the temporary save folder.
QList<Candle> risingCandles(int n) {
  QList<Candle> out;
  const double start = 1.7e12;
  for (int i = 0; i < n; ++i) {
    // The series climbs 40 a step, but every third candle falls: i=0 opens at 60060 and closes at
    // 60000, while i=1 opens at 60040 and closes at 60100. The chart therefore holds candles of
    // both directions.
    const double o = 60000 + i * 40 + (i % 3 == 0 ? 60 : 0);
    const double c = 60000 + i * 40 + (i % 3 == 0 ? 0 : 60);
    // Timestamps are 3,600,000 ms apart, one hour, to match the "1H" bar in request(). High and
    // low lie 30 beyond the body, so i=0 spans 59970 to 60090.
    out << Candle{{"ts", start + i * 3600000.0}, {"o", o}, {"h", std::max(o, c) + 30},
                  {"l", std::min(o, c) - 30}, {"c", c}, {"v", 100.0 + i}};
  }
  return out;
}

ShareCardRequest request(double change, QColor up = QColor::fromRgba(ColorPref::kGreen),
                         QColor down = QColor::fromRgba(ColorPref::kRed)) {
  ShareCardRequest r;
  r.symbol = QStringLiteral("BTC");
  r.bar = QStringLiteral("1H");
  r.candles = risingCandles(200);
  r.lastPrice = 67890.5;
  r.changePercent = change;
  r.upColor = up;
  r.downColor = down;
  return r;
}

// Pixels of the price row (the band above the chart) near `colour`.
int pixelsNear(const QImage& image, const QRect& band, const QColor& colour) {
  // QRect::bottom() and right() are the last row and column inside the rectangle, hence the <= in
  // both loops.
  int n = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x)
      if (near(image.pixelColor(x, y), colour, 6)) ++n;
  return n;
}

QString screenshotDir() {
  // Built from the test binary's folder, so the result does not depend on the working directory.
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

class TestChartPoster : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> root;
  // Lies one level below root, so a file that escapes it still lands in the temporary folder,
  // where failureSavesInstead() looks for it.
  QString downloads;
  std::unique_ptr<QWidget> screen;
  // What the share channel saw: the suggested name and the file's bytes.
  QList<QPair<QString, QByteArray>> offered;
  QString shareAnswer;  // "shared", "dismissed", or "" for an error
  SaveFolders saveFolders;  // where a poster that could not be shared goes

  // A request to share whose poster, when sharing fails, goes to saveFolders.
  ShareCardRequest shareRequest(double change) const {
    ShareCardRequest r = request(change);
    r.saveFolders = saveFolders;
    return r;
  }

 private slots:
  void initTestCase() { registerSharePosters(); }

  void init() {
    root = std::make_unique<QTemporaryDir>();
    downloads = root->filePath(QStringLiteral("Downloads"));
    QDir().mkpath(downloads);
    // Only the download location resolves; any other gets an empty path. The lambda reads
    // `downloads` through this fixture when it is called.
    saveFolders = SaveFolders::of([this](QStandardPaths::StandardLocation where) -> QString {
      return where == QStandardPaths::DownloadLocation ? downloads : QString();
    });
    offered.clear();
    shareAnswer = ShareService::shared;
    // The handler is registered under the channel's name and outlives this temporary
    // MethodChannel, so cleanup() has to remove it.
    MethodChannel(ShareService::channelName)
        .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
          const QVariantMap args = call.arguments.toMap();
          // The bytes are read during the call, so later checks do not depend on the file still
          // existing. If it cannot be opened they stay empty, and the width check in
          // sharesAsFile() fails.
          QFile file(args.value(QStringLiteral("path")).toString());
          QByteArray bytes;
          if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
          offered << qMakePair(args.value(QStringLiteral("name")).toString(), bytes);
          if (shareAnswer.isEmpty())
            result.error(QStringLiteral("write_failed"), QStringLiteral("disk full"));
          else
            result.success(shareAnswer);
        });
    screen = std::make_unique<QWidget>();
    screen->resize(400, 700);
    screen->show();
  }
  void cleanup() {
    MethodChannel(ShareService::channelName).setMethodCallHandler({});
    screen.reset();
    root.reset();
  }

  void pngSizeAndColours_data() {
    QTest::addColumn<double>("change");
    QTest::addColumn<bool>("redUp");
    QTest::addColumn<QRgb>("expected");
    // The opposite direction's colour, which must not appear in the price row at all.
    QTest::addColumn<QRgb>("absent");
    QTest::newRow("rise, green up") << 2.5 << false << ColorPref::kGreen << ColorPref::kRed;
    QTest::newRow("zero counts as up") << 0.0 << false << ColorPref::kGreen << ColorPref::kRed;
    QTest::newRow("fall, green up") << -1.25 << false << ColorPref::kRed << ColorPref::kGreen;
    QTest::newRow("rise, red up") << 2.5 << true << ColorPref::kRed << ColorPref::kGreen;
    // With red for rises, down is green, so -1.25 expects green and forbids red.
    QTest::newRow("fall, red up") << -1.25 << true << ColorPref::kGreen << ColorPref::kRed;
  }
  void pngSizeAndColours() {
    QFETCH(double, change);
    QFETCH(bool, redUp);
    QFETCH(QRgb, expected);
    QFETCH(QRgb, absent);
    const QColor up = QColor::fromRgba(redUp ? ColorPref::kRed : ColorPref::kGreen);
    const QColor down = QColor::fromRgba(redUp ? ColorPref::kGreen : ColorPref::kRed);
    const ShareCardRequest r = request(change, up, down);
    // A card built from the same values supplies the layout in logical units; the PNG has three
    // pixels to each unit.
    const _ShareCardView view(r.symbol, r.lastPrice, r.changePercent, r.candles, r.bar, up, down);
    const std::optional<QByteArray> png = await(renderChartPoster(screen.get(), r));
    QVERIFY(png);
    const QImage image = QImage::fromData(*png, "PNG");
    QCOMPARE(image.width(), 1080);
    QCOMPARE(image.height(), view.height() * 3);
    QVERIFY(view.height() > 200 + 18 + 14);
    // The ground and the card's fill.
    QVERIFY(near(image.pixelColor(image.width() / 2, 20), QColor::fromRgba(_ShareCardView::kFill)));
    // The price row between the header and the chart is drawn in the
    // direction's colour and never in the other one.
    const int chartTop = int(view.chartRect().top() * 3);
    // Covers 90 rows and stops 30 pixels above the chart: with chartTop at 600 it spans rows 480
    // to 569. The gap matters because the candles use both colours and would spoil the zero count
    // below.
    const QRect band(0, chartTop - 60 * 3 / 2 - 30, image.width(), 60 * 3 / 2);
    QVERIFY2(pixelsNear(image, band, QColor::fromRgba(expected)) > 200, "price in its colour");
    QCOMPARE(pixelsNear(image, band, QColor::fromRgba(absent)), 0);
    // Zero takes the plus sign, and a fall brings its own minus: 2.5 gives "+2.50%", 0 gives
    // "+0.00%" and -1.25 gives "-1.25%".
    QCOMPARE(view.changeText(), change >= 0 ? QStringLiteral("+%1%").arg(change, 0, 'f', 2)
                                            : QStringLiteral("%1%").arg(change, 0, 'f', 2));
    // The QByteArray makes this compare the tag's text; two plain char pointers would compare
    // addresses.
    if (QTest::currentDataTag() == QByteArray("rise, green up"))
      image.save(screenshotDir() + QStringLiteral("/chart_poster.png"));
  }

  void sharesAsFile_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("shared") << ShareService::shared;
    // Closing the share dialog is not a failure, so it must lead to neither a saved file nor a
    // notice.
    QTest::newRow("dismissed") << ShareService::dismissed;
  }
  void sharesAsFile() {
    QFETCH(QString, answer);
    shareAnswer = answer;
    await(ShareCard::share(screen.get(), shareRequest(1.0)));
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered[0].first, QStringLiteral("BTC-kline.png"));
    const QImage offeredImage = QImage::fromData(offered[0].second, "PNG");
    QCOMPARE(offeredImage.width(), 1080);
    QVERIFY(QDir(downloads).isEmpty());
    QVERIFY(ZrToast::shownIn(screen.get()).isEmpty());
  }

  void failureSavesInstead_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "BTC" << "BTC-kline.png";
    QTest::newRow("digits") << "1000PEPE" << "1000PEPE-kline.png";
    // Used unchanged, this symbol would put the file in root, beside Downloads; the expected name
    // has lost the "../".
    QTest::newRow("climbing out") << "../x" << "x-kline.png";
  }
  void failureSavesInstead() {
    QFETCH(QString, symbol);
    QFETCH(QString, file);
    shareAnswer.clear();
    ShareCardRequest r = shareRequest(1.0);
    r.symbol = symbol;
    await(ShareCard::share(screen.get(), r));
    // Comparing the whole listing also catches a second or leftover file.
    QCOMPARE(QDir(downloads).entryList(QDir::Files), QStringList{file});
    QVERIFY(!QDir(root->path()).exists(QStringLiteral("x-kline.png")));
    const QString path = QDir(downloads).filePath(file);
    QCOMPARE(QImage(path).width(), 1080);
    const QList<ZrToast*> notices = ZrToast::shownIn(screen.get());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0]->text(), zr::tr("ai_share_saved_hint").replace("{path}", path));
    QCOMPARE(notices[0]->durationMs(), 4000);
    QCOMPARE(notices[0]->background(), QColor::fromRgba(0xFF32353C));
  }

  void failureWithoutFolderSaysSo() {
    shareAnswer.clear();
    // No location resolves, so the fallback save has nowhere to write and the failure has to be
    // reported.
    saveFolders = SaveFolders::of([](QStandardPaths::StandardLocation) { return QString(); });
    await(ShareCard::share(screen.get(), shareRequest(1.0)));
    const QList<ZrToast*> notices = ZrToast::shownIn(screen.get());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0]->text(), zr::tr("ai_share_failed"));
  }

  void nothingToShare_data() {
    QTest::addColumn<bool>("noCandles");
    QTest::addColumn<double>("price");
    // The price is valid here and the other rows keep their candles, so each row has a single
    // reason to stop.
    QTest::newRow("no candles") << true << 100.0;
    QTest::newRow("price zero") << false << 0.0;
    QTest::newRow("price negative") << false << -1.0;
  }
  void nothingToShare() {
    QFETCH(bool, noCandles);
    QFETCH(double, price);
    shareAnswer.clear();  // a share attempt would fail and save
    ShareCardRequest r = shareRequest(1.0);
    if (noCandles) r.candles.clear();
    r.lastPrice = price;
    await(ShareCard::share(screen.get(), r));
    QVERIFY(offered.isEmpty());
    QVERIFY(QDir(downloads).isEmpty());
    QVERIFY(ZrToast::shownIn(screen.get()).isEmpty());
  }

  void overlappingRendersStayApart() {
    // Both renders are started before either is awaited, so they can overlap.
    auto a = renderChartPoster(screen.get(), request(3.0));
    ShareCardRequest shortOne = request(-3.0);
    shortOne.candles = risingCandles(20);
    auto b = renderChartPoster(screen.get(), shortOne);
    const std::optional<QByteArray> pa = await(std::move(a));
    const std::optional<QByteArray> pb = await(std::move(b));
    QVERIFY(pa && pb);
    QVERIFY(*pa != *pb);
    const QImage ia = QImage::fromData(*pa), ib = QImage::fromData(*pb);
    // 200 candles and 20 candles give the same image size, so the candle count does not affect the
    // poster's dimensions.
    QCOMPARE(ia.size(), ib.size());
  }
};

QTEST_MAIN(TestChartPoster)
#include "test_chart_poster.moc"
