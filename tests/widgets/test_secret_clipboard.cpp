// Secrets on the clipboard, with the clearing delay shortened: the copy is
// marked for clipboard managers (and, for Windows, kept out of the history
// and the cloud clipboard), and taken off the clipboard after the delay only
// while it is still there: text the user copied meanwhile stays.
#include "testing/secret_clipboard_testing.h"
#include "ui/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

using namespace zr;

namespace {

constexpr std::chrono::milliseconds kDelay(150);

QClipboard* clipboard() { return QGuiApplication::clipboard(); }

}  // namespace

class TestSecretClipboard : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SecretClipboard::Testing::setClearAfter(kDelay); }
  void cleanupTestCase() { SecretClipboard::Testing::setClearAfter(std::chrono::seconds(60)); }

  void copyIsMarked() {
    SecretClipboard::copy("JBSWY3DPEHPK3PXP");
    const QMimeData* data = clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QString("JBSWY3DPEHPK3PXP"));
    QCOMPARE(data->data(SecretClipboard::kHintFormat), QByteArray("secret"));
    const QString windows = "application/x-qt-windows-mime;value=\"%1\"";
    QVERIFY(data->hasFormat(windows.arg("ExcludeClipboardContentFromMonitorProcessing")));
    QCOMPARE(data->data(windows.arg("CanIncludeInClipboardHistory")), QByteArray(4, '\0'));
    QCOMPARE(data->data(windows.arg("CanUploadToCloudClipboard")), QByteArray(4, '\0'));
  }

  // What the user does before the delay ends, and what the clipboard holds
  // after it.
  void clearedOnlyWhileStillThere_data() {
    QTest::addColumn<QString>("meanwhile");  // "" nothing, else text the user copies
    QTest::addColumn<QString>("after");
    QTest::newRow("left there: cleared") << "" << "";
    QTest::newRow("user copied other text: kept") << "my own note" << "my own note";
    QTest::newRow("user copied the same text elsewhere: kept") << "wc:abc@2?symKey=11" << "wc:abc@2?symKey=11";
  }
  void clearedOnlyWhileStillThere() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, after);
    SecretClipboard::copy("wc:abc@2?symKey=11");
    if (!meanwhile.isEmpty()) clipboard()->setText(meanwhile);
    QVERIFY(SecretClipboard::Testing::clearingDue());
    QTRY_VERIFY_WITH_TIMEOUT(!SecretClipboard::Testing::clearingDue(), 10000);
    QCOMPARE(clipboard()->text(), after);
  }

};

QTEST_MAIN(TestSecretClipboard)
#include "test_secret_clipboard.moc"
