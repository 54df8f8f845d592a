// The contact sheet: every shared view on the page background in one image
// that a person can look at (written to <build>/tests/contact_sheet.png).
#include "ui/coin_icon.h"
#include "core/format.h"
#include "ui/login_gate.h"
#include "ui/net_image.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_avatar.h"
#include "ui/zr_card.h"
#include "ui/zr_chip.h"
#include "core/zr_data_fmt.h"
#include "ui/zr_delta_badge.h"
#include "ui/zr_divider.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"
#include "ui/zr_progress_bar.h"
#include "ui/zr_section_header.h"
#include "ui/zr_skeleton.h"
#include "ui/zr_sparkline.h"
#include "fake_backend.h"
#include "pixels.h"
#include "test_util.h"

#include <QApplication>
#include <QBuffer>
#include <QGridLayout>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest>

#include <cmath>

using namespace zr;
using namespace zr::test;

namespace {

// Paints a diagonal orange-to-violet gradient and encodes it as PNG in memory, so the fake server
// can answer the avatar request with a real image instead of a file from disk.
QByteArray gradientPng() {
  QImage img(64, 64, QImage::Format_ARGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 64, 64);
  g.setColorAt(0, QColor(0xFF, 0x8A, 0x3D));
  g.setColorAt(1, QColor(0x8E, 0x2D, 0xE2));
  p.fillRect(img.rect(), g);
  // Painting ends before the image is encoded, so no painter is still open on img when it is read.
  p.end();
  QByteArray bytes;
  // The buffer writes straight into bytes, so the encoded PNG is there once save() returns.
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

// Lays the widgets out from left to right. The layout makes them children of the returned widget,
// and the trailing stretch keeps them packed at the left. The result has no parent until the
// caller adds it to a layout.
QWidget* row(std::initializer_list<QWidget*> items, int spacing = 10) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  for (QWidget* item : items) l->addWidget(item, 0, Qt::AlignVCenter);
  l->addStretch(1);
  return w;
}

QWidget* caption(const QString& text) {
  return new ZrLabel(text, ZrText::mono(11, {.color = argb(ZrColors::outline)}));
}

// Sample values for a sparkline. The last factor runs from 0.2 to 1.0, so the values stay between
// 0.1 and 0.9. With phase 0 the first value is 0.5; with phase 1.7 it is 0.5 + 0.4 * sin(1.7),
// about 0.90.
QList<qreal> wave(int n, qreal phase) {
  QList<qreal> v;
  for (int i = 0; i < n; ++i) v << 0.5 + 0.4 * std::sin(i * 0.45 + phase) * (0.6 + 0.4 * std::cos(i * 0.13));
  return v;
}

}  // namespace

// One test builds the whole sheet. The fake server belongs to the class because the avatar and the
// coin icons load through it while the sheet is on screen.
class TestContactSheet : public QObject {
  Q_OBJECT

  FakeBackend server;

