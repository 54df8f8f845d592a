// The toolkit's own cost, for the start-up bench: a bare Qt Widgets window
// of the app's size (1280 x 720 at 10, 10) filled with one colour, nothing
// else. bench_startup measures it beside the app.
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("zr bare window"));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0x2E, 0x5C, 0xFF));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.setGeometry(10, 10, 1280, 720);
  window.show();
  return app.exec();
}
