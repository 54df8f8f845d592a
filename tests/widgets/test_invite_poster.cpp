// The invite poster: the shared PNG (1080 wide, a PNG, named after the code,
// its QR code read back by a camera-like decoder to the web link with the
// logo badge over it), the off-screen poster gone after every share,
// nothing shared for an empty code or link, and the preview dialog (sharing
// state, barrier, close button); the poster and the dialog as pictures.
#include "account_harness.h"
#include "core/tr.h"
#include "engine/method_channel.h"
#include "pages/finance/invite_poster.h"
#include "platform/share_service.h"
#include "qr_decode.h"
#include "screen_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QString screenshotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return dir;
}

// Posters at their natural size that exist right now (the off-screen ones).
int offScreenPosters() {
  int n = 0;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* p = qobject_cast<_InvitePosterView*>(w); p && !p->isPreview() && !p->parentWidget() &&
                                                       !p->testAttribute(Qt::WA_WState_Visible)) {
      // A preview's own poster is held by the preview; count only the
      // shares' renderings.
      bool held = false;
      for (QWidget* o : QApplication::allWidgets())
        if (auto* q = qobject_cast<_InvitePosterView*>(o); q && q->isPreview() && q->natural() == p) held = true;
      if (!held) ++n;
    }
  return n;
}

struct Offer {
  QString method;
  QString name;
  QByteArray bytes;
};

}  // namespace

class TestInvitePoster : public QObject {
  Q_OBJECT

  AccountHarness h;
  QList<Offer> offers;
  QString answer = ShareService::shared;
  bool hold = false;
  std::optional<MethodResult> held;

  QString link(const QString& code) const { return inviteWebLink(code); }

