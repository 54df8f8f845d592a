// Saving PNG bytes: Downloads first, documents otherwise, a bare safe file
// name, files replaced whole, and failures reported as no path.
#include "ui/save_png.h"
#include "test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QByteArray fakePng(char fill, int size) { return QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(size, fill); }

QStringList filesUnder(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

}  // namespace

class TestSavePng : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> root;
  QString downloads, documents;
  bool reportDownloads = true;
  SaveFolders folders;  // where savePngBytes looks for its folder

 private slots:
  void init() {
    root = std::make_unique<QTemporaryDir>();
    downloads = root->filePath(QStringLiteral("home/Downloads"));
    documents = root->filePath(QStringLiteral("home/Documents"));
    QDir().mkpath(downloads);
    QDir().mkpath(documents);
    reportDownloads = true;
    folders = SaveFolders::of([this](QStandardPaths::StandardLocation where) -> QString {
      if (where == QStandardPaths::DownloadLocation) return reportDownloads ? downloads : QString();
      if (where == QStandardPaths::DocumentsLocation) return documents;
      return {};
    });
  }
  void cleanup() { root.reset(); }

  void safeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "tidewell-ai-BTC-1080x1920.png" << "tidewell-ai-BTC-1080x1920.png";
    QTest::newRow("climbs out") << "../../x/BTC.png" << "BTC.png";
    QTest::newRow("absolute") << "/etc/passwd" << "passwd";
    QTest::newRow("windows separators") << "..\\..\\Windows\\evil.png" << "evil.png";
    QTest::newRow("drive and stream") << "C:evil.png:stream" << "C_evil.png_stream";
    QTest::newRow("control characters") << QString("a\nb\tc\x01.png") << "abc.png";
    QTest::newRow("dots only") << ".." << "";
    QTest::newRow("ends in separator") << "pics/" << "";
    QTest::newRow("leading dots and spaces") << " ..hidden.png. " << "hidden.png";
    QTest::newRow("wildcards") << "a*b?.png" << "a_b_.png";
    QTest::newRow("chinese kept") << "海报.png" << "海报.png";
  }
  void safeNames() {
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(safeFileName(name), safe);
  }

  void writesIntoDownloads() {
    const QByteArray bytes = fakePng('a', 300);
    const std::optional<QString> path = await(savePngBytes(bytes, QStringLiteral("tidewell-ai-BTC-story.png"), folders));
    QVERIFY(path.has_value());
    QCOMPARE(*path, downloads + QStringLiteral("/tidewell-ai-BTC-story.png"));
    QFile f(*path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
  }

  void unsafeNameStaysInDownloads() {
    const std::optional<QString> path = await(savePngBytes(fakePng('b', 10), QStringLiteral("../../x/BTC.png"), folders));
    QVERIFY(path.has_value());
    QCOMPARE(*path, downloads + QStringLiteral("/BTC.png"));
    QCOMPARE(filesUnder(root->path()), QStringList{QStringLiteral("home/Downloads/BTC.png")});
  }

  void sameNameReplaces() {
    const std::optional<QString> first = await(savePngBytes(fakePng('c', 5000), QStringLiteral("p.png"), folders));
    const QByteArray shorter = fakePng('d', 20);
    const std::optional<QString> second = await(savePngBytes(shorter, QStringLiteral("p.png"), folders));
    QVERIFY(first && second);
    QCOMPARE(*second, *first);
    QFile f(*second);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), shorter);  // whole file replaced, nothing of the longer one left
    QCOMPARE(filesUnder(root->path()), QStringList{QStringLiteral("home/Downloads/p.png")});
  }

  void documentsWhenNoDownloads() {
    reportDownloads = false;
    const std::optional<QString> path = await(savePngBytes(fakePng('e', 10), QStringLiteral("x.png"), folders));
    QVERIFY(path.has_value());
    QCOMPARE(*path, documents + QStringLiteral("/x.png"));
    QVERIFY(QFile::exists(*path));
  }

  void failuresGiveNoPath() {
    // No usable name.
    QVERIFY(!await(savePngBytes(fakePng('f', 10), QStringLiteral(".."), folders)).has_value());
    // No folder at all.
    folders = SaveFolders::of([](QStandardPaths::StandardLocation) { return QString(); });
    QVERIFY(!await(savePngBytes(fakePng('f', 10), QStringLiteral("x.png"), folders)).has_value());
    // A folder that cannot be made (a file is in the way).
    QFile blocker(root->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blocked = root->filePath(QStringLiteral("blocker/Downloads"));
    folders = SaveFolders::of([blocked](QStandardPaths::StandardLocation) { return blocked; });
    QVERIFY(!await(savePngBytes(fakePng('f', 10), QStringLiteral("x.png"), folders)).has_value());
    // A file name taken by a folder.
    folders = SaveFolders::of([this](QStandardPaths::StandardLocation) { return downloads; });
    QVERIFY(QDir(downloads).mkdir(QStringLiteral("taken.png")));
    QVERIFY(!await(savePngBytes(fakePng('f', 10), QStringLiteral("taken.png"), folders)).has_value());
  }

  // The real folder lookup: the platform's Downloads folder.
  void platformDownloads() {
    folders = SaveFolders();  // the platform's folders
    const QString home = root->filePath(QStringLiteral("realhome"));
    QDir().mkpath(home + QStringLiteral("/.config"));
    QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n");
    dirs.close();
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    const std::optional<QString> path = await(savePngBytes(fakePng('g', 10), QStringLiteral("a/../b.png"), folders));
    qputenv("HOME", oldHome);
    if (oldConfig.isEmpty())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", oldConfig);
    QVERIFY(path.has_value());
    QCOMPARE(*path, home + QStringLiteral("/Dl/b.png"));
    QVERIFY(QFile::exists(*path));
  }
};

QTEST_GUILESS_MAIN(TestSavePng)
#include "test_save_png.moc"
