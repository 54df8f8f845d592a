// Recording from the microphone to a file, through the plug-in channel
// "zr/audio_recorder". The file is AAC-LC in an MP4 container (".m4a"); gain
// control, echo cancellation and noise suppression are off.
//
// Operations throw what the channel throws: PlatformException "no_input"
// when there is no input device, "start_failed" or "busy" when the start
// fails, each with the reason as its message.
#pragma once

#include <QCoroTask>
#include <QString>

namespace zr {

struct RecordConfig {
  int bitRate = 128000;
  int sampleRate = 44100;
  int numChannels = 2;
};

struct Amplitude {
  double current = -160.0;  // peak of the newest piece of sound, dBFS
  double max = -160.0;      // highest peak since the start, dBFS
};

class AudioRecorder {
 public:
  static inline const QString channelName = QStringLiteral("zr/audio_recorder");

  // Whether the microphone may be used (the desktop asks nobody: true).
  QCoro::Task<bool> hasPermission();
  // Starts recording into `path`; done once the input runs.
  QCoro::Task<void> start(QString path, RecordConfig config = {});
  // Ends the recording once the file is complete; the file's path, or empty
  // when nothing usable was recorded (or nothing was running).
  QCoro::Task<QString> stop();
  // Ends the recording and deletes its file.
  QCoro::Task<void> cancel();
  QCoro::Task<Amplitude> amplitude();
  QCoro::Task<bool> isRecording();
};

}  // namespace zr
