// The language screen: its eight rows, the current mark, a choice switching
// the language (and the shell beneath) while the screen stays open, and the
// current row changing nothing.
#include "core/l10n.h"
#include "core/lang.h"
#include "core/prefs.h"
#include "core/tr.h"
#include "ui/zr_card.h"
#include "pages/account/language_page.h"
#include "screen_host.h"

#include <QtTest>

using namespace zr;
using namespace zr::test;

class TestLanguagePage : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDataDir> data;

  static ZrCard* row(QWidget* page, const QString& code) {
    QCoreApplication::processEvents();  // the layout shows a rebuilt list
    for (ZrCard* c : page->findChildren<ZrCard*>("lang_" + code))
      if (c->isVisibleTo(page)) return c;
    return nullptr;
  }

 private slots:
  void initTestCase() { data = std::make_unique<TempDataDir>(); }

  void rows_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("zh-CN") << "zh-CN";
    QTest::newRow("en") << "en";
  }
  void rows() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    ScreenHost host;
    auto* page = host.push(new LanguagePage);
    QCOMPARE(page->findChild<QLabel*>("appBarTitle")->text(), zr::tr("language_select"));
    // Order and contents of the rows: flag, native name, English name only
    // when it differs.
    const QStringList order{"zh-CN", "zh-TW", "en", "ja", "ko", "es", "pt", "hi"};
    const QStringList english{"Simplified Chinese", "Traditional Chinese", "", "Japanese",
                              "Korean", "Spanish", "Portuguese", "Hindi"};
    int lastY = -1;
    for (int i = 0; i < order.size(); ++i) {
      ZrCard* r = row(page, order[i]);
      QVERIFY2(r, qPrintable(order[i]));
      QVERIFY(r->mapTo(page, QPoint()).y() > lastY);
      lastY = r->mapTo(page, QPoint()).y();
      auto* second = r->findChild<QLabel*>("englishName");
      QCOMPARE(second ? second->text() : QString(), english[i]);
      const bool current = order[i] == lang;
      QCOMPARE(r->property("current").toBool(), current);
      QCOMPARE(r->findChild<QLabel*>("checkMark") != nullptr, current);
      QCOMPARE(r->findChild<QLabel*>("nativeName")->font().bold(), current);
    }
    QCOMPARE(row(page, "zh-TW")->findChild<QLabel*>("flag")->text(),
             row(page, "zh-CN")->findChild<QLabel*>("flag")->text());
    host.screenshot("language_" + lang);
  }

  void choosingSwitchesAndStays() {
    L10n::instance().setCode("zh-CN");
    ScreenHost host;
    QPointer<QWidget> oldShell = host.app->shell();
    auto* page = host.push(new LanguagePage);
    QObject::connect(&L10n::instance(), &L10n::changed, host.app.get(), [&] { host.app->rebuild(); });
    tap(row(page, "ja"));
    QCOMPARE(L10n::instance().current(), QString("ja"));
    QCOMPARE(Prefs::getString("zr_lang"), QString("ja"));
    QCOMPARE(host.app->topScreen(), page);
    QVERIFY(host.app->shell() != oldShell.data());
    QVERIFY(row(page, "ja")->property("current").toBool());
    QVERIFY(!row(page, "zh-CN")->property("current").toBool());
    // The title follows the choice at once.
    QCOMPARE(page->findChild<QLabel*>("appBarTitle")->text(), zr::tr("language_select"));
    tap(row(page, "en"));
    QCOMPARE(page->findChild<QLabel*>("appBarTitle")->text(), QString("Select Language"));
    tap(row(page, "ja"));
    // Tapping the current row again changes nothing and writes nothing.
    Prefs::remove("zr_lang");
    int changes = 0;
    QObject::connect(&L10n::instance(), &L10n::changed, page, [&] { ++changes; });
    tap(row(page, "ja"));
    QCOMPARE(changes, 0);
    QVERIFY(!Prefs::contains("zr_lang"));
  }
};

QTEST_MAIN(TestLanguagePage)
#include "test_language_page.moc"