 private slots:
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    qputenv("ZR_INVITE_WEB_ORIGIN", "https://tidewell.example");
    QVERIFY(h.start());
  }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    offers.clear();
    answer = ShareService::shared;
    hold = false;
    held.reset();
    MethodChannel(ShareService::channelName)
        .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
          const QVariantMap args = call.arguments.toMap();
          QFile file(args.value(QStringLiteral("path")).toString());
          QByteArray bytes;
          if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
          offers << Offer{call.method, args.value(QStringLiteral("name")).toString(), bytes};
          if (hold) {
            held = result;
            return;
          }
          if (answer.isEmpty())
            result.error(QStringLiteral("write_failed"), QStringLiteral("disk full"));
          else
            result.success(answer);
        });
  }
  void cleanup() {
    if (held) held->success(ShareService::dismissed);
    held.reset();
    MethodChannel(ShareService::channelName).setMethodCallHandler({});
    h.finish();
  }

  void sharedPng_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Q7K2MZ" << "zerano-invite-Q7K2MZ.png";
    QTest::newRow("unsafe characters") << "x/../Q 7?" << "zerano-invite-xQ7.png";
  }
  void sharedPng() {
    QFETCH(QString, code);
    QFETCH(QString, file);
    const QString web = link(code);
    await(InvitePoster::share(h.app.get(), code, web));
    QCOMPARE(offers.size(), 1);
    QCOMPARE(offers[0].method, QString("shareFile"));
    QCOMPARE(offers[0].name, file);
    QVERIFY(offers[0].bytes.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(offers[0].bytes, "PNG");
    QCOMPARE(offScreenPosters(), 0);
    QCOMPARE(image.width(), 1080);
    const _InvitePosterView natural(code, web, false);
    QCOMPARE(image.height(), natural.height() * 3);
    // The QR code reads back to the web link, never the app link, with the
    // badge over its centre: the badge's white frame and the logo inside it.
    QCOMPARE(decodeQr(image).value_or(QString()), web);
    if (QTest::currentDataTag() == QByteArray("plain"))
      image.save(screenshotDir() + QStringLiteral("/invite_poster_") + L10n::instance().current() + QStringLiteral(".png"));
    const QRect card = natural.qrCardRect();
    const QPoint centre = card.center() * 3;
    QCOMPARE(image.pixelColor(centre.x() - 16 * 3, centre.y()), QColor(Qt::white));
    int logoPixels = 0;
    for (int y = centre.y() - 30; y <= centre.y() + 30; ++y)
      for (int x = centre.x() - 30; x <= centre.x() + 30; ++x) {
        const QRgb c = image.pixel(x, y) | 0xFF000000;
        if (c != 0xFFFFFFFF && c != 0xFF070D1C) ++logoPixels;
      }
    QVERIFY2(logoPixels > 300, qPrintable(QString::number(logoPixels)));
    // The code box shows the code unchanged.
    QCOMPARE(natural.findChild<QLabel*>("posterCode")->text(), code);
  }

  void failedShareStillCleansUp() {
    answer.clear();
    bool failed = false;
    try {
      await(InvitePoster::share(h.app.get(), "Q7K2MZ", link("Q7K2MZ")));
    } catch (...) {
      failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(offers.size(), 1);
    QCOMPARE(offScreenPosters(), 0);
  }

  void emptyCodeOrLinkSharesNothing_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");
    QTest::newRow("no code") << "" << "https://tidewell.example/?invite=";
    QTest::newRow("no link") << "Q7K2MZ" << "";
  }
  void emptyCodeOrLinkSharesNothing() {
    QFETCH(QString, code);
    QFETCH(QString, link);
    await(InvitePoster::share(h.app.get(), code, link));
    await(InvitePoster::previewAndShare(h.app.get(), code, link));
    QVERIFY(_InviteSharePreviewDialog::shownIn(h.app.get()).isEmpty());
    QTest::qWait(200);
    QVERIFY(offers.isEmpty());
  }

  void previewDialog() {
    auto opened = InvitePoster::previewAndShare(h.app.get(), "Q7K2MZ", link("Q7K2MZ"));
    QCOMPARE(_InviteSharePreviewDialog::shownIn(h.app.get()).size(), 1);
    auto* dialog = _InviteSharePreviewDialog::shownIn(h.app.get()).first();
    QVERIFY(waitUntil([&] { return dialog->shown() == 1 && dialog->page()->isVisible(); }));
    QCOMPARE(dialog->geometry(), h.app->rect());
    // The preview keeps the poster's proportions inside its 0.53 box,
    // aligned to the top centre.
    _InvitePosterView* poster = dialog->posterView();
    QVERIFY(poster->isPreview());
    QCOMPARE(poster->link(), link("Q7K2MZ"));
    const QRect shown = poster->previewRect();
    QCOMPARE(shown.top(), 0);
    QVERIFY(qAbs(shown.center().x() - poster->width() / 2) <= 1);
    QVERIFY(qAbs(double(shown.width()) / shown.height() -
                 double(poster->natural()->width()) / poster->natural()->height()) < 0.01);
    QVERIFY(qAbs(double(poster->width()) / poster->height() - InvitePoster::kPreviewAspect) < 0.01);
    QVERIFY(h.screenshot("invite_poster_dialog"));

    // Sharing: both buttons off and "Preparing…" until the share returns.
    hold = true;
    tap(dialog->shareButton());
    QVERIFY(dialog->sharing());
    QVERIFY(!dialog->shareButton()->isEnabled());
    QVERIFY(!dialog->closeButton()->isEnabled());
    QCOMPARE(dialog->findChild<QLabel*>("posterShareLabel")->text(), zr::tr("inv_poster_sharing"));
    QVERIFY(waitUntil([&] { return held.has_value(); }));
    QVERIFY(h.screenshot("invite_poster_sharing"));
    tap(dialog->shareButton());  // ignored while sharing
    held->success(ShareService::shared);
    held.reset();
    QVERIFY(waitUntil([&] { return !dialog->sharing(); }));
    QCOMPARE(offers.size(), 1);
    QVERIFY(dialog->shareButton()->isEnabled());
    QVERIFY(dialog->closeButton()->isEnabled());
    QCOMPARE(dialog->findChild<QLabel*>("posterShareLabel")->text(), zr::tr("inv_share_poster"));
    // The dialog stays open after a share; a tap on the poster keeps it,
    // a tap on the barrier closes it.
    QCOMPARE(_InviteSharePreviewDialog::shownIn(h.app.get()).size(), 1);
    QTest::mouseClick(poster, Qt::LeftButton, {}, shown.center());
    QCOMPARE(_InviteSharePreviewDialog::shownIn(h.app.get()).size(), 1);
    QPointer<_InviteSharePreviewDialog> guard = dialog;
    QTest::mouseClick(dialog->page(), Qt::LeftButton, {}, QPoint(4, dialog->height() / 2));
    QVERIFY(waitUntil([&] { return guard.isNull(); }));
    QVERIFY(waitUntil([&] { return opened.isReady(); }));
    QCOMPARE(offScreenPosters(), 0);
  }

  void closeButtonCloses() {
    auto opened = InvitePoster::previewAndShare(h.app.get(), "Q7K2MZ", link("Q7K2MZ"));
    auto* dialog = _InviteSharePreviewDialog::shownIn(h.app.get()).first();
    QCOMPARE(dialog->closeButton()->toolTip(), zr::tr("cancel"));
    QVERIFY(waitUntil([&] { return dialog->page()->isVisible(); }));
    QPointer<_InviteSharePreviewDialog> guard = dialog;
    tap(dialog->closeButton());
    QVERIFY(waitUntil([&] { return guard.isNull() && opened.isReady(); }));
    QVERIFY(offers.isEmpty());
  }

  void colorBlendKeepsLuminance() {
    // The "color" blend takes the tint's hue and saturation at the
    // picture's luminance: a grey picture turns bluish, as light as before.
    QImage grey(4, 1, QImage::Format_ARGB32);
    const int levels[4] = {0, 60, 128, 230};
    for (int x = 0; x < 4; ++x) grey.setPixel(x, 0, qRgb(levels[x], levels[x], levels[x]));
    const QImage full = _InvitePosterView::colorBlend(grey, QColor::fromRgba(0xFF315DFF), 1.0);
    const auto lum = [](QRgb c) { return 0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c); };
    for (int x = 1; x < 4; ++x) {
      const QRgb c = full.pixel(x, 0);
      QVERIFY2(qAbs(lum(c) - levels[x]) <= 1.5, qPrintable(QString::number(x)));
      QVERIFY(qBlue(c) > qRed(c));
    }
    QCOMPARE(full.pixel(0, 0), qRgb(0, 0, 0));
    const QImage soft = _InvitePosterView::colorBlend(grey, QColor::fromRgba(0xFF315DFF), 0.24);
    const QRgb s = soft.pixel(2, 0);
    QVERIFY(qBlue(s) > qRed(s));
    QVERIFY(qAbs(qRed(s) - 128) < qAbs(qRed(full.pixel(2, 0)) - 128));
  }
};

QTEST_MAIN(TestInvitePoster)
#include "test_invite_poster.moc"
