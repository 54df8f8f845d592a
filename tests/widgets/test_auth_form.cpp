// The pieces the sign-in and account forms are built from, as painted: the
// field's outline at rest and in focus, the code button's two looks, the red
// error box, the buttons busy and idle, and the fixed green of the notice.
#include "ui/theme.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "pixels.h"
#include "pages/account/auth_form.h"
#include "pages/account/phishing_notice.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// Builds each form piece on its own, without a server or a page, and checks both the values it
// reports and the pixels it paints. shot() renders a widget over the background colour bg, and
// over() works out what a translucent colour should look like there, so the expected pixels follow
// from the theme constants. The theme has to be applied to the application before the first widget
// is built, which initTestCase() does.
class TestAuthForm : public QObject {
  Q_OBJECT

  const QColor bg = argb(ZrColors::background);

 private slots:
  void initTestCase() { applyZrTheme(*qApp, buildZrTheme()); }

  // Outline 0xFF2B2E3A at 60 % at rest, the accent 1.5 wide in focus; the
  // inside is 0xFF0B0E14; obscured input shows "•".
  void field() {
    QWidget host;
    auto* col = new QVBoxLayout(&host);
    auto* a = new AuthField(QStringLiteral("hint"), LineIcon::Lock, true, &host);
    auto* b = new AuthField(QStringLiteral("other"), LineIcon::Person, false, &host);
    col->addWidget(a);
    col->addWidget(b);
    host.resize(300, 140);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(a->height(), 48);
    QCOMPARE(a->accessibleName(), QStringLiteral("hint"));
    QCOMPARE(a->placeholderText(), QStringLiteral("hint"));
    // The second field exists to take the focus, so that the first can be painted at rest.
    b->setFocus();
    QVERIFY(waitFocus(b));
    QImage img = shot(a, bg);
    const int mid = a->height() / 2;
    // Column 0 at half height lies on the left outline. The 60 % colour is blended with the
    // background first, because the picture holds the mixed result.
    QVERIFY2(near(img.pixelColor(0, mid), over(withOpacity(ZrColors::outlineVariant, 0.6), bg), 6),
             qPrintable(describe(img.pixelColor(0, mid))));
    QVERIFY(near(img.pixelColor(a->width() / 2, mid), argb(ZrColors::surfaceLowest)));
    QCOMPARE(a->borderWidth(), 1.0);

    a->setFocus();
    QVERIFY(waitFocus(a));
    img = shot(a, bg);
    QCOMPARE(a->borderWidth(), 1.5);
    QCOMPARE(a->borderColor(), argb(ZrColors::accent));
    QVERIFY2(colorDistance(img.pixelColor(0, mid), argb(ZrColors::accent)) < 60,
             qPrintable(describe(img.pixelColor(0, mid))));

    QTest::keyClicks(a, QStringLiteral("abc"));
    QCOMPARE(a->text(), QStringLiteral("abc"));
    // Only the display is masked: text() still returns "abc" while three bullets are shown.
    QCOMPARE(a->displayText(), QString(3, QChar(0x2022)));
    QCOMPARE(a->font().family(), ZrText::mono(13).font().family());
  }

  void codeButton_data() {
    QTest::addColumn<int>("countdown");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("label");
    // The qualified name is needed because Q_OBJECT gives the class its own tr(), which would hide
    // the one in namespace zr.
    QTest::newRow("ready") << 0 << false << true << zr::tr(QStringLiteral("login_send_code"));
    QTest::newRow("busy") << 0 << true << false << zr::tr(QStringLiteral("login_send_code"));
    // A running countdown replaces the label and disables the button; being busy disables it too
    // but keeps the label.
    QTest::newRow("counting") << 37 << false << false << "37s";
    QTest::newRow("last second") << 1 << false << false << "1s";
  }
  void codeButton() {
    QFETCH(int, countdown);
    QFETCH(bool, busy);
    QFETCH(bool, enabled);
    QFETCH(QString, label);
    CodeButton button;
    button.setState(countdown, busy);
    button.resize(button.sizeHint());
    QCOMPARE(button.height(), 48);
    QCOMPARE(button.isEnabled(), enabled);
    QCOMPARE(button.text(), label);
    QCOMPARE(button.accessibleName(), label);
    const QColor outline = enabled ? argb(ZrColors::accent) : argb(ZrColors::outlineVariant);
    QCOMPARE(button.borderColor(), outline);
    QCOMPARE(button.labelColor(), enabled ? argb(ZrColors::accentLight) : argb(ZrColors::textSecondary));
    const QImage img = shot(&button, bg);
    QVERIFY2(colorDistance(img.pixelColor(0, 24), outline) < 40, qPrintable(describe(img.pixelColor(0, 24))));
    QCOMPARE(button.font().weight(), QFont::DemiBold);
  }

