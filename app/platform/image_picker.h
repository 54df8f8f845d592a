// The platform's image picker behind the channel "zr/file_selector".
//
// Method "pickImage" with {"source": "gallery", "maxWidth": n, "maxHeight": n}
// answers null when the user picked nothing, else {"path": <readable file>,
// "name": <file name>}; the plug-in scales larger images down to the bound.
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace zr {

struct PickedImage {
  QString path;  // the file to read the bytes from
  QString name;  // the name the picker reports
};

class ImagePicker {
 public:
  static const QString kChannel;  // "zr/file_selector"
  // One image from the gallery, scaled to fit maxWidth x maxHeight; nothing
  // when the user picked nothing. Throws what the channel throws.
  static QCoro::Task<std::optional<PickedImage>> pickImage(int maxWidth, int maxHeight);
};

}  // namespace zr
