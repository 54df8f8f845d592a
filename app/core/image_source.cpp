/*
 * Holds the process-wide image source pointer, which stays null until one is installed.
 */
#include "core/image_source.h"

namespace zr {

namespace {
ImageSource*& source() {
  static ImageSource* s = nullptr;
  return s;
}
}  // namespace

ImageSource* ImageSource::installed() { return source(); }
void ImageSource::install(ImageSource* s) { source() = s; }

}  // namespace zr
