// Reading a file a slice at a time: the bytes come back whole, a file over
// the limit is refused before anything is read, a missing file fails, and
// the event loop keeps running while a large file is read.
#include "core/file_read.h"
#include "test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zr;
using namespace zr::test;

class TestFileRead : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
  }

 private slots:
  void initTestCase() { QVERIFY(dir.isValid()); }

  void wholeFile_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("slice");
    QTest::newRow("empty") << qint64(0) << qint64(4096);
    QTest::newRow("less than a slice") << qint64(1000) << qint64(4096);
    QTest::newRow("exactly two slices") << qint64(8192) << qint64(4096);
    QTest::newRow("a slice and a bit") << qint64(4097) << qint64(4096);
    QTest::newRow("at the limit") << qint64(10000) << qint64(4096);
  }
  void wholeFile() {
    QFETCH(qint64, size);
    QFETCH(qint64, slice);
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i) bytes[i] = char(i * 7 + i / 251);
    const QString path = write(QStringLiteral("whole_%1").arg(size), bytes);
    QCOMPARE(await(readFileInSlices(path, 10000, slice)), bytes);
  }

  void overTheLimitOrMissing() {
    const QString path = write("over", QByteArray(10001, 'x'));
    auto tooLarge = awaitFailure<FileTooLarge>(readFileInSlices(path, 10000));
    QVERIFY(tooLarge);
    QCOMPARE(tooLarge->size, qint64(10001));
    QCOMPARE(tooLarge->limit, qint64(10000));
    QVERIFY(awaitFailure<FileReadError>(readFileInSlices(dir.filePath("missing"), 10000)));
  }

  // While 50 MB are read in 1 MB slices, a timer that fires whenever the
  // event loop runs gets its turn between slices (counted, not timed: the
  // figure holds on a loaded machine too). A read in one go gives it none.
  void eventLoopRunsDuringARead() {
    QByteArray bytes(qint64(50) << 20, 'a');
    for (qsizetype i = 0; i < bytes.size(); i += 65536) bytes[i] = char(i >> 16);
    const QString path = write("fifty", bytes);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(0);
    QCoro::Task<QByteArray> reading = readFileInSlices(path, qint64(100) << 20);
    const int atStart = ticks;
    const QByteArray read = await(std::move(reading));
    const int during = ticks - atStart;
    ticker.stop();
    QCOMPARE(read.size(), bytes.size());
    QVERIFY(read == bytes);
    QVERIFY2(during >= 25, qPrintable(QString::number(during)));
  }
};

QTEST_GUILESS_MAIN(TestFileRead)
#include "test_file_read.moc"
