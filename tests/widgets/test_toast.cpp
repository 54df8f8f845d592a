// Floating notices: one at a time, at the bottom of the screen's window, in
// the normal or the error colour, gone after their time, and none for a
// screen that has closed. Queued notices wait in line behind the one shown.
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_label.h"
#include "pixels.h"
#include "test_util.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zr;
using namespace zr::test;

// A new window is built before each test and destroyed after it, so notices shown or waiting in
// one test cannot reach the next. Tests hold notices in QPointer where they outlive a dismissal,
// because a notice deletes itself and the pointer turning null is how that is observed.
class TestToast : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window;
  // The window's layout makes this a child of the window, which deletes it. The exception is a
  // test that detaches the screen and must then delete it itself.
  QWidget* screen = nullptr;  // a screen inside the window

 private slots:
  void init() {
    window = std::make_unique<QWidget>();
    window->resize(500, 400);
    QPalette p = window->palette();
    // A known window colour, painted through the auto-fill below, lets the colour test work out
    // what a translucent notice should look like on top of it.
    p.setColor(QPalette::Window, argb(ZrColors::background));
    window->setPalette(p);
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    screen = new QWidget;
    layout->addWidget(screen);
    window->show();
    // The tests need a window that is really on screen, since notices are refused for a closed
    // one. If this fails, Qt Test does not run the test function.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  void cleanup() { window.reset(); }

  void showsAtTheBottom_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<QColor>("background");
    QTest::newRow("normal") << false << argb(ZrColors::surfaceHigh);
    // The error colour is 90% opaque, so the pixel on screen is a blend with the window behind it
    // and not this value.
    QTest::newRow("error") << true << withOpacity(ZrColors::down, 0.9);
  }
  void showsAtTheBottom() {
    QFETCH(bool, error);
    QFETCH(QColor, background);
    // The markup is deliberate: the tags must appear as typed, which the PlainText check below
    // confirms.
    ZrToast* toast = showToast(screen, QStringLiteral("<b>Saved</b>"), error);
    QVERIFY(toast);
    QCOMPARE(toast->parentWidget(), window.get());
    QCOMPARE(toast->text(), QStringLiteral("<b>Saved</b>"));
    QCOMPARE(toast->findChild<ZrLabel*>()->textFormat(), Qt::PlainText);
    QCOMPARE(toast->findChild<ZrLabel*>()->textStyle().size, 13.0);
    QCOMPARE(toast->durationMs(), 2000);
    QCOMPARE(toast->background(), background);
    QVERIFY(!toast->actionButton());
    // Floating: inset from the sides and the bottom edge.
    QCOMPARE(toast->geometry().left(), ZrToast::kMarginH);
    // QRect::right() is left + width - 1, so the last column of the window is width - 1, here 499.
    // The difference is the gap in pixels; the bottom edge is measured the same way.
    QCOMPARE(window->width() - 1 - toast->geometry().right(), ZrToast::kMarginH);
    QCOMPARE(window->height() - 1 - toast->geometry().bottom(), ZrToast::kMarginBottom);
    const QImage img = shot(window.get(), argb(ZrColors::background));
    const QColor expected = over(background, argb(ZrColors::background));
    // Sampled 4 pixels inside the left edge and half way down, to hit the notice's background and
    // stay off its corners.
    const QColor got = img.pixelColor(toast->geometry().left() + 4, toast->geometry().center().y());
    QVERIFY2(near(got, expected), qPrintable(describe(got) + " vs " + describe(expected)));

    // It follows the window's size.
    window->resize(700, 300);
    // The new place may come only after further events, so this comparison is retried. Once the
    // bottom edge is right the notice has been moved, and the width can be compared directly.
    QTRY_COMPARE(toast->geometry().bottom(), 300 - 1 - ZrToast::kMarginBottom);
    QCOMPARE(toast->width(), 700 - 2 * ZrToast::kMarginH);
  }

  void secondReplacesFirst() {
    QPointer<ZrToast> first = showToast(screen, QStringLiteral("one"));
    QPointer<ZrToast> second = showToast(screen, QStringLiteral("two"), true);
    QVERIFY(second);
    // The list is checked without waiting: the replaced notice must leave it at once, although its
    // object may live until the wait below sees it deleted.
    const QList<ZrToast*> shown = ZrToast::shownIn(window.get());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0], second.data());
    QCOMPARE(shown[0]->text(), QStringLiteral("two"));
    QVERIFY(waitUntil([&] { return first.isNull(); }));
    QVERIFY(second);
    // Notices from another screen of the same window replace it too.
    auto* other = new QWidget;
    window->layout()->addWidget(other);
    // The line of notices belongs to the window and not to the screen that asked, so a sibling
    // screen replaces the notice too.
    showToast(other, QStringLiteral("three"));
    QCOMPARE(ZrToast::shownIn(window.get()).size(), 1);
    QCOMPARE(ZrToast::shownIn(window.get())[0]->text(), QStringLiteral("three"));
  }

  void nothingForAClosedScreen() {
    QPointer<QWidget> gone = new QWidget;
    delete gone.data();
    // The QPointer became null when the widget was deleted, so this passes a null screen, which
    // must give no notice and not crash.
    QVERIFY(!showToast(gone, QStringLiteral("late")));

    window->close();
    // The screen itself still exists here; only its window is closed. The search below also proves
    // that no hidden notice was left behind.
    QVERIFY(!showToast(screen, QStringLiteral("late")));
    QCOMPARE(window->findChildren<ZrToast*>().size(), 0);

    // A screen taken out of its window (popped, not yet deleted).
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Without a parent the screen becomes its own hidden top-level widget, so there is no visible
    // window to float a notice in.
    screen->setParent(nullptr);
    QVERIFY(!showToast(screen, QStringLiteral("late")));
    QCOMPARE(window->findChildren<ZrToast*>().size(), 0);
    // The window no longer owns the screen, so its destruction in cleanup would not free it.
    delete screen;
  }

  void goesAwayAfterItsTime() {
    QPointer<ZrToast> toast = showNotice(screen, QStringLiteral("brief"), {.durationMs = 40});
    QVERIFY(toast);
    QVERIFY(waitUntil([&] { return toast.isNull(); }, 2000));
    QCOMPARE(ZrToast::shownIn(window.get()).size(), 0);
  }

  void actionStaysUntilUsed() {
    int used = 0;
    // A duration of 0 means no time limit: the notice must still be there after the 50 ms wait,
    // and only using its action takes it away.
    QPointer<ZrToast> toast = showNotice(screen, QStringLiteral("friend request"),
                                         {.background = argb(ZrColors::surfaceHighest), .durationMs = 0,
                                          .actionLabel = QStringLiteral("view"), .onAction = [&used] { ++used; }});
    QVERIFY(toast && toast->actionButton());
    QTest::qWait(50);
    QVERIFY(toast && toast->isVisible());
    // click() emits the signal without needing a mouse position, so the count below is about the
    // action alone. Using it must run the callback once and also dismiss the notice.
    static_cast<QPushButton*>(toast->actionButton())->click();
    QCOMPARE(used, 1);
    QVERIFY(waitUntil([&] { return toast.isNull(); }));
  }

  void queuedWaitsInLine() {
    QPointer<ZrToast> first = showNotice(screen, QStringLiteral("one"), {.durationMs = 0});
    // Its 30 ms are shorter than the 80 ms wait below. If the clock ran from creation, this notice
    // would be gone before its turn.
    QPointer<ZrToast> second =
        showNotice(screen, QStringLiteral("two"), {.durationMs = 30, .queued = true});
    QPointer<ZrToast> third = showNotice(screen, QStringLiteral("three"), {.durationMs = 0, .queued = true});
    QVERIFY(first && second && third);
    QCOMPARE(ZrToast::shownIn(window.get()), QList<ZrToast*>{first.data()});
    QCOMPARE(ZrToast::waitingIn(window.get()), (QList<ZrToast*>{second.data(), third.data()}));
    QVERIFY(second->isQueued() && !second->isVisible());
    // The waiting one's time only starts once it is shown.
    QTest::qWait(80);
    QVERIFY(second && second->isQueued());

    first->dismiss();
    // The next in line is promoted within dismiss() itself, so no wait is needed before looking.
    QCOMPARE(ZrToast::shownIn(window.get()), QList<ZrToast*>{second.data()});
    QVERIFY(!second->isQueued() && second->isVisible());
    // A waiting notice is not visible, so it has to be given its place when its turn comes.
    QCOMPARE(second->geometry().left(), ZrToast::kMarginH);
    QCOMPARE(window->height() - 1 - second->geometry().bottom(), ZrToast::kMarginBottom);
    // The second goes after its own time, and the third follows it.
    QVERIFY(waitUntil([&] { return second.isNull(); }, 2000));
    QCOMPARE(ZrToast::shownIn(window.get()), QList<ZrToast*>{third.data()});
    QVERIFY(ZrToast::waitingIn(window.get()).isEmpty());

    // Queued with nothing shown: at once.
    third->dismiss();
    // The line was empty and the third notice has just been dismissed, so the queued flag has
    // nothing to wait for.
    QPointer<ZrToast> alone = showNotice(screen, QStringLiteral("alone"), {.durationMs = 0, .queued = true});
    QVERIFY(alone && alone->isVisible() && !alone->isQueued());
  }

  void replacingLeavesTheLineWaiting() {
    QPointer<ZrToast> first = showNotice(screen, QStringLiteral("one"), {.durationMs = 0});
    QPointer<ZrToast> queued = showNotice(screen, QStringLiteral("queued"), {.durationMs = 0, .queued = true});
    // A notice that is not queued takes the place of the one shown and goes ahead of those
    // waiting. They keep their turn and follow once it is dismissed.
    QPointer<ZrToast> toast = showToast(screen, QStringLiteral("toast"));
    QVERIFY(waitUntil([&] { return first.isNull(); }));
    QCOMPARE(ZrToast::shownIn(window.get()), QList<ZrToast*>{toast.data()});
    QCOMPARE(ZrToast::waitingIn(window.get()), QList<ZrToast*>{queued.data()});
    toast->dismiss();
    QCOMPARE(ZrToast::shownIn(window.get()), QList<ZrToast*>{queued.data()});

    // Clearing takes away the shown and the waiting messages alike.
    showNotice(screen, QStringLiteral("later"), {.durationMs = 0, .queued = true});
    QCOMPARE(ZrToast::waitingIn(window.get()).size(), 1);
    clearNotices(screen);
    QVERIFY(ZrToast::shownIn(window.get()).isEmpty());
    QVERIFY(ZrToast::waitingIn(window.get()).isEmpty());
  }

  void queuedForAClosedScreenIsDropped() {
    auto* other = new QWidget;
    window->layout()->addWidget(other);
    QPointer<ZrToast> first = showNotice(screen, QStringLiteral("one"), {.durationMs = 0});
    QPointer<ZrToast> orphan = showNotice(other, QStringLiteral("from a closed screen"),
                                          {.durationMs = 0, .queued = true});
    QPointer<ZrToast> last = showNotice(screen, QStringLiteral("last"), {.durationMs = 0, .queued = true});
    // The screen goes while its notice is still waiting. When its turn comes, that notice must be
    // skipped and deleted, and the one behind it shown in the same step.
    delete other;
    first->dismiss();
    QVERIFY(waitUntil([&] { return orphan.isNull(); }));
    QCOMPARE(ZrToast::shownIn(window.get()), QList<ZrToast*>{last.data()});
  }

  void tapToDismiss_data() {
    QTest::addColumn<bool>("tapToDismiss");
    QTest::newRow("tap dismisses") << true;
    QTest::newRow("tap ignored") << false;
  }
  void tapToDismiss() {
    QFETCH(bool, tapToDismiss);
    int used = 0;
    QPointer<ZrToast> toast = showNotice(
        screen, QStringLiteral("submitted"),
        {.background = QColor::fromRgba(0xFF32353C), .durationMs = 0, .actionLabel = QStringLiteral("records"),
         .onAction = [&used] { ++used; }, .actionColor = QColor::fromRgba(0xFF82A4FF),
         .tapToDismiss = tapToDismiss});
    QVERIFY(toast && toast->actionButton());
    // The colour is written into the style sheet as lower-case #rrggbb, so the opaque alpha of
    // 0xFF82A4FF does not appear.
    QVERIFY(toast->actionButton()->styleSheet().contains(QStringLiteral("#82a4ff")));
    QTest::qWait(50);
    QVERIFY(toast && toast->isVisible());
    // A tap on the text (not on the action).
    auto* label = toast->findChild<ZrLabel*>();
    // The point is given in the label's own coordinates, near its left end at mid height.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, label->height() / 2));
    if (tapToDismiss) {
      QVERIFY(waitUntil([&] { return toast.isNull(); }));
    } else {
      // A dismissal might need the event loop, so it gets time to happen before the notice is
      // declared still there.
      QTest::qWait(20);
      QVERIFY(toast && toast->isVisible());
    }
    // Holds for both rows: a tap beside the action never counts as using it.
    QCOMPARE(used, 0);
  }
};

QTEST_MAIN(TestToast)
#include "test_toast.moc"
