// The error box of the finance lists: the message shown as plain text in the
// down red on a tint of it, with no button.
#include "pages/finance/finance_ui.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QtTest>

using namespace zr;

class TestFinanceErrorBox : public QObject {
  Q_OBJECT

 private slots:
  void look() {
    FinanceErrorBox box("<b>Service busy</b> & retry");
    box.resize(360, 48);
    QCOMPARE(box.message(), QString("<b>Service busy</b> & retry"));
    auto* label = box.findChild<ZrLabel*>();
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->textStyle().color, QColor::fromRgba(0xFFFF6363));
    QCOMPARE(label->textStyle().size, 12.0);
    QVERIFY(box.findChildren<QAbstractButton*>().isEmpty());
    const QImage image = box.grab().toImage();
    // Inside: a red tint over the window colour; the border a stronger one.
    const QColor fill = image.pixelColor(image.width() - 20, image.height() / 2);
    const QColor border = image.pixelColor(image.width() - 20, 0);
    QVERIFY(fill.red() > fill.green() + 10 && fill.red() > fill.blue() + 10);
    QVERIFY(border.red() - border.green() > fill.red() - fill.green());
    const QString dir = QCoreApplication::applicationDirPath() + "/../../screenshots";
    QDir().mkpath(dir);
    QVERIFY(image.save(dir + "/finance_error_box.png"));
  }
};

QTEST_MAIN(TestFinanceErrorBox)
#include "test_finance_error_box.moc"
