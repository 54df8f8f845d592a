// zr_call_peer: one user of the app's call engine in a process of its own
// (the event socket, the session and the call engine are one per process),
// with the real WebRTC plug-in, driven by lines on its standard input and
// telling what happens in lines on its standard output. Tests and benchmarks
// run two of them against the fake back-end; by hand, against the demo
// back-end (scripts/run), one calls the other.
//
// Usage: ZR_BACKEND_URL=http://127.0.0.1:PORT zr_call_peer
//            (--login USER:PASSWORD | --token TOKEN --id ID --name NAME)
//            [--second-ms N]   (the length of one second of the call timers)
// Input lines:
//   call ID NAME    starts a call to user ID
//   accept | reject | hangup | mute
//   level           prints "level <dB>" (what this side plays; -inf: silence)
//   status          prints "status pipelines=N captures=N" (what the plug-in holds)
//   quality         prints "quality rtt=.. jitter=.. loss=.. sent=.. recv=.."
//   path            prints "path <type>", the candidate type of the chosen
//                   local candidate (host, srflx, prflx, relay; none)
//   quit
// Output lines: "ready <user id>", "phase <name>" at every change, "ended
// <reason>", "notice <text>", "error <text>" and the answers above, each
// with the milliseconds since the start after a tab ("phase connected\t1234").
// The session token is never printed.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "fake_secure_store.h"
#include "platform/webrtc.h"
#include "services/account/auth_store.h"
#include "services/call/call_service.h"
#include "services/chat/chat_ws.h"
#include "session_fixture.h"
#include "testing/auth_store_testing.h"
#include "testing/call_service_testing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <unistd.h>

extern "C" void ZrWebRtcPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;