 private slots:
  // The server has to run before its address can be put into the environment, and both come before
  // the first widget that may ask for an image.
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    applyZrTheme(*qApp, buildZrTheme());
    server.on("GET", QStringLiteral("/u/avatar.png"), Answer::raw(200, gradientPng(), "image/png"));
    // With a 404 for each coin icon, an unknown coin has to fall back to its letter, which the
    // wait in contactSheet() checks.
    server.onPrefix("GET", QStringLiteral("/api/coin-icon/"), [](const RecordedRequest&) { return Answer::empty(404); });
  }

  void contactSheet() {
    // The sheet lives on the stack and owns what its layouts hold, so the widgets made with new
    // below go away with it.
    QWidget sheet;
    sheet.setWindowTitle(QStringLiteral("Tidewell components"));
    auto* page = new QVBoxLayout(&sheet);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(14);
    const QColor up = argb(ZrColors::up), down = argb(ZrColors::down);

    page->addWidget(new ZrSectionHeader(QStringLiteral("行情 Market overview"),
                                        {.trailing = QStringLiteral("OKX · 24H")}));
    page->addWidget(row({new ZrLabel(QStringLiteral("Inter 13 · 比特币"), ZrText::sans()),
                         new ZrLabel(QStringLiteral("JetBrains Mono 13 · 价格"), ZrText::mono(13)),
                         new ZrLabel(QStringLiteral("Space Grotesk 20 · 行情"), ZrText::display(20)),
                         new ZrLabel(QStringLiteral("size 9 → 12"),
                                     ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 9}))},
                        18));

    // Pills, chips, badges, dots.
    page->addWidget(row({new ZrPill(QStringLiteral("Alpha"), argb(ZrColors::accentLight)),
                         new ZrPill(QStringLiteral("LIVE"), up, {.bold = true}),
                         new ZrPill(QStringLiteral("RISK"), down, {.size = 10}),
                         new ZrPill(QStringLiteral("WARN"), argb(ZrColors::warning)),
                         new ZrPill(QStringLiteral("CYAN"), argb(ZrColors::cyan)),
                         new ZrChip(QStringLiteral("SWAP")), new ZrChip(QStringLiteral("1H"), argb(ZrColors::primary)),
                         new ZrDeltaBadge(QStringLiteral("+2.31%"), true),
                         new ZrDeltaBadge(QStringLiteral("-0.87%"), false)}));
    page->addWidget(row({new ZrGlowDot(up), caption(QStringLiteral("MAINNET SYNC")), new ZrGlowDot(down, 8),
                         new ZrGlowDot(argb(ZrColors::accent), 10), new ZrGlowDot(argb(ZrColors::warning), 6)},
                        14));

    // Coins and avatars.
    QList<QWidget*> coins;
    // The order matters: "XYZ" is at index 7, and the wait further down looks at coins[7]. A coin
    // inserted before it moves that index.
    for (const char* s : {"BTC", "ETHUSDT", "sol", "DOGE", "PEPE", "1INCH", "BTCUSDT_UMCBL", "XYZ", ""})
      coins << new CoinIcon(QString::fromLatin1(s), 32);
    auto* coinRow = new QWidget;
    auto* coinLayout = new QHBoxLayout(coinRow);
    coinLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : coins) coinLayout->addWidget(c);
    coinLayout->addSpacing(20);
    const QColor accent = argb(ZrColors::accentLight);
    // A radius of half the size gives a circle; the 12 and 8 of the next two give rounded squares.
    coinLayout->addWidget(new ZrAvatar(QStringLiteral("satoshi"), {}, {.size = 40, .radius = 20, .accent = accent}));
    coinLayout->addWidget(new ZrAvatar(QString(), {}, {.size = 40, .radius = 12, .accent = argb(ZrColors::cyan)}));
    coinLayout->addWidget(new ZrAvatar(QStringLiteral("中本聪"), {},
                                       {.size = 40, .radius = 8, .background = argb(ZrColors::surfaceHighest),
                                        .accent = argb(ZrColors::warning)}));
    // Kept in a variable because the picture arrives later, and the grab must wait until this
    // avatar shows it.
    auto* loaded = new ZrAvatar(QStringLiteral("img"), QStringLiteral("/u/avatar.png"), {.size = 40, .radius = 20, .accent = accent});
    coinLayout->addWidget(loaded);
    coinLayout->addStretch(1);
    page->addWidget(coinRow);

    // Cards with progress bars, sparklines and numbers.
    auto* cards = new QGridLayout;
    cards->setSpacing(14);
    // Each pass shifts the sample data so the three cards differ: progress is 0.25, 0.55 and 0.85,
    // volume is 1.234e9 times 1, 2 and 3, and the wave phase is 0, 1.7 and 3.4.
    for (int i = 0; i < 3; ++i) {
      auto* body = new QWidget;
      auto* col = new QVBoxLayout(body);
      col->setContentsMargins(0, 0, 0, 0);
      col->setSpacing(8);
      const char* names[] = {"BTC", "ETH", "SOL"};
      // A large price, a middling one with three decimals and a tiny one, to show how fmtPrice
      // treats different magnitudes.
      const double prices[] = {67234.5, 3456.125, 0.00001234};
      const bool ups[] = {true, false, true};
      auto* head = new QWidget;
      auto* hl = new QHBoxLayout(head);
      hl->setContentsMargins(0, 0, 0, 0);
      hl->addWidget(new CoinIcon(QString::fromLatin1(names[i]), 24));
      hl->addWidget(new ZrLabel(QString::fromLatin1(names[i]), ZrText::display(15)));
      hl->addStretch(1);
      hl->addWidget(new ZrDeltaBadge(ups[i] ? QStringLiteral("+4.12%") : QStringLiteral("-1.05%"), ups[i]));
      col->addWidget(head);
      col->addWidget(new ZrLabel(fmtPrice(prices[i], true), ZrText::mono(18, {.weight = 600})));
      col->addWidget(new ZrSparkline(wave(40, i * 1.7), ups[i] ? up : down, 220, 44, 1.6));
      col->addWidget(new ZrProgressBar(0.25 + 0.3 * i, i == 1 ? argb(ZrColors::cyan) : argb(ZrColors::accent)));
      col->addWidget(new ZrDivider);
      col->addWidget(new ZrLabel(QStringLiteral("Vol %1 · OI %2").arg(ZrDataFmt::fmtUsdCompact(1.234e9 * (i + 1)),
                                                                       ZrDataFmt::fmtComma(123456.789 * (i + 1))),
                                 ZrText::mono(12, {.color = argb(ZrColors::textSecondary)})));
      ZrCardOptions o;
      // The third card alone gets a tap handler, so a tappable card stands beside two plain ones.
      // The handler has nothing to do.
      if (i == 2) o.onTap = [] {};
      cards->addWidget(new ZrCard(body, o), 0, i);
    }
    auto* skeleton = ZrSkeleton::card(3);
    cards->addWidget(skeleton, 1, 0, Qt::AlignTop);
    auto* addr = new QWidget;
    auto* al = new QVBoxLayout(addr);
    al->setContentsMargins(0, 0, 0, 0);
    // Ten minutes before the current time rather than a fixed date, so the age shown does not grow
    // from run to run.
    al->addWidget(new ZrSectionHeader(QStringLiteral("Whales"), {.trailing = ZrDataFmt::relTime(QDateTime::currentSecsSinceEpoch() - 600),
                                                                 .trailingColor = argb(ZrColors::cyan)}));
    al->addWidget(new ZrLabel(ZrDataFmt::shortAddr(QStringLiteral("0x8f3Cf7ad23Cd3CaDbD9735AFf958023239c6A063")),
                              ZrText::mono(13)));
    // The null address shows what the formatter gives when there is nothing to shorten.
    al->addWidget(new ZrLabel(ZrDataFmt::shortAddr(QString()), ZrText::sans({.color = argb(ZrColors::textSecondary)})));
    al->addWidget(new ZrLabel(QStringLiteral("qty %1 · %2").arg(fmtQty(1.125), fmtQty(0.001234)), ZrText::mono(13)));
    al->addWidget(new ZrLabel(QStringLiteral("<b>outside text stays plain</b>"), ZrText::sans()));
    cards->addWidget(new ZrCard(addr, {.color = argb(ZrColors::surface)}), 1, 1, Qt::AlignTop);
    auto* gate = new LoginGate(QStringLiteral("社区"));
    gate->setMinimumHeight(300);
    cards->addWidget(new ZrCard(gate, {.padding = QMargins(0, 0, 0, 0), .color = argb(ZrColors::surfaceLowest)}), 1, 2);
    page->addLayout(cards);
    page->addSpacing(50);  // room for the notice at the bottom

    sheet.resize(980, 900);
    // The window colour goes through the palette and is painted because of autoFillBackground; the
    // pixel check near the end relies on it.
    QPalette p = sheet.palette();
    p.setColor(QPalette::Window, argb(ZrColors::background));
    sheet.setPalette(p);
    sheet.setAutoFillBackground(true);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(showToast(&sheet, QStringLiteral("已复制 · Copied to clipboard")));
    // Waits for both network results, the loaded avatar and the 404 behind "XYZ", since a grab
    // before that would catch placeholders. The cast holds because coins is filled with CoinIcon
    // objects alone.
    QVERIFY(waitUntil([&] { return loaded->showsImage() &&
                                   static_cast<CoinIcon*>(coins[7])->shows() == CoinIcon::Shows::Letter; }));
    // A fixed shimmer phase, so the sheet looks the same every run.
    for (ZrSkeleton* s : skeleton->findChildren<ZrSkeleton*>()) {
      // Paused before the time is set, otherwise the running animation would move on from the
      // chosen moment.
      s->animation()->pause();
      s->animation()->setCurrentTime(ZrSkeleton::kPeriodMs / 2);
    }
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();

    const QImage img = sheet.grab().toImage();
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../contact_sheet.png");
    QVERIFY(img.save(path));
    // The canonical path resolves the ".." and is empty for a file that does not exist, so it is
    // asked for after the save.
    qInfo("contact sheet: %s", qPrintable(QFileInfo(path).canonicalFilePath()));

    // The grab is in device pixels: a sheet of 980 by 900 on a screen with ratio 2 gives an image
    // of 1960 by 1800.
    QCOMPARE(QImage(path).size(), sheet.size() * sheet.devicePixelRatio());
    // The point (3, 3) lies inside the 24 pixel margin, where no component covers the background.
    QVERIFY(near(img.pixelColor(3, 3), argb(ZrColors::background)));
    // Every component landed inside the sheet.
    for (QWidget* w : sheet.findChildren<QWidget*>()) {
      // Hidden widgets are skipped, as their geometry need not have been laid out.
      if (!w->isVisible()) continue;
      // Positions are relative to the direct parent, so the origin is mapped to the sheet before
      // the two rectangles are compared.
      const QRect r(w->mapTo(&sheet, QPoint()), w->size());
      QVERIFY2(sheet.rect().contains(r), qPrintable(w->metaObject()->className()));
    }
  }
};

QTEST_MAIN(TestContactSheet)
#include "test_components_sheet.moc"
