// Avatars and coin icons against a real local server: the addresses they
// ask for, the image once it arrives, and the letter tile while it loads,
// when it fails and when there is nothing to load.
#include "testing/coin_icon_testing.h"
#include "ui/coin_icon.h"
#include "ui/net_image.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"
#include "fake_backend.h"
#include "pixels.h"
#include "test_util.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace zr;
using namespace zr::test;

namespace {

const QColor kBg = argb(ZrColors::background);

// A macro rather than a function, because QVERIFY2 returns from the function it stands in and
// reports that line. The arguments can be evaluated more than once, so they must have no side
// effects.
#define QVERIFY_COLOR(actual, expected)                                                      \
  QVERIFY2(near((actual), (expected)),                                                       \
           qPrintable(QStringLiteral("%1 vs expected %2").arg(describe(actual), describe(expected))))

// Builds a one-colour PNG in memory, so a test can serve a picture whose every pixel it knows in
// advance.
QByteArray pngOf(const QColor& color, QSize size = {8, 8}) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

// Counts the pixels within the tolerance of a colour. Glyph edges are blended with the tile behind
// them, so the letter tests ask for more than a few matches instead of an exact shape.
int countNear(const QImage& img, const QColor& c, int tolerance = 40) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (colorDistance(img.pixelColor(x, y), c) <= tolerance) ++n;
  return n;
}

}  // namespace

// One server runs for the whole class, and each test registers the answers it needs before
// creating a view. Loads finish through the event loop, so tests wait for a state or a callback
// before checking pixels or request counts.
class TestComponentsNet : public QObject {
  Q_OBJECT

  FakeBackend server;
  QString base;  // the back-end base URL: the server with a path, to show plain appending

 private slots:
  // The server has to be running before its base URL is read, and the variable has to be set
  // before any view builds an address.
  void initTestCase() {
    QVERIFY(server.start());
    base = server.baseUrl() + QStringLiteral("/base");
    qputenv("ZR_BACKEND_URL", base.toUtf8());
    ZrFonts::ensureRegistered();
  }
  // Runs before each data row too. Rows of one test often serve different bodies at the same
  // address, such as /base/p.png, and a picture left in the cache would hide the new answer.
  void init() {
    server.reset();
    NetImage::clearCache();
  }