  void errorBox() {
    ErrorBox box;
    // The box is never shown by the test, so isVisible() would be false in any case; isHidden()
    // tells whether the box hid itself.
    QVERIFY(box.isHidden());
    box.setMessage(QStringLiteral("<i>boom</i>"));
    QVERIFY(!box.isHidden());
    QCOMPARE(box.message(), QStringLiteral("<i>boom</i>"));
    QCOMPARE(box.label()->textFormat(), Qt::PlainText);
    QCOMPARE(box.label()->textStyle().color, argb(ZrColors::down));
    QCOMPARE(box.label()->textStyle().size, 12.0);
    box.resize(300, 44);
    const QImage img = shot(&box, bg);
    QVERIFY(near(img.pixelColor(150, 40), over(withOpacity(ZrColors::down, 0.1), bg), 4));
    // An empty message is the way to clear the box: it hides again and keeps no old text.
    box.setMessage({});
    QVERIFY(box.isHidden());
    QCOMPARE(box.message(), QString());
  }

  void buttons_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("idle");
    QTest::addColumn<QColor>("busyFill");
    QTest::addColumn<int>("ring");
    QTest::addColumn<QColor>("ringColor");
    QTest::addColumn<bool>("disabledWhenBusy");
    // The kind travels as an int and is cast back in buttons(). Submit turns half transparent and
    // is disabled while busy.
    QTest::newRow("submit") << int(FormButton::Kind::Submit) << argb(ZrColors::accent)
                            << withOpacity(ZrColors::accent, 0.5) << 18 << QColor(Qt::white) << true;
    // Save stays enabled while busy, so the page using it has to ignore a second press itself.
    QTest::newRow("save") << int(FormButton::Kind::Save) << argb(ZrColors::accent) << argb(ZrColors::surfaceHigh)
                          << 20 << argb(ZrColors::accentLight) << false;
  }
  void buttons() {
    QFETCH(int, kind);
    QFETCH(QColor, idle);
    QFETCH(QColor, busyFill);
    QFETCH(int, ring);
    QFETCH(QColor, ringColor);
    QFETCH(bool, disabledWhenBusy);
    FormButton button(QStringLiteral("GO"), FormButton::Kind(kind));
    button.resize(360, 48);
    QCOMPARE(button.accessibleName(), QStringLiteral("GO"));
    QCOMPARE(button.fillColor(), idle);
    QVERIFY(near(shot(&button, bg).pixelColor(40, 6), idle));
    button.setBusy(true);
    QCOMPARE(button.fillColor(), busyFill);
    QCOMPARE(button.isEnabled(), !disabledWhenBusy);
    QVERIFY(!button.ring()->isHidden());
    QCOMPARE(button.ring()->size(), QSize(ring, ring));
    QCOMPARE(button.ring()->color(), ringColor);
    // Submit's busy fill is translucent, so the expected pixel is its blend with the background;
    // an opaque fill comes out of over() unchanged.
    QVERIFY(near(shot(&button, bg).pixelColor(40, 6), over(busyFill, bg)));
    button.setBusy(false);
    QVERIFY(button.isEnabled());
    QVERIFY(button.ring()->isHidden());
  }

  // The notice's green is fixed, whatever the up/down colours are.
  void noticeLook() {
    PhishingNotice notice;
    notice.resize(360, notice.sizeHint().height());
    const QImage img = shot(&notice, bg);
    // Written as a literal rather than taken from the up or down colour, so a change to those
    // cannot shift the expected tint.
    const QColor tint = over(withOpacity(0xFF00E388, 0.07), bg);
    QVERIFY2(near(img.pixelColor(200, notice.height() - 4), tint, 4),
             qPrintable(describe(img.pixelColor(200, notice.height() - 4))));
    // The gap of 10 above the box is left clear.
    QVERIFY(near(img.pixelColor(200, 4), bg));
    QCOMPARE(notice.label()->textStyle().size, 12.0);
    QCOMPARE(notice.label()->textStyle().height, std::optional<qreal>(1.5));
  }

 private:
  // A widget has keyboard focus only while its window is active, so the window is activated first.
  // The focus then arrives through the event loop, hence the polling for up to 2000 ms; false
  // means it never came.
  static bool waitFocus(QWidget* w) {
    w->activateWindow();
    return QTest::qWaitFor([w] { return w->hasFocus(); }, 2000);
  }
};

QTEST_MAIN(TestAuthForm)
#include "test_auth_form.moc"
