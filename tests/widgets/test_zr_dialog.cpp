// ZrDialog::ask: the code of the button that closed the dialog, 0 when it is
// dismissed, and 0 as well when the page that owns the open dialog is
// destroyed (a forced logout, the shell rebuilt for a new language): a
// coroutine waiting on it must not hang.
#include "ui/zr_dialog.h"
#include "ui/zr_spinner.h"
#include "test_util.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace zr;
using namespace zr::test;

namespace {

struct Outcome {
  bool done = false;
  int code = -1;
  bool pageGoneAtResume = false;
};

// What a screen does: ask, then look whether it still exists.
QCoro::Task<void> askFrom(QPointer<QWidget> page, ZrDialog* dialog, std::shared_ptr<Outcome> out) {
  const int code = co_await ZrDialog::ask(dialog);
  out->code = code;
  out->pageGoneAtResume = page.isNull();
  out->done = true;
}

}  // namespace

class TestZrDialog : public QObject {
  Q_OBJECT

 private slots:
  void endings_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("pageGone");
    QTest::newRow("button") << "button" << 2 << false;
    QTest::newRow("dismissed") << "reject" << 0 << false;
    QTest::newRow("page destroyed") << "page" << 0 << true;
    QTest::newRow("dialog destroyed") << "dialog" << 0 << false;
  }
  void endings() {
    QFETCH(QString, ending);
    QFETCH(int, code);
    QFETCH(bool, pageGone);
    auto* page = new QWidget;
    page->resize(400, 300);
    page->show();
    auto* dialog = new ZrDialog(page, QStringLiteral("Title"));
    QAbstractButton* ok = dialog->addButton(QStringLiteral("OK"), 2);
    auto out = std::make_shared<Outcome>();
    auto running = askFrom(QPointer<QWidget>(page), dialog, out);
    QVERIFY(waitUntil([&] { return dialog->isVisible(); }));
    QVERIFY(!out->done);

    QPointer<ZrDialog> watched = dialog;
    if (ending == "button") ok->click();
    if (ending == "reject") dialog->reject();
    if (ending == "page") delete page;
    if (ending == "dialog") delete dialog;

    QVERIFY(waitUntil([&] { return out->done; }));
    QCOMPARE(out->code, code);
    QCOMPARE(out->pageGoneAtResume, pageGone);
    QVERIFY(waitUntil([&] { return watched.isNull(); }));  // the dialog does not linger
    if (ending != "page") delete page;
  }

  // The shared spinner runs its frame timer only while it can be seen:
  // not before its screen shows, not while it or its screen is hidden.
  void spinnerTurnsOnlyWhileShown() {
    auto timers = [](QObject* o) { return QAbstractEventDispatcher::instance()->registeredTimers(o).size(); };
    QWidget screen;
    screen.resize(200, 100);
    auto* spinner = new ZrSpinner(24, Qt::white, &screen);
    QCOMPARE(timers(spinner), 0);  // built, never shown
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(timers(spinner), 1);
    spinner->hide();
    QCOMPARE(timers(spinner), 0);
    spinner->show();
    QCOMPARE(timers(spinner), 1);
    screen.hide();  // the screen goes (another page, the tray)
    QCOMPARE(timers(spinner), 0);
    screen.show();
    QCOMPARE(timers(spinner), 1);
  }
};

QTEST_MAIN(TestZrDialog)
#include "test_zr_dialog.moc"