  void avatarAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("full");  // "<base>" stands for the base URL
    QTest::newRow("absent") << "" << "";
    QTest::newRow("https unchanged") << "https://cdn.example.com/a.png" << "https://cdn.example.com/a.png";
    QTest::newRow("http unchanged") << "http://cdn.example.com/a.png" << "http://cdn.example.com/a.png";
    QTest::newRow("server path appended") << "/uploads/avatars/7.png" << "<base>/uploads/avatars/7.png";
    // Nothing is inserted between the two parts: a base ending in /base gives
    // ".../baseuploads/7.png". The host is already closed off by the base's path, so the plain
    // join cannot change it.
    QTest::newRow("no slash: appended as is") << "uploads/7.png" << "<base>uploads/7.png";
    QTest::newRow("dots are not resolved") << "/../x.png" << "<base>/../x.png";
  }
  void avatarAddress() {
    QFETCH(QString, address);
    QFETCH(QString, full);
    // The rows use a placeholder because the base is put together at run time; it is filled in
    // only here.
    QCOMPARE(ZrAvatar::fullUrlOf(address), full.replace(QStringLiteral("<base>"), base));
  }

  // On a base without a path, an address that would name another host when
  // joined as text stays a path on the back-end's host.
  void avatarAddressKeepsTheHost_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("full");  // "<root>" stands for the base URL
    // Joined as plain text, this would make everything before the @ user info and other.host the
    // host. The added slash turns it into a path.
    QTest::newRow("user info trick") << "@other.host/x.png" << "<root>/@other.host/x.png";
    QTest::newRow("port trick") << ":9/x.png" << "<root>/:9/x.png";
    QTest::newRow("double slash") << "//other.host/x.png" << "<root>//other.host/x.png";
    QTest::newRow("no slash") << "x.png" << "<root>/x.png";
    QTest::newRow("query kept") << "/a.png?v=2" << "<root>/a.png?v=2";
    QTest::newRow("fragment dropped") << "/a.png#@other.host" << "<root>/a.png";
  }
  void avatarAddressKeepsTheHost() {
    QFETCH(QString, address);
    QFETCH(QString, full);
    const QString root = server.baseUrl();
    qputenv("ZR_BACKEND_URL", root.toUtf8());
    const QString got = ZrAvatar::fullUrlOf(address);
    // Restored before the first comparison, because a failing QCOMPARE returns at once and would
    // leave the shorter base in place for the tests that follow.
    qputenv("ZR_BACKEND_URL", base.toUtf8());
    QCOMPARE(got, full.replace(QStringLiteral("<root>"), root));
    // Parses the result again, so the host, port and user info are checked as a URL reader sees
    // them and not just as matching text.
    const QUrl url(got);
    QCOMPARE(url.host(), QUrl(root).host());
    QCOMPARE(url.port(), QUrl(root).port());
    QCOMPARE(url.userInfo(), QString());
  }

  // Only http and https addresses are loaded; anything else is a failed load
  // that asks nobody, even where the target exists and is an image.
  void onlyWebAddressesAreLoaded_data() {
    QTest::addColumn<QString>("scheme");
    QTest::newRow("file") << "file";
    QTest::newRow("qrc") << "qrc";
    QTest::newRow("data") << "data";
    QTest::newRow("ftp") << "ftp";
    QTest::newRow("http without host") << "http-nohost";
  }
  void onlyWebAddressesAreLoaded() {
    QFETCH(QString, scheme);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.png");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A valid picture really is at the file path, so a null result for that row cannot come from a
    // missing or broken file.
    f.write(pngOf(Qt::green));
    f.close();
    QString url;
    if (scheme == "file") url = QUrl::fromLocalFile(path).toString();
    if (scheme == "qrc") url = "qrc:/i18n/base_table.json";
    if (scheme == "data") url = "data:image/png;base64," + QString::fromLatin1(pngOf(Qt::green).toBase64());
    if (scheme == "ftp") url = "ftp://127.0.0.1/a.png";
    // Gives "http:" followed by an absolute path: the scheme is accepted, but there is no host to
    // ask.
    if (scheme == "http-nohost") url = "http:" + path;
    QObject context;
    bool called = false;
    QImage got;
    NetImage::fetch(url, &context, [&](QImage image) {
      called = true;
      got = image;
    });
    // A failed load must still call back. The flag is needed because got is null from the start,
    // so a null image alone would not tell a failure from no answer.
    QVERIFY(waitUntil([&] { return called; }));
    QVERIFY(got.isNull());
    QVERIFY(server.requests().isEmpty());
    // An avatar with such an address keeps its letter tile.
    ZrAvatar avatar(QStringLiteral("x"), url, {.accent = argb(ZrColors::primary)});
    // Gives a load that wrongly started time to finish before the tile is checked.
    QTest::qWait(50);
    QVERIFY(!avatar.showsImage());
  }

  // Downloads stop at the cap: a valid image padded past 10 MB fails, the
  // same image padded to exactly 10 MB loads.
  void imageSizeCap_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("loads");
    // The sizes are those of the whole body, so the first two rows differ by a single byte and pin
    // the limit as inclusive.
    QTest::newRow("at the cap") << ImageSource::kMaxBytes << true;
    QTest::newRow("one byte over") << ImageSource::kMaxBytes + 1 << false;
    QTest::newRow("far over") << 3 * ImageSource::kMaxBytes << false;
  }
  void imageSizeCap() {
    QFETCH(qint64, size);
    QFETCH(bool, loads);
    QByteArray body = pngOf(QColor(0x20, 0x40, 0x60));
    // The padding is the target size less the PNG's own length, which makes the body exactly as
    // long as the row says. Decoding stops at the end marker, so only the length can make the load
    // fail.
    body.append(QByteArray(size - body.size(), '\0'));  // after the image's end marker
    server.on("GET", QStringLiteral("/base/big.png"), Answer::raw(200, body, "image/png"));
    QObject context;
    bool called = false;
    QImage got;
    NetImage::fetch(base + "/big.png", &context, [&](QImage image) {
      called = true;
      got = image;
    });
    // A longer wait than elsewhere, as the largest body is three times the cap.
    QVERIFY(waitUntil([&] { return called; }, 20000));
    QCOMPARE(!got.isNull(), loads);
  }

  // A picture is decoded at most at the size it is shown at, and one past
  // the limits not at all (a failed load).
  void decodedAtMostAtItsShownSize_data() {
    QTest::addColumn<QSize>("picture");  // empty: a body that is no picture
    QTest::addColumn<QSize>("fit");      // empty: the view names none
    QTest::addColumn<QSize>("decoded");  // empty: a failed load
    QTest::newRow("smaller than the view: as is") << QSize(8, 6) << QSize(40, 40) << QSize(8, 6);
    // The tighter side decides: 40 / 1000 = 0.04, and 500 * 0.04 = 20.
    QTest::newRow("larger: scaled down, proportions kept") << QSize(1000, 500) << QSize(40, 40) << QSize(40, 20);
    // The longer side is brought to 2048, and 1500 * 2048 / 3000 = 1024.
    QTest::newRow("no size named: the full-screen bound") << QSize(3000, 1500) << QSize() << QSize(2048, 1024);
    // 4096 * 4096 is 16,777,216 pixels, which still passes; the next row adds one line of 4096 and
    // fails, although it is to be shown just as small.
    QTest::newRow("at the pixel limit") << QSize(4096, 4096) << QSize(64, 64) << QSize(64, 64);
    QTest::newRow("one row over the pixel limit") << QSize(4096, 4097) << QSize(64, 64) << QSize();
    // Only 16,386 pixels in all, so this row fails because of its width and not its pixel count.
    QTest::newRow("wider than the side limit") << QSize(8193, 2) << QSize(64, 64) << QSize();
    QTest::newRow("no picture") << QSize() << QSize(64, 64) << QSize();
  }
  void decodedAtMostAtItsShownSize() {
    QFETCH(QSize, picture);
    QFETCH(QSize, fit);
    QFETCH(QSize, decoded);
    // A default QSize counts as empty and selects the broken body, which starts like a GIF but
    // holds no picture.
    const QByteArray body = picture.isEmpty() ? QByteArray("GIF89a but not really") : pngOf(Qt::blue, picture);
    server.on("GET", QStringLiteral("/base/p.png"), Answer::raw(200, body, "image/png"));
    QObject context;
    bool called = false;
    QImage got;
    NetImage::fetch(base + "/p.png", &context, [&](QImage image) {
      called = true;
      got = image;
    }, fit);
    QVERIFY(waitUntil([&] { return called; }, 20000));
    if (decoded.isEmpty()) {
      QVERIFY(got.isNull());
    } else {
      QCOMPARE(got.size(), decoded);
      // The cache is asked with the same address and the same fit as the fetch, and must hold the
      // reduced picture, not the one served.
      QCOMPARE(NetImage::cached(base + "/p.png", fit).size(), decoded);
    }
  }

  void avatarLetter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::newRow("empty") << "" << "?";
    QTest::newRow("lower case") << "alice" << "A";
    QTest::newRow("chinese") << "中本聪" << "中";
    // This emoji takes two UTF-16 units in a QString; taking only the first would leave half a
    // character.
    QTest::newRow("emoji kept whole") << "\U0001F600bob" << "\U0001F600";
    QTest::newRow("html as text") << "<b>x</b>" << "<";
  }
  void avatarLetter() {
    QFETCH(QString, name);
    QFETCH(QString, letter);
    QCOMPARE(ZrAvatar::letter(name), letter);
  }

  void avatarTile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withBackground");
    QTest::newRow("empty name on accent 16 %") << "" << false;
    QTest::newRow("name on accent 16 %") << "satoshi" << false;
    QTest::newRow("name on given background") << "satoshi" << true;
  }
  void avatarTile() {
    QFETCH(QString, name);
    QFETCH(bool, withBackground);
    const QColor accent = argb(ZrColors::accentLight);
    // With no background given, the tile is the accent at 16 % over whatever lies behind, which is
    // why the expected colour below is blended with kBg.
    ZrAvatarOptions o{.size = 48, .radius = 10, .accent = accent};
    if (withBackground) o.background = argb(ZrColors::surfaceHighest);
    ZrAvatar avatar(name, QString(), o);
    QCOMPARE(avatar.size(), QSize(48, 48));
    QVERIFY(!avatar.showsImage());
    QVERIFY(server.requests().isEmpty());
    const QImage img = shot(&avatar, kBg);
    const QColor tile = withBackground ? argb(ZrColors::surfaceHighest) : over(withOpacity(accent, 0.16), kBg);
    // Halfway down the left edge: clear of the rounded corners and of the letter in the middle.
    QVERIFY_COLOR(img.pixelColor(4, 24), tile);
    QVERIFY_COLOR(img.pixelColor(0, 0), kBg);  // corner radius 10
    // The letter, centred, in the accent colour.
    QVERIFY(countNear(img.copy(12, 12, 24, 24), accent, 50) > 5);
    // No accent pixels in the top 8 rows, so the letter is not drawn too high or too large.
    QCOMPARE(countNear(img.copy(0, 0, 48, 8), accent, 50), 0);
  }

  void avatarLoadsRelativeAddress() {
    const QColor served(0x12, 0xAB, 0x34);
    // Registered before the avatar exists, since creating the avatar is what starts the load.
    server.on("GET", QStringLiteral("/base/uploads/7.png"), Answer::raw(200, pngOf(served), "image/png"));
    auto avatar = std::make_unique<ZrAvatar>(QStringLiteral("bob"), QStringLiteral("/uploads/7.png"),
                                             ZrAvatarOptions{.size = 40, .radius = 8, .accent = argb(ZrColors::primary)});
    QCOMPARE(avatar->fullUrl(), base + QStringLiteral("/uploads/7.png"));
    QVERIFY(waitUntil([&] { return avatar->showsImage(); }));
    const QList<RecordedRequest> got = server.requests();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].path, QByteArray("/base/uploads/7.png"));
    // Pictures are fetched without credentials, even from the back-end's own host.
    QVERIFY(!got[0].hasHeader("Authorization"));
    const QImage img = shot(avatar.get(), kBg);
    QVERIFY_COLOR(img.pixelColor(20, 20), served);
    QVERIFY_COLOR(img.pixelColor(0, 0), kBg);  // clipped to the corners
    // Beside the left edge at mid height, where the corner radius cuts nothing away: the image has
    // to reach the edge with no tile showing.
    QVERIFY_COLOR(img.pixelColor(1, 20), served);
  }

  void avatarUsesAbsoluteAddressAsIs() {
    const QColor served(0xCC, 0x22, 0x88);
    // 30 by 10 must grow four times to cover 40 by 40, giving 120 by 40 with 40 px cut from each
    // side. Fitted inside instead, it would be about 13 px high and leave the tile visible at rows
    // 2 and 37.
    server.on("GET", QStringLiteral("/abs/me.png"), Answer::raw(200, pngOf(served, {30, 10}), "image/png"));
    ZrAvatar avatar(QStringLiteral("bob"), server.baseUrl() + QStringLiteral("/abs/me.png"),
                    {.size = 40, .radius = 20, .accent = argb(ZrColors::primary)});
    QVERIFY(waitUntil([&] { return avatar.showsImage(); }));
    // The path has no /base in front, so the base was not added to a complete address.
    QCOMPARE(server.requests().at(0).path, QByteArray("/abs/me.png"));
    // A wide image covers the square (scaled up, cropped at the sides).
    const QImage img = shot(&avatar, kBg);
    QVERIFY_COLOR(img.pixelColor(20, 2), served);
    QVERIFY_COLOR(img.pixelColor(20, 37), served);
  }

  void avatarKeepsTileWhileLoadingAndOnFailure_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("404") << 404 << QByteArray("{\"detail\":\"no\"}");
    QTest::newRow("not an image") << 200 << QByteArray("hello");
  }
  void avatarKeepsTileWhileLoadingAndOnFailure() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Answer answer = Answer::raw(status, body, "image/png");
    // Holds the answer back, so that the first shot below is taken while the load is still
    // pending.
    answer.delayMs = 150;
    server.on("GET", QStringLiteral("/base/a.png"), answer);
    const QColor accent = argb(ZrColors::accentLight);
    ZrAvatar avatar(QStringLiteral("zed"), QStringLiteral("/a.png"), {.size = 40, .radius = 8, .accent = accent});
    const QColor tile = over(withOpacity(accent, 0.16), kBg);
    QVERIFY_COLOR(shot(&avatar, kBg).pixelColor(3, 20), tile);  // while loading
    // Join the same request (same address, same size) to learn when it has failed.
    QObject context;
    bool failed = false;
    // The size has to match the avatar's own request, in device pixels: 40 px at a ratio of 2
    // means 80. The single request counted below shows that both shared one download.
    NetImage::fetch(avatar.fullUrl(), &context, [&failed](QImage image) { failed = image.isNull(); },
                    QSize(40, 40) * avatar.devicePixelRatioF());
    QVERIFY(waitUntil([&] { return failed; }));
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(!avatar.showsImage());
    QVERIFY_COLOR(shot(&avatar, kBg).pixelColor(3, 20), tile);  // after the failure
  }

  void oneRequestPerAddress() {
    server.on("GET", QStringLiteral("/base/same.png"), [](const RecordedRequest&) {
      Answer a = Answer::raw(200, pngOf(Qt::blue), "image/png");
      // The delay keeps the request open while all four avatars are created and one is destroyed.
      a.delayMs = 50;
      return a;
    });
    std::vector<std::unique_ptr<ZrAvatar>> avatars;
    for (int i = 0; i < 4; ++i)
      avatars.push_back(std::make_unique<ZrAvatar>(QStringLiteral("x"), QStringLiteral("/same.png"),
                                                   ZrAvatarOptions{.accent = argb(ZrColors::primary)}));
    // One of them goes away before the answer: the others still get the image.
    avatars[1].reset();
    QVERIFY(waitUntil([&] { return avatars[0]->showsImage() && avatars[3]->showsImage(); }));
    // Needs no wait of its own: one answer serves all the avatars still waiting for it.
    QVERIFY(avatars[2]->showsImage());
    QCOMPARE(server.requests().size(), 1);
    // Later views of the same address come from the cache.
    ZrAvatar later(QStringLiteral("x"), QStringLiteral("/same.png"), {.accent = argb(ZrColors::primary)});
    // Checked straight after construction, so a cached picture must be in place without a turn of
    // the event loop.
    QVERIFY(later.showsImage());
    QCOMPARE(server.requests().size(), 1);
  }

  // The symbol is lower-cased, then loses at most one underscore suffix and after that at most one
  // quote currency: BTCUSDT_UMCBL becomes btcusdt and then btc.
  void coinSymbol_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("icon");
    QTest::newRow("BTCUSDT_UMCBL") << "BTCUSDT_UMCBL" << "btc";
    QTest::newRow("ethusdt") << "ethusdt" << "eth";
    QTest::newRow("SOL") << "SOL" << "sol";
    // A quote currency is not removed when nothing would be left, so a coin that is itself a quote
    // keeps its name.
    QTest::newRow("usdt stays") << "usdt" << "usdt";
    QTest::newRow("USD stays") << "USD" << "usd";
    QTest::newRow("instrument id stays") << "BTC-USDT-SWAP" << "btc-usdt-swap";
    QTest::newRow("ETHUSDC_DMCBL") << "ETHUSDC_DMCBL" << "eth";
    QTest::newRow("ETH_USDT") << "ETH_USDT" << "eth";
    QTest::newRow("sol_perp") << "sol_perp" << "sol";
    QTest::newRow("btc_futures") << "btc_futures" << "btc";
    // Only _UMCBL goes as the suffix; btc_usdt then loses usdt as its quote, and the underscore
    // stays.
    QTest::newRow("only one suffix") << "BTC_USDT_UMCBL" << "btc_";
    QTest::newRow("trailing underscore") << "BTCUSDT_" << "btc";
    QTest::newRow("busd quote") << "ethbusd" << "eth";
    QTest::newRow("only one quote") << "busdusdt" << "busd";
    QTest::newRow("usd quote") << "xusd" << "x";
    // Unlike a quote, a suffix is removed even when it is the whole symbol, so the result can be
    // empty.
    QTest::newRow("suffix alone") << "_USD" << "";
    QTest::newRow("empty") << "" << "";
  }
  void coinSymbol() {
    QFETCH(QString, symbol);
    QFETCH(QString, icon);
    QCOMPARE(CoinIcon::Testing::symbol(symbol), icon);
  }

  void coinIconUrl() {
    QCOMPARE(CoinIcon::iconUrl(QStringLiteral("xyz")), base + QStringLiteral("/api/coin-icon/xyz.png"));
    // Characters with a meaning in URLs are escaped; otherwise the slash would start a new path
    // segment and the question mark a query.
    QCOMPARE(CoinIcon::iconUrl(QStringLiteral("a/b?c")), base + QStringLiteral("/api/coin-icon/a%2Fb%3Fc.png"));
  }

  void coinShippedImages() {
    // Pins the number of shipped symbols, so adding or removing one means changing this line as
    // well. The loop then catches a listed symbol whose image is missing or cannot be decoded.
    QCOMPARE(CoinIcon::shippedSymbols().size(), 66);
    for (const QString& s : CoinIcon::shippedSymbols())
      QVERIFY2(!QImage(CoinIcon::assetPath(s)).isNull(), qPrintable(s));
  }

  void coinIconShipped() {
    CoinIcon icon(QStringLiteral("BTCUSDT_UMCBL"), 32);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.shows(), CoinIcon::Shows::Image);
    // Lets the event loop run, so that an unwanted request would have reached the server before
    // the check.
    QTest::qWait(20);
    QVERIFY(server.requests().isEmpty());
    // The asset, scaled to the size and clipped to a circle.
    const QImage asset = QImage(CoinIcon::assetPath(QStringLiteral("btc"))).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage img = shot(&icon, kBg);
    // All three points lie well inside the 16 px radius; the farthest, (22, 8), is 10 px from the
    // centre.
    for (const QPoint p : {QPoint(16, 16), QPoint(10, 20), QPoint(22, 8)})
      QVERIFY_COLOR(img.pixelColor(p), over(asset.pixelColor(p), kBg));
    QVERIFY_COLOR(img.pixelColor(0, 0), kBg);
    QVERIFY_COLOR(img.pixelColor(31, 31), kBg);
  }

  void coinIconFromServer() {
    const QColor served(0x33, 0x99, 0xFF);
    Answer answer = Answer::raw(200, pngOf(served), "image/png");
    // The delay makes the loading state observable. A coin icon stays blank during it, where an
    // avatar already shows its letter tile.
    answer.delayMs = 100;
    server.on("GET", QStringLiteral("/base/api/coin-icon/xyz.png"), answer);
    // XYZUSDT is reduced to xyz, which is not among the shipped images, so the server is asked for
    // it.
    CoinIcon icon(QStringLiteral("XYZUSDT"), 30);
    QCOMPARE(icon.shows(), CoinIcon::Shows::Nothing);
    QVERIFY_COLOR(shot(&icon, kBg).pixelColor(15, 15), kBg);  // nothing while it loads
    QVERIFY(waitUntil([&] { return icon.shows() == CoinIcon::Shows::Image; }));
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(!server.requests()[0].hasHeader("Authorization"));
    const QImage img = shot(&icon, kBg);
    QVERIFY_COLOR(img.pixelColor(15, 15), served);
    // About 20 px from the centre of a circle with radius 15, so the image must not show here.
    QVERIFY_COLOR(img.pixelColor(1, 1), kBg);  // circle
  }

  void coinIconFallback_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("asks");
    QTest::newRow("unknown coin, server fails") << "XYZ" << "X" << true;
    QTest::newRow("letter from the symbol as passed") << "wxyz_usdt" << "W" << true;
    // With no symbol there is no address to ask for, so the letter tile appears without a request.
    QTest::newRow("empty symbol") << "" << "?" << false;
  }
  void coinIconFallback() {
    QFETCH(QString, symbol);
    QFETCH(QString, letter);
    QFETCH(bool, asks);
    // Answers by prefix, so one rule refuses whichever symbol the row leads to.
    server.onPrefix("GET", QStringLiteral("/base/api/coin-icon/"),
                    [](const RecordedRequest&) { return Answer::empty(404); });
    CoinIcon icon(symbol, 36);
    QVERIFY(waitUntil([&] { return icon.shows() == CoinIcon::Shows::Letter; }));
    QCOMPARE(icon.fallbackLetter(), letter);
    // Exactly one request: a failed load is not tried again by the time the letter shows.
    QCOMPARE(server.requests().size(), asks ? 1 : 0);
    if (asks)
      QCOMPARE(server.requests()[0].path,
               QByteArray("/base/api/coin-icon/") + CoinIcon::Testing::symbol(symbol).toUtf8() + ".png");
    const QImage img = shot(&icon, kBg);
    const QColor tile = over(CoinIcon::tileColor(), kBg);
    // Near the top of the circle, above the letter; the corner checked next lies outside the
    // circle and keeps the background.
    QVERIFY_COLOR(img.pixelColor(18, 3), tile);
    QVERIFY_COLOR(img.pixelColor(0, 0), kBg);
    QVERIFY(countNear(img.copy(9, 9, 18, 18), argb(ZrColors::textSecondary), 40) > 5);
  }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestComponentsNet)
#include "test_components_net.moc"
