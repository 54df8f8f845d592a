// The pull-to-refresh list: pulled with the mouse or a wheel past the top,
// even when its content is short; the indicator stays until the action's
// task ends; a second pull joins the running refresh.
#include "test_util.h"
#include "ui/pull_refresh_list.h"

#include <QCoroTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The timer lives in the coroutine's frame, so it survives the suspension; the caller's event loop
// has to run for it to fire.
QCoro::Task<void> sleepMs(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

// Awaits `task`, then sets `*flag`.
QCoro::Task<void> awaitThenSet(QCoro::Task<void> task, bool* flag) {
  co_await std::move(task);
  *flag = true;
}

// Sends one wheel event without a pixel delta or scroll phase, as a notched mouse wheel does. An
// angle of 120 is one notch, so 480 is four.
void wheel(QWidget* target, int angleY) {
  const QPoint at = target->rect().center();
  QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

// Moves in four equal steps: a `dy` of 200 from y = 20 passes 70, 120, 170 and 220. Each move
// names the left button as held, and the release falls where the last move ended.
void drag(QWidget* target, int dy) {
  const QPoint start(100, 20);
  QTest::mousePress(target, Qt::LeftButton, {}, start);
  for (int step = 1; step <= 4; ++step) {
    const QPoint at = start + QPoint(0, dy * step / 4);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
  }
  QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(0, dy));
}

}  // namespace

class TestPullRefreshList : public QObject {
  Q_OBJECT

  std::unique_ptr<PullRefreshList> list;
  int runs = 0;
  // Read when the action starts, so a test may change it after init() but before the refresh.
  int actionMs = 150;

  void fill(int rows) {
    for (int i = 0; i < rows; ++i) {
      auto* row = new QLabel(QStringLiteral("row %1").arg(i));
      row->setFixedHeight(40);
      list->contentLayout()->addWidget(row);
    }
  }

 private slots:
  void init() {
    runs = 0;
    actionMs = 150;
    // A coroutine lambda reaches its captures through the closure, not through its own frame. Both
    // members are therefore used before the suspension; using them after it would need the closure
    // to be still alive.
    list = std::make_unique<PullRefreshList>([this]() -> QCoro::Task<void> {
      ++runs;
      co_await sleepMs(actionMs);
    });
    list->resize(400, 300);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
  }
  void cleanup() { list.reset(); }

  void pulls_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("mouse, short list") << "mouse" << 2 << 200 << true;
    QTest::newRow("mouse, long list") << "mouse" << 40 << 200 << true;
    QTest::newRow("mouse, too short a drag") << "mouse" << 2 << 60 << false;
    QTest::newRow("wheel past the top") << "wheel" << 2 << 480 << true;
    QTest::newRow("a small wheel turn") << "wheel" << 2 << 120 << false;
    // Starts at 600, away from the top, so the same 480 that refreshes a short list must not start
    // a refresh here.
    QTest::newRow("wheel up, long list scrolled down") << "wheel-scrolled" << 40 << 480 << false;
  }
  void pulls() {
    QFETCH(QString, how);
    QFETCH(int, rows);
    QFETCH(int, amount);
    QFETCH(bool, refreshes);
    fill(rows);
    // Lets the layout run first: the scroll bar clamps setValue(600) to its range, which is only
    // known once the rows are laid out.
    QTest::qWait(20);
    QSignalSpy started(list.get(), &PullRefreshList::refreshStarted);
    QSignalSpy finished(list.get(), &PullRefreshList::refreshFinished);
    if (how == "mouse") {
      drag(list->viewport(), amount);
    } else {
      if (how == "wheel-scrolled") list->verticalScrollBar()->setValue(600);
      wheel(list->viewport(), amount);
    }
    QTest::qWait(250);  // past the wheel's pause
    QCOMPARE(started.count(), refreshes ? 1 : 0);
    QCOMPARE(runs, refreshes ? 1 : 0);
    QVERIFY(waitUntil([&] { return !list->refreshing(); }));
    QCOMPARE(finished.count(), refreshes ? 1 : 0);
    QCOMPARE(list->pullDistance(), 0);
  }

  // The indicator shows for as long as the action runs, and a pull during
  // it joins instead of starting another.
  void indicatorLastsAsLongAsTheAction() {
    // Longer than the 200 ms wait below, so the indicator is checked in mid-refresh. With the 150
    // from init() the action would already be over.
    actionMs = 400;
    QWidget* indicator = list->viewport()->findChild<QWidget*>("PullRefreshIndicator");
    QVERIFY(indicator);
    QVERIFY(!indicator->isVisible());
    auto first = list->refresh();
    // No event loop runs between refresh() and these checks, so the refreshing state and the
    // indicator must be set before refresh() returns.
    QVERIFY(list->refreshing());
    QVERIFY(indicator->isVisible());
    drag(list->viewport(), 200);
    auto joined = list->refresh();
    QTest::qWait(200);
    QVERIFY(indicator->isVisible());
    await(std::move(joined));
    await(std::move(first));
    QCOMPARE(runs, 1);
    QVERIFY(!list->refreshing());
    QVERIFY(!indicator->isVisible());
  }

  void failingActionStillEnds() {
    list->setOnRefresh([this]() -> QCoro::Task<void> {
      ++runs;
      // Suspends first, so the exception is thrown on resumption and travels through the task, not
      // straight out of the call.
      co_await sleepMs(20);
      throw std::runtime_error("offline");
    });
    await(list->refresh());
    QCOMPARE(runs, 1);
    QVERIFY(!list->refreshing());
  }

  void closedMidRefreshReleasesJoiners() {
    actionMs = 300;
    auto first = list->refresh();
    auto joined = list->refresh();
    QTest::qWait(20);
    bool released = false;
    // A QCoro task starts at once, so the waiter is already suspended on `joined` when the list is
    // destroyed. `released` must outlive it.
    auto waiter = awaitThenSet(std::move(joined), &released);
    list.reset();
    QVERIFY(waitUntil([&] { return released; }, 2000));
    QTest::qWait(actionMs);  // the first refresh ends quietly
  }
};

QTEST_MAIN(TestPullRefreshList)
#include "test_pull_refresh_list.moc"
