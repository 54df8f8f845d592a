// The platform's image and video picker behind the channel "zr/file_selector".
//
// "pickImage" {"source": "gallery" | "camera", "maxWidth", "maxHeight",
// "quality"} answers null when the user picked nothing, else {"path":
// <readable file>, "name": <file name>, "temporary": <the picker made the
// file>}; "pickImages" answers a list of such maps; "pickVideo" {"source"}
// one or null. The name's extension is that of what the file holds. The plug-in scales images larger
// than the bound down (aspect kept; a bound of 0 leaves that side free) and,
// given a quality of 1 to 100, re-encodes them to JPEG at that quality;
// without one the picked format is kept. Where no camera exists the camera
// sources fail with PlatformException "no_camera".
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace zr {

struct PickedImage {
  QString path;            // the file to read the bytes from
  QString name;            // the name the picker reports
  bool temporary = false;  // a copy the picker made: removed once read
};

// A picked video has the same shape: the file and its name.
using PickedMedia = PickedImage;

enum class PickSource { Gallery, Camera };

class ImagePicker {
 public:
  static const QString kChannel;  // "zr/file_selector"
  // One image from the gallery, scaled to fit maxWidth x maxHeight; nothing
  // when the user picked nothing. Throws what the channel throws.
  static QCoro::Task<std::optional<PickedImage>> pickImage(int maxWidth, int maxHeight);
  // One image from the gallery or one camera photo, at most `maxWidth` wide
  // (0: any width), re-encoded to JPEG at `quality` (1 to 100; 0 keeps the
  // format).
  static QCoro::Task<std::optional<PickedImage>> pickImage(PickSource source, int maxWidth,
                                                           int quality);
  // Several images from the gallery in one pick (at most `limit` when above
  // 0), each bounded and encoded as above; empty when nothing was picked.
  static QCoro::Task<QList<PickedImage>> pickImages(int maxWidth, int quality, int limit = 0);
  // One video from the gallery, or one recorded with the camera.
  static QCoro::Task<std::optional<PickedMedia>> pickVideo(PickSource source);
  // Removes the picked file when the picker made it (a scaled or re-encoded
  // copy, a camera photo or recording); a file of the user's stays. Call it
  // once the bytes have been read and are no longer needed from the file.
  static void release(const PickedImage& picked);
};

}  // namespace zr
