// The login gate: its texts (plain, with the feature name), its layout and
// its button, which opens "/login" through the navigator.
#include "ui/login_gate.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "pixels.h"

#include <QPushButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Records what was asked of it; closes every screen at once.
class FakeNavigator : public Navigator {
 public:
  QStringList routes;
  // A QCoro task runs its body at once up to the first suspension, and this one has none. The
  // route is therefore recorded before the call returns, and a caller awaiting it continues
  // straight away with an empty result.
  QCoro::Task<QVariant> pushNamed(QString route, QVariant) override {
    routes << route;
    co_return QVariant();
  }
  // Takes ownership of the screen and deletes it at once, so a test must not touch the pointer
  // afterwards.
  QCoro::Task<QVariant> push(QWidget* screen) override {
    delete screen;
    co_return QVariant();
  }
  void pop(QWidget*, QVariant) override {}
  void popToRoot() override {}
};

}  // namespace

// Qt Test runs init and cleanup around each test slot and each data row. The navigator is a member
// shared by them all, so its list must be emptied each time or the route counts would add up.
class TestLoginGate : public QObject {
  Q_OBJECT

  FakeNavigator navigator;

 private slots:
  void init() {
    navigator.routes.clear();
    Navigator::install(&navigator);
  }
  // Leaves no fake installed between tests or once this object is destroyed.
  void cleanup() { Navigator::install(nullptr); }

  void texts_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("chinese") << "社区";
    QTest::newRow("markup stays text") << "<b>AI</b> & <i>chat</i>";
  }
  void texts() {
    QFETCH(QString, name);
    LoginGate gate(name);
    QCOMPARE(gate.titleLabel()->text(),
             zr::tr(QStringLiteral("login_gate_title")).replace(QStringLiteral("{name}"), name));
    // text() returns the same string under either format, so only this check shows that the markup
    // row is not rendered as rich text.
    QCOMPARE(gate.titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(gate.subtitleLabel()->text(), zr::tr(QStringLiteral("login_gate_sub")));
    QCOMPARE(gate.loginButton()->text(), zr::tr(QStringLiteral("go_login")));
    QCOMPARE(gate.loginButton()->accessibleName(), gate.loginButton()->text());

    const ZrTextStyle title = gate.titleLabel()->textStyle();
    QCOMPARE(title.family, QStringLiteral("SpaceGrotesk"));
    QCOMPARE(title.size, 16.0);
    QCOMPARE(title.weight, 700);
    const ZrTextStyle sub = gate.subtitleLabel()->textStyle();
    QCOMPARE(sub.family, QStringLiteral("Inter"));
    QCOMPARE(sub.size, 12.0);
    QCOMPARE(sub.color, argb(ZrColors::textSecondary));
    const QFont button = gate.loginButton()->font();
    QCOMPARE(button.pixelSize(), 13);
    QCOMPARE(button.weight(), QFont::Bold);
    QCOMPARE(button.letterSpacing(), 2.0);
  }

  void layout() {
    LoginGate gate(QStringLiteral("AI"));
    gate.resize(600, 500);
    gate.show();
    // The child geometry read below is settled only once the gate has been shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&gate));
    QPushButton* button = gate.loginButton();
    QCOMPARE(button->size(), QSize(180, 44));
    // Both centres round down the same way: a 600 px gate spans 0 to 599 with centre 299, and a
    // 180 px button from 210 to 389 also gives 299.
    QCOMPARE(button->geometry().center().x(), gate.rect().center().x());
    // Ring, title, subtitle, button from top to bottom with 16, 6 and 20 between.
    QWidget* ring = nullptr;
    // The ring is recognised by its size alone, so no other direct child may be 64 by 64; the last
    // match would win.
    for (QWidget* w : gate.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->size() == QSize(64, 64)) ring = w;
    QVERIFY(ring);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a ring from 100 to
    // 163 and a title at 180 give 180 - 163 - 1 = 16.
    QCOMPARE(gate.titleLabel()->geometry().top() - ring->geometry().bottom() - 1, 16);
    QCOMPARE(gate.subtitleLabel()->geometry().top() - gate.titleLabel()->geometry().bottom() - 1, 6);
    QCOMPARE(button->geometry().top() - gate.subtitleLabel()->geometry().bottom() - 1, 20);
    // The group sits in the middle of the gate.
    const int above = ring->geometry().top(), below = gate.height() - 1 - button->geometry().bottom();
    // An odd number of spare rows cannot be split evenly, so a difference of one is accepted.
    QVERIFY(qAbs(above - below) <= 1);

    const QColor bg = argb(ZrColors::background);
    const QImage img = shot(&gate, bg);
    const QPoint rc = ring->geometry().center();
    // 26 px left of the centre is still inside the ring's 32 px radius but outside the 14 px
    // searched for the lock below.
    QVERIFY(near(img.pixelColor(rc.x() - 26, rc.y()), over(withOpacity(ZrColors::accent, 0.12), bg)));
    QVERIFY(near(img.pixelColor(button->geometry().left() + 12, button->geometry().top() + 4), argb(ZrColors::accent)));
    // The lock in the light accent at the ring's centre.
    int lock = 0;
    for (int y = rc.y() - 14; y <= rc.y() + 14; ++y)
      for (int x = rc.x() - 14; x <= rc.x() + 14; ++x)
        if (near(img.pixelColor(x, y), argb(ZrColors::accentLight), 20)) ++lock;
    QVERIFY(lock > 40);
  }

  void buttonOpensLogin() {
    LoginGate gate(QStringLiteral("AI"));
    gate.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gate));
    QTest::mouseClick(gate.loginButton(), Qt::LeftButton);
    // Compared without waiting, so the gate has to call the navigator within the click itself.
    QCOMPARE(navigator.routes, QStringList{QStringLiteral("/login")});
    gate.loginButton()->click();
    QCOMPARE(navigator.routes.size(), 2);
  }

  void withoutNavigatorNothingHappens() {
    // Undoes what init installed. The fake's list then stays empty, and the click must get by
    // without any navigator.
    Navigator::install(nullptr);
    LoginGate gate(QStringLiteral("AI"));
    gate.loginButton()->click();
    QVERIFY(navigator.routes.isEmpty());
  }
};

QTEST_MAIN(TestLoginGate)
#include "test_components_login_gate.moc"
