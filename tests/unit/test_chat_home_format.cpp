// The chat lists' time labels on the UTC+8 clock (injected "now"), the one
// badge-text rule, grouped member counts and the avatar colour of a name.
#include "core/badge_text.h"
#include "core/chat_time.h"
#include "core/l10n.h"
#include "pages/chat/chat_home_ui.h"

#include <QtTest>

using namespace zr;

// Checks the text and colour helpers of the chat lists with tables: Qt Test runs a slot such as
// timeLabel once for each row its _data partner adds, and QFETCH hands the row's values over. The
// time rows carry their own "now", so the expected labels do not hang on the day the test runs.
// The language code set on the L10n singleton outlives a row, so timeLabel sets it again before it
// asks for a label.
class TestChatHomeFormat : public QObject {
  Q_OBJECT

 private slots:
  // now: 2024-06-10 09:00 on the UTC+8 clock = 2024-06-10T01:00:00Z.
  void timeLabel_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    // Both languages share the same expected texts, so "昨天" is wanted under "en" too: the label
    // does not follow the app's language.
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("zh-CN")}) {
      auto row = [&](const char* name, const char* now, const char* time, const char* expected) {
        QTest::newRow(qPrintable(lang + QStringLiteral(": ") + QLatin1String(name)))
            << lang << QString(now) << QString(time) << QString::fromUtf8(expected);
      };
      const char* now = "2024-06-10T01:00:00Z";
      // 16:00Z plus eight hours is 00:00 on 10 June, the day of "now"; one second less falls on 9
      // June and reads "昨天".
      row("midnight today", now, "2024-06-09T16:00:00Z", "00:00");
      row("a second before midnight", now, "2024-06-09T15:59:59Z", "昨天");
      row("one day earlier", now, "2024-06-08T16:00:00Z", "昨天");
      // 15:59Z is 23:59 on 8 June, a minute before yesterday begins, so the date takes the place
      // of the word.
      row("two days earlier", now, "2024-06-08T15:59:00Z", "06-08");
      row("a month earlier", now, "2024-05-10T01:00:00Z", "05-10");
      row("last year", now, "2023-12-31T15:00:00Z", "12-31");
      row("later today", now, "2024-06-10T00:59:00Z", "08:59");
      // 10:30 on 12 June: a day after "now" gets the clock time, not its date.
      row("future", now, "2024-06-12T02:30:00Z", "10:30");
      // The offset in the text counts; adding eight hours to 08:15 once more would give 16:15.
      row("offset in the text", now, "2024-06-10T08:15:00+08:00", "08:15");
      // 23:59 yesterday on the UTC+8 clock, seen before and after midnight.
      row("23:59 seen the same evening", "2024-06-09T15:59:30Z", "2024-06-09T15:59:00Z", "23:59");
      row("23:59 seen after midnight", "2024-06-09T16:00:30Z", "2024-06-09T15:59:00Z", "昨天");
    }
  }
  void timeLabel() {
    QFETCH(QString, lang);
    QFETCH(QString, now);
    QFETCH(QString, time);
    QFETCH(QString, expected);
    L10n::instance().setCode(lang);
    const QDateTime at = QDateTime::fromString(time, Qt::ISODate);
    const QDateTime clock = QDateTime::fromString(now, Qt::ISODate);
    QVERIFY(at.isValid() && clock.isValid());
    QCOMPARE(chatTimeLabel(at, clock), expected);
    // The same through an injected clock.
    const Clock fixed = Clock::of([clock] { return clock; });
    QCOMPARE(chatTimeLabel(at, fixed), expected);
    QCOMPARE(chatTimeLabel(std::nullopt, fixed), QString());
  }

  void badges_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "";
    QTest::newRow("negative") << qint64(-3) << "";
    QTest::newRow("one") << qint64(1) << "1";
    QTest::newRow("99") << qint64(99) << "99";
    // 99 is the last count shown exactly; from 100 on the text stays "99+".
    QTest::newRow("100") << qint64(100) << "99+";
    QTest::newRow("huge") << qint64(123456) << "99+";
  }
  void badges() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(badgeText(count), text);
  }

  void counts_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << qint64(999) << "999";
    QTest::newRow("thousands") << qint64(1234) << "1,234";
    QTest::newRow("12345") << qint64(12345) << "12,345";
    QTest::newRow("millions") << qint64(1234567) << "1,234,567";
    QTest::newRow("zero") << qint64(0) << "0";
  }
  void counts() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(_fmtCount(count), text);
  }

  // h = (h * 31 + unit) & 0x7FFFFFFF over the UTF-16 units, colour h mod 4
  // (values worked out by hand; the long name overflows 31 bits many times).
  void avatarColours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    QTest::newRow("empty: h 0") << "" << "#82a4ff";
    QTest::newRow("a: 97") << "a" << "#00d7f4";
    QTest::newRow("b: 98") << "b" << "#00e388";
    // 97 * 31 + 98 = 3105, and 3105 mod 4 = 1, the same colour as "a" with 97 mod 4 = 1.
    QTest::newRow("ab: 3105") << "ab" << "#00d7f4";
    QTest::newRow("group name") << QString::fromUtf8("群聊") << "#00e388";
    QTest::newRow("Desk") << "Desk" << "#00d7f4";
    QTest::newRow("200 letters") << QString(200, QChar('z')) << "#82a4ff";
    QTest::newRow("BTC Night Desk") << "BTC Night Desk" << "#82a4ff";
  }
  void avatarColours() {
    QFETCH(QString, name);
    QFETCH(QString, colour);
    // QColor::name() leaves the alpha out, so the next line checks it on its own.
    QCOMPARE(chatAvatarColor(name).name(), colour);
    QCOMPARE(chatAvatarColor(name).alpha(), 255);
  }
};

QTEST_MAIN(TestChatHomeFormat)
#include "test_chat_home_format.moc"
