// A second reference for bench_startup: the bare window with the texts of the
// app's first screen on it (the logged-out desktop shell's sidebar, header and
// overview), in the app's faces, weights and sizes, and nothing else: no
// network, no stores, no pictures. Measured with
//   bench_startup --bare build/out/bench_text_window
// it shows what drawing those texts costs the toolkit, apart from the app.
// The fill colour and the empty middle are what the bench looks for.
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <iterator>

namespace {

struct Text {
  const char* text;
  const char* family;
  int pixelSize;
  int weight;
};

// The first screen's texts, top to bottom: sidebar, then header and overview.
const Text kSidebar[] = {
    {"Tidewell", "Space Grotesk", 18, 700}, {"Alpha", "JetBrains Mono", 12, 700},
    {"MAINNET SYNC", "JetBrains Mono", 12, 500}, {"市场", "JetBrains Mono", 12, 400},
    {"总览", "Inter", 13, 700},            {"行情", "Inter", 13, 400},
    {"多维", "Inter", 13, 400},            {"爆仓", "Inter", 13, 400},
    {"巨鲸", "Inter", 13, 400},            {"费率", "Inter", 13, 400},
    {"内容", "JetBrains Mono", 12, 400},   {"资讯", "Inter", 13, 400},
    {"星球", "Inter", 13, 400},            {"AI", "Inter", 13, 400},
    {"聊天", "Inter", 13, 400},            {"账户", "JetBrains Mono", 12, 400},
    {"理财", "Inter", 13, 400},            {"充值", "Inter", 13, 400},
    {"提现", "Inter", 13, 400},            {"团队", "Inter", 13, 400},
    {"资产", "Inter", 13, 400},            {"我的", "Inter", 13, 400},
};
const Text kPage[] = {
    {"总览", "Space Grotesk", 16, 700},        {"DESKTOP", "JetBrains Mono", 12, 400},
    {"全网市场全景", "Inter", 15, 700},        {"BULL DOMINANT", "JetBrains Mono", 12, 700},
    {"24H 总市值", "Inter", 12, 400},          {"24H 成交额", "Inter", 12, 400},
    {"多头主导指数", "Inter", 12, 400},        {"$2.43T", "Space Grotesk", 20, 700},
    {"$87.1B", "Space Grotesk", 20, 700},      {"52%", "Space Grotesk", 20, 700},
    {"+1.82%", "JetBrains Mono", 12, 600},     {"情绪指数", "Inter", 14, 700},
    {"64", "Space Grotesk", 24, 700},          {"贪婪", "Inter", 14, 700},
    {"实时 · 贪婪", "Inter", 12, 400},         {"24H 爆仓", "Inter", 14, 700},
    {"$2.05亿", "Space Grotesk", 20, 700},     {"多 $1.06亿  空 $9917.8万", "JetBrains Mono", 12, 600},
    {"主流资产速览", "Inter", 13, 700},        {"24H", "JetBrains Mono", 12, 400},
    {"BTC", "Inter", 14, 700},                 {"/USDT", "Inter", 12, 400},
    {"$67,250.40", "JetBrains Mono", 14, 600}, {"+2.31%", "JetBrains Mono", 12, 600},
    {"ETH", "Inter", 14, 700},                 {"$3,481.30", "JetBrains Mono", 14, 600},
    {"SOL", "Inter", 14, 700},                 {"$172.43", "JetBrains Mono", 14, 600},
    {"SUI", "Inter", 14, 700},                 {"-2.35%", "JetBrains Mono", 12, 600},
    {"巨鲸异动速递", "Inter", 13, 700},        {"实时同步中", "Inter", 12, 600},
    {"加仓开仓", "Inter", 12, 700},            {"1分钟前", "Inter", 12, 400},
    {"巨鲸地址 0xa55b...7bf8 在 Hyperliquid 加仓/开仓 ETH，仓位规模约 $1285.4万。", "Inter", 13, 400},
};

QLabel* label(const Text& t, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(t.text), parent);
  QFont font;
  font.setFamilies({QString::fromLatin1(t.family), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(t.pixelSize);
  font.setWeight(QFont::Weight(t.weight));
  l->setFont(font);
  return l;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QDir fonts(QStringLiteral(ZR_FONT_DIR));
  for (const QString& file : fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}))
    QFontDatabase::addApplicationFont(fonts.filePath(file));

  QWidget window;
  window.setWindowTitle(QStringLiteral("zr bare window"));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0x2E, 0x5C, 0xFF));
  palette.setColor(QPalette::WindowText, Qt::white);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  auto* grid = new QGridLayout(&window);
  int row = 0;
  for (const Text& t : kSidebar) grid->addWidget(label(t, &window), row++, 0);
  grid->setColumnMinimumWidth(1, 560);  // the middle stays the fill colour
  grid->setColumnStretch(1, 1);
  const int pageTexts = int(std::size(kPage));
  for (int i = 0; i + 1 < pageTexts; ++i) grid->addWidget(label(kPage[i], &window), i / 2, 2 + i % 2);
  grid->addWidget(label(kPage[pageTexts - 1], &window), pageTexts / 2, 2, 1, 2);
  window.setGeometry(10, 10, 1280, 720);
  window.show();
  return app.exec();
}
