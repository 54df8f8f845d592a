// Channel "zr/tray": the app's icon in the system tray, with its tool-tip and
// context menu (Qt's system tray icon, on Linux and Windows alike).
//
// Methods (arguments -> answer):
//   setIcon (file path)        -> null; fails "icon_unreadable" when the file
//       is not an image; the icon is shown from then on
//   setToolTip (text)          -> null
//   setContextMenu (items)     -> null; items is a list of maps with "key",
//       "label", optional "disabled" (bool) and "type" ("normal" or
//       "separator"); the menu replaces the earlier one
//   destroy ()                 -> null; the icon and its menu are removed
// Events are sent to the app on "zr/tray/events":
//   "onTrayIconMouseDown" (the icon was clicked with the main button),
//   "onTrayIconRightMouseDown" (the icon's context was asked for),
//   "onTrayMenuItemClick" with the item's map {"key", "label"}.
// The context menu itself is opened by the tray.
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QtEndian>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString kChannel = QStringLiteral("zr/tray");
const QString kEventChannel = QStringLiteral("zr/tray/events");

// The images of an icon file (.ico), or none when the file is not one or an
// entry does not decode. Icon files keep their large images as embedded PNG,
// and the generic reader decodes those by asking every image-format plug-in
// whether it knows the data (loading them all, svg too); here each entry is
// read with its own decoder: PNG as PNG, the others as a one-entry icon file.
QList<QImage> readIconFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
  const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
  constexpr qsizetype kHeader = 6, kEntry = 16;
  if (bytes.size() < kHeader || u16(0) != 0 || u16(2) != 1 || u16(4) == 0) return {};
  const int count = u16(4);
  if (bytes.size() < kHeader + kEntry * count) return {};
  QList<QImage> images;
  for (int i = 0; i < count; ++i) {
    const qsizetype entry = kHeader + kEntry * i;
    const quint32 size = u32(entry + 8), offset = u32(entry + 12);
    if (offset > quint32(bytes.size()) || size > quint32(bytes.size()) - offset) return {};
    const QByteArray data = bytes.mid(offset, size);
    QByteArray format = "png";
    QByteArray single = data;
    if (!data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) {
      format = "ico";
      single = bytes.left(kHeader);
      qToLittleEndian<quint16>(1, single.data() + 4);
      single += bytes.mid(entry, kEntry);
      qToLittleEndian<quint32>(quint32(kHeader + kEntry), single.data() + kHeader + 12);
      single += data;
    }
    QBuffer buffer(&single);
    QImageReader reader(&buffer, format);
    // Only the decoder of that format, without asking the others.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) return {};
    images << image;
  }
  return images;
}

void sendEvent(const QString& method, const QVariant& arguments = {}) {
  zr::MethodChannel events(kEventChannel);
  auto ignored = events.invokeMethod(method, arguments);
  Q_UNUSED(ignored);
}

struct Tray {
  QPointer<QSystemTrayIcon> icon;
  QPointer<QMenu> menu;

  QSystemTrayIcon* ensureIcon() {
    if (icon) return icon;
    icon = new QSystemTrayIcon(QCoreApplication::instance());
    icon->setObjectName(QStringLiteral("zr_tray_icon"));
    QObject::connect(icon, &QSystemTrayIcon::activated,
                     [](QSystemTrayIcon::ActivationReason reason) {
                       if (reason == QSystemTrayIcon::Trigger)
                         sendEvent(QStringLiteral("onTrayIconMouseDown"));
                       else if (reason == QSystemTrayIcon::Context)
                         sendEvent(QStringLiteral("onTrayIconRightMouseDown"));
                     });
    return icon;
  }

  void setIcon(const QString& path, const zr::MethodResult& result) {
    // The file must hold an image that actually decodes, not just its header.
    QIcon image;
    const QList<QImage> entries = readIconFile(path);
    // A tray draws its icons at most 64 pixels wide, even on a dense screen:
    // larger entries (an icon file's 256 px one takes 256 KB) are kept only
    // when the file has nothing smaller.
    constexpr int kLargestDrawn = 64;
    const bool hasSmall = std::any_of(entries.begin(), entries.end(), [](const QImage& e) {
      return e.width() <= kLargestDrawn && e.height() <= kLargestDrawn;
    });
    for (const QImage& entry : entries)
      if (!hasSmall || (entry.width() <= kLargestDrawn && entry.height() <= kLargestDrawn))
        image.addPixmap(QPixmap::fromImage(entry));
    if (entries.isEmpty()) {
      QImageReader reader(path);
      if (path.isEmpty() || !reader.canRead() || reader.read().isNull()) {
        result.error(QStringLiteral("icon_unreadable"),
                     QStringLiteral("%1: %2").arg(path, reader.errorString()));
        return;
      }
      image = QIcon(path);
    }
    QSystemTrayIcon* tray = ensureIcon();
    tray->setIcon(image);
    tray->show();
    result.success();
  }

  void setContextMenu(const QVariantList& items) {
    auto* next = new QMenu;
    next->setObjectName(QStringLiteral("zr_tray_menu"));
    for (const QVariant& v : items) {
      const QVariantMap item = v.toMap();
      if (item.value(QStringLiteral("type")).toString() == QLatin1String("separator")) {
        next->addSeparator();
        continue;
      }
      const QString key = item.value(QStringLiteral("key")).toString();
      const QString label = item.value(QStringLiteral("label")).toString();
      QAction* action = next->addAction(label);
      action->setData(key);
      action->setEnabled(!item.value(QStringLiteral("disabled")).toBool());
      QObject::connect(action, &QAction::triggered, [key, label] {
        QVariantMap clicked;
        clicked.insert(QStringLiteral("key"), key);
        clicked.insert(QStringLiteral("label"), label);
        sendEvent(QStringLiteral("onTrayMenuItemClick"), clicked);
      });
    }
    ensureIcon()->setContextMenu(next);
    if (menu) menu->deleteLater();
    menu = next;
  }

  void destroy() {
    if (icon) {
      icon->hide();
      icon->deleteLater();
    }
    if (menu) menu->deleteLater();
    icon = nullptr;
    menu = nullptr;
  }
};

Tray& tray() {
  static Tray t;
  return t;
}

}  // namespace

ZR_PLUGIN_EXPORT void ZrTrayPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(kChannel).setMethodCallHandler(
      [](const zr::MethodCall& call, zr::MethodResult result) {
        const QString& m = call.method;
        if (m == QLatin1String("setIcon")) {
          tray().setIcon(call.arguments.toString(), result);
        } else if (m == QLatin1String("setToolTip")) {
          tray().ensureIcon()->setToolTip(call.arguments.toString());
          result.success();
        } else if (m == QLatin1String("setContextMenu")) {
          tray().setContextMenu(call.arguments.toList());
          result.success();
        } else if (m == QLatin1String("destroy")) {
          tray().destroy();
          result.success();
        } else {
          result.notImplemented();
        }
      });
}
