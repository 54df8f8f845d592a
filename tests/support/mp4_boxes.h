// Reads what an MP4 (".m4a") file says about its first audio track, from its
// boxes: the track's duration, and the sample entry's codec, rate and
// channels. Enough to check a recording without decoding it.
#pragma once

#include <QByteArray>
#include <QString>

namespace zr::test {

struct Mp4Audio {
  bool valid = false;
  QString brand;            // the major brand of "ftyp"
  QString codec;            // the sample entry's type, "mp4a" for AAC
  int audioObjectType = 0;  // from the decoder configuration: 2 is AAC-LC
  int sampleRate = 0;
  int channels = 0;
  double durationSeconds = 0;  // the track's media duration
};

Mp4Audio readMp4Audio(const QByteArray& file);

}  // namespace zr::test