namespace {

QElapsedTimer clock_;

void say(const QString& line) {
  std::printf("%s\t%lld\n", line.toUtf8().constData(), static_cast<long long>(clock_.elapsed()));
  std::fflush(stdout);
}

QString opt(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("none"); }

QCoro::Task<void> logInWith(QStringList args) {
  const int login = args.indexOf(QStringLiteral("--login"));
  try {
    if (login >= 0 && login + 1 < args.size()) {
      const QString pair = args.at(login + 1);
      const QString user = pair.section(QLatin1Char(':'), 0, 0);
      const QString pass = pair.section(QLatin1Char(':'), 1);
      const QString none;
      co_await AuthStore::instance().login(user, pass, none);
    } else {
      const auto value = [&](const char* name) {
        const int i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
      };
      const QJsonObject answer = test::loginAnswer(value("--token"), value("--id").toLongLong(), value("--name"));
      co_await AuthStore::Testing::applyToken(AuthStore::instance(), answer);
    }
  } catch (const std::exception& e) {
    say(QStringLiteral("error login failed: ") + QString::fromUtf8(e.what()));
    QCoreApplication::exit(2);
    co_return;
  }
  ChatWs::instance().connect();
  // What the app does once its first screen is drawn (this user has none).
  CallService::instance().prepareMedia();
  say(QStringLiteral("ready ") + opt(AuthStore::instance().id()));
}

QCoro::Task<void> run(QString line) {
  const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) co_return;
  const QString& command = words.first();
  CallService& calls = CallService::instance();
  try {
    if (command == QLatin1String("call") && words.size() >= 3) {
      const QString name = words.mid(2).join(QLatin1Char(' '));
      const bool started = co_await calls.startCall(words.at(1).toLongLong(), name);
      if (!started) say(QStringLiteral("error the call did not start"));
    } else if (command == QLatin1String("accept")) {
      co_await calls.accept();
    } else if (command == QLatin1String("reject")) {
      calls.reject();
    } else if (command == QLatin1String("hangup")) {
      calls.hangup();
    } else if (command == QLatin1String("mute")) {
      co_await calls.toggleMute();
    } else if (command == QLatin1String("level")) {
      const std::optional<int> pc = CallService::Testing::peer(calls);
      double level = -INFINITY;
      if (pc) {
        const int id = *pc;
        level = co_await WebRtc::instance()->playoutLevel(id);
      }
      say(QStringLiteral("level ") + (std::isfinite(level) ? QString::number(level, 'f', 1) : QStringLiteral("-inf")));
    } else if (command == QLatin1String("status")) {
      const QVariantMap status = co_await WebRtc::instance()->status();
      say(QStringLiteral("status pipelines=%1 captures=%2")
              .arg(status.value(QStringLiteral("pipelines")).toInt())
              .arg(status.value(QStringLiteral("captures")).toInt()));
    } else if (command == QLatin1String("quality")) {
      const CallQuality& q = CallService::Testing::measurements(calls);
      say(QStringLiteral("quality rtt=%1 jitter=%2 loss=%3 sent=%4 recv=%5")
              .arg(opt(q.rttMs), opt(q.jitterMs), q.lossPct ? QString::number(*q.lossPct) : QStringLiteral("none"),
                   opt(q.bytesSent), opt(q.bytesRecv)));
    } else if (command == QLatin1String("path")) {
      QString type = QStringLiteral("none");
      if (const std::optional<int> pc = CallService::Testing::peer(calls)) {
        const int id = *pc;
        const QVariantList reports = co_await WebRtc::instance()->getStats(id);
        QString local;
        for (const QVariant& v : reports) {
          const QVariantMap r = v.toMap();
          if (r.value(QStringLiteral("type")) == QLatin1String("candidate-pair") &&
              r.value(QStringLiteral("selected")).toBool())
            local = r.value(QStringLiteral("localCandidateId")).toString();
        }
        for (const QVariant& v : reports) {
          const QVariantMap r = v.toMap();
          if (!local.isEmpty() && r.value(QStringLiteral("id")).toString() == local)
            type = r.value(QStringLiteral("candidateType")).toString();
        }
      }
      say(QStringLiteral("path ") + type);
    } else if (command == QLatin1String("quit")) {
      QCoreApplication::quit();
    } else {
      say(QStringLiteral("error unknown command ") + command);
    }
  } catch (const std::exception& e) {
    say(QStringLiteral("error ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  clock_.start();
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();

  // A private data folder and an in-memory secure store: nothing of this
  // user touches the machine's own.
  QTemporaryDir data;
  if (qEnvironmentVariableIsEmpty("ZR_DATA_DIR")) qputenv("ZR_DATA_DIR", data.path().toUtf8());
  test::FakeSecureStore secrets;
  secrets.install();
  PluginRegistrar registrar(QStringLiteral("WebRtcPlugin"));
  ZrWebRtcPluginRegisterWithRegistrar(registrar.ref());

  CallService& calls = CallService::instance();
  const int secondAt = args.indexOf(QStringLiteral("--second-ms"));
  if (secondAt >= 0 && secondAt + 1 < args.size()) CallService::Testing::setSecondMs(calls, args.at(secondAt + 1).toInt());
  QObject::connect(&calls.phase(), &CallPhaseValue::changed, &app, [&calls] {
    say(QStringLiteral("phase ") + callPhaseName(calls.phase().value()));
    const auto& state = calls.state().value();
    if (state && state->phase == CallPhase::ended && state->endReason) say(QStringLiteral("ended ") + *state->endReason);
  });
  QObject::connect(&calls.notice(), &CallNoticeValue::changed, &app, [&calls] {
    if (calls.notice().value()) say(QStringLiteral("notice ") + *calls.notice().value());
  });
  // The shell's part: an invitation rings the engine.
  QObject::connect(&ChatWs::instance(), &ChatWs::events, &app, [&calls](const QJsonObject& event) {
    if (event.value(QStringLiteral("type")).toString() != QLatin1String("call_invite")) return;
    const QJsonObject from = event.value(QStringLiteral("from_user")).toObject();
    const qint64 callerId = from.value(QStringLiteral("id")).toVariant().toLongLong();
    say(QStringLiteral("invite ") + QString::number(callerId));
    calls.ringIncoming(event.value(QStringLiteral("call_id")).toString(), callerId,
                       from.value(QStringLiteral("username")).toString());
  });

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending.append(buffer, n);
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pending.left(end));
      pending.remove(0, end + 1);
      run(line);
    }
  });

  logInWith(args);
  return app.exec();
}
