// The modal bottom sheet: opening over the window, the result it closes
// with, the ways to dismiss it, dragging between limits, and a window that
// goes away under an open sheet.
#include "test_util.h"
#include "ui/bottom_sheet.h"
#include "ui/theme.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Runs a BottomSheet inside an 800 by 600 window that is built anew for each test. makeContent
// supplies content whose button closes the sheet with a preset result, and settle waits out the
// slide before resting geometry is read or the sheet is clicked. showSheet gives a task that
// yields the result, while openSheet gives the sheet itself, so a test can inspect it and end it
// with finish. A dismissed sheet, or one whose window is destroyed, must yield an invalid
// QVariant.
QWidget* makeContent(QVariant result) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* button = new QPushButton(QStringLiteral("pick"), content);
  button->setObjectName(QStringLiteral("pick"));
  // The content exists before its sheet does, so the click passes the button itself and close has
  // to find the sheet from there. The result is captured by value and outlives this call.
  QObject::connect(button, &QPushButton::clicked, button,
                   [button, result] { BottomSheet::close(button, result); });
  layout->addWidget(button);
  layout->addStretch(1);
  return content;
}

// Waits for the sheet's slide to end.
void settle() { QTest::qWait(BottomSheet::kAnimationMs + 80); }

}  // namespace

class TestBottomSheet : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window;

 private slots:
  void init() {
    // Opening and closing leave nothing in the log (an animation that
    // outlived its target used to warn at every start and stop).
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Aa]nimation")));
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  // Resetting an empty pointer does nothing, so windowGoneEndsTheWait may destroy the window
  // before this runs.
  void cleanup() { window.reset(); }

  void closesWithTheContentsResult() {
    auto task = BottomSheet::showSheet(window.get(), makeContent(QStringLiteral("BTC")),
                                       {.heightFactor = 0.6});
    settle();
    const auto sheets = BottomSheet::shownIn(window.get());
    QCOMPARE(sheets.size(), 1);
    BottomSheet* sheet = sheets.first();
    // Covers the window; the panel is 60 % of its height, at the bottom.
    QCOMPARE(sheet->geometry(), window->rect());
    // 0.6 of 600 is 360, which puts the panel's top edge at y = 240.
    QCOMPARE(sheet->panel()->geometry(), QRect(0, 600 - 360, 800, 360));
    auto* pick = sheet->findChild<QPushButton*>("pick");
    QTest::mouseClick(pick, Qt::LeftButton);
    QCOMPARE(await(std::move(task)).toString(), QString("BTC"));
    // The result can arrive while the panel still slides out, so the sheet gets time to go before
    // the window must be free of it.
    settle();
    QVERIFY(BottomSheet::shownIn(window.get()).isEmpty());
    QVERIFY(window->findChildren<BottomSheet*>().isEmpty());
  }

  void dismissals_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<bool>("closes");
    QTest::newRow("backdrop click") << "backdrop" << true << true;
    QTest::newRow("escape") << "escape" << true << true;
    QTest::newRow("back button") << "back" << true << true;
    QTest::newRow("panel click stays") << "panel" << true << false;
    QTest::newRow("not dismissible: backdrop") << "backdrop" << false << false;
    QTest::newRow("not dismissible: escape") << "escape" << false << false;
  }
  void dismissals() {
    QFETCH(QString, how);
    QFETCH(bool, dismissible);
    QFETCH(bool, closes);
    // With factor 0.5 the panel fills y 300 to 599, so a click at y = 50 lands on the backdrop and
    // one at y = 590 on the panel.
    BottomSheet* sheet = BottomSheet::openSheet(window.get(), makeContent(1),
                                                {.heightFactor = 0.5, .dismissible = dismissible});
    QVERIFY(sheet);
    settle();
    if (how == "backdrop")
      QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(400, 50));
    else if (how == "back")
      QTest::mouseClick(sheet, Qt::BackButton, {}, QPoint(400, 50));
    else if (how == "panel")
      QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(400, 590));
    else
      QTest::keyClick(sheet, Qt::Key_Escape);
    // Read right after the event with no wait: closing() has to change at once, not when the slide
    // out ends.
    QCOMPARE(sheet->closing(), closes);
    if (closes) {
      const QVariant result = await(sheet->result());
      QVERIFY(!result.isValid());  // dismissed: no result
    } else {
      sheet->finish(7);
    }
  }

  void dragsBetweenLimits_data() {
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("expected");
    // Up is negative. From 0.7 of 600, which is 420 px, 60 px up gives 480 px or 0.8; 500 px
    // either way would pass a limit, so the factor stops at 0.92 or 0.4.
    QTest::newRow("up within") << -60 << 0.8;
    QTest::newRow("far up stops at the top limit") << -500 << 0.92;
    QTest::newRow("far down stops at the bottom limit") << 500 << 0.4;
  }
  void dragsBetweenLimits() {
    QFETCH(int, dy);
    QFETCH(double, expected);
    BottomSheet* sheet = BottomSheet::openSheet(
        window.get(), makeContent(1),
        {.heightFactor = 0.7, .draggable = true, .minFactor = 0.4, .maxFactor = 0.92});
    settle();
    QWidget* handle = sheet->findChild<QWidget*>("BottomSheetHandle");
    QVERIFY(handle);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy)),
                     QPointF(handle->mapToGlobal(start + QPoint(0, dy))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
    // 0.005 of 600 is 3 px, which leaves room for rounding to whole pixels.
    QVERIFY(qAbs(sheet->heightFactor() - expected) < 0.005);
    QCOMPARE(sheet->panel()->height(), int(600 * sheet->heightFactor()));
    sheet->finish();
  }

  // Closed while it still slides up, then reopened: the slide out takes over
  // from where it was, and the log stays quiet.
  void closesWhileOpening() {
    for (int round = 0; round < 3; ++round) {
      BottomSheet* sheet = BottomSheet::openSheet(window.get(), makeContent(round), {.heightFactor = 0.5});
      QVERIFY(sheet);
      QTest::qWait(BottomSheet::kAnimationMs / 4);
      // A panel fully out of view has its top at 600, so a smaller y proves that the slide has
      // begun.
      QVERIFY(sheet->panel()->y() < 600);
      QPointer<BottomSheet> guard(sheet);
      sheet->finish(round);
      // The guard turns null when the sheet is deleted, so this waits for its destruction and not
      // merely for it to be hidden.
      QTRY_VERIFY_WITH_TIMEOUT(!guard, 5000);
    }
    QVERIFY(window->findChildren<BottomSheet*>().isEmpty());
  }

  void windowGoneEndsTheWait() {
    auto task = BottomSheet::showSheet(window.get(), makeContent(1));
    settle();
    // The sheet goes with its window, and the task must still finish instead of waiting forever.
    window.reset();
    QVERIFY(!await(std::move(task)).isValid());
  }

  void followsTheWindowsSize() {
    BottomSheet* sheet = BottomSheet::openSheet(window.get(), makeContent(1), {.heightFactor = 0.5});
    settle();
    window->resize(1000, 700);
    QTest::qWait(20);
    QCOMPARE(sheet->geometry(), QRect(0, 0, 1000, 700));
    // Half of the new height of 700 is 350, so the factor is kept and not the old 300 px.
    QCOMPARE(sheet->panel()->geometry(), QRect(0, 350, 1000, 350));
    sheet->finish();
  }
};

QTEST_MAIN(TestBottomSheet)
#include "test_bottom_sheet.moc"
