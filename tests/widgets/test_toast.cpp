// Floating notices: one at a time, at the bottom of the screen's window, in
// the normal or the error colour, gone after their time, and none for a
// screen that has closed.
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

class TestToast : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window;
  QWidget* screen = nullptr;  // a screen inside the window

 private slots:
  void init() {
    window = std::make_unique<QWidget>();
    window->resize(500, 400);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, argb(ZrColors::background));
    window->setPalette(p);
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    screen = new QWidget;
    layout->addWidget(screen);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  void cleanup() { window.reset(); }

  void showsAtTheBottom_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<QColor>("background");
    QTest::newRow("normal") << false << argb(ZrColors::surfaceHigh);
    QTest::newRow("error") << true << withOpacity(ZrColors::down, 0.9);
  }
  void showsAtTheBottom() {
    QFETCH(bool, error);
    QFETCH(QColor, background);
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
    QCOMPARE(window->width() - 1 - toast->geometry().right(), ZrToast::kMarginH);
    QCOMPARE(window->height() - 1 - toast->geometry().bottom(), ZrToast::kMarginBottom);
    const QImage img = shot(window.get(), argb(ZrColors::background));
    const QColor expected = over(background, argb(ZrColors::background));
    const QColor got = img.pixelColor(toast->geometry().left() + 4, toast->geometry().center().y());
    QVERIFY2(near(got, expected), qPrintable(describe(got) + " vs " + describe(expected)));

    // It follows the window's size.
    window->resize(700, 300);
    QTRY_COMPARE(toast->geometry().bottom(), 300 - 1 - ZrToast::kMarginBottom);
    QCOMPARE(toast->width(), 700 - 2 * ZrToast::kMarginH);
  }

  void secondReplacesFirst() {
    QPointer<ZrToast> first = showToast(screen, QStringLiteral("one"));
    QPointer<ZrToast> second = showToast(screen, QStringLiteral("two"), true);
    QVERIFY(second);
    const QList<ZrToast*> shown = ZrToast::shownIn(window.get());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0], second.data());
    QCOMPARE(shown[0]->text(), QStringLiteral("two"));
    QVERIFY(waitUntil([&] { return first.isNull(); }));
    QVERIFY(second);
    // Notices from another screen of the same window replace it too.
    auto* other = new QWidget;
    window->layout()->addWidget(other);
    showToast(other, QStringLiteral("three"));
    QCOMPARE(ZrToast::shownIn(window.get()).size(), 1);
    QCOMPARE(ZrToast::shownIn(window.get())[0]->text(), QStringLiteral("three"));
  }

  void nothingForAClosedScreen() {
    QPointer<QWidget> gone = new QWidget;
    delete gone.data();
    QVERIFY(!showToast(gone, QStringLiteral("late")));

    window->close();
    QVERIFY(!showToast(screen, QStringLiteral("late")));
    QCOMPARE(window->findChildren<ZrToast*>().size(), 0);

    // A screen taken out of its window (popped, not yet deleted).
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    screen->setParent(nullptr);
    QVERIFY(!showToast(screen, QStringLiteral("late")));
    QCOMPARE(window->findChildren<ZrToast*>().size(), 0);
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
    QPointer<ZrToast> toast = showNotice(screen, QStringLiteral("friend request"),
                                         {.background = argb(ZrColors::surfaceHighest), .durationMs = 0,
                                          .actionLabel = QStringLiteral("view"), .onAction = [&used] { ++used; }});
    QVERIFY(toast && toast->actionButton());
    QTest::qWait(50);
    QVERIFY(toast && toast->isVisible());
    static_cast<QPushButton*>(toast->actionButton())->click();
    QCOMPARE(used, 1);
    QVERIFY(waitUntil([&] { return toast.isNull(); }));
  }
};

QTEST_MAIN(TestToast)
#include "test_toast.moc"
