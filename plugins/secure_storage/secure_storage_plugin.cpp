// Channel "zr/secure_storage": text values kept in the platform's credential
// store (Credential Manager on Windows, the Secret Service on Linux) through
// qtkeychain, under the service name "Tidewell".
//
// Methods, each with a map argument:
//   "read"   {key}        -> the stored text, or null when nothing is stored
//   "write"  {key, value} -> null
//   "delete" {key}        -> null (also when nothing was stored)
// A failure of the credential store answers with the error "keychain_error"
// and the store's own message; a missing or empty key with "bad_args".
//
// The store's jobs run one after another on a thread of their own, and their
// answers come back on the UI thread. Its client library is loaded and set up
// on first use, which at start-up (the stored session is read first) would
// otherwise hold up the UI thread while the window is being prepared.
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <functional>

namespace {

const QString kService = QStringLiteral("Tidewell");

QString errorText(const QKeychain::Job* job) {
  return job->errorString().isEmpty() ? QStringLiteral("credential store failure")
                                      : job->errorString();
}

// The thread the store's jobs run on, started on first use and stopped when
// the application object goes away; a call after that runs where it is made.
QThread* storeThread = nullptr;
QObject* storeContext = nullptr;
bool storeStopped = false;

void stopStoreThread() {
  storeThread->quit();
  storeThread->wait();
  delete storeContext;
  delete storeThread;
  storeContext = nullptr;
  storeThread = nullptr;
  storeStopped = true;
}

// Runs `job` on the store's thread.
void onStoreThread(std::function<void()> job) {
  if (storeStopped) {
    job();
    return;
  }
  if (!storeThread) {
    storeThread = new QThread;
    storeThread->setObjectName(QStringLiteral("credential store"));
    storeContext = new QObject;
    storeContext->moveToThread(storeThread);
    storeThread->start();
    qAddPostRoutine(stopStoreThread);
  }
  QMetaObject::invokeMethod(storeContext, std::move(job), Qt::QueuedConnection);
}

// Answers `result` on the UI thread, where the caller waits.
void succeed(zr::MethodResult result, QVariant value) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [result, value] { result.success(value); },
      Qt::QueuedConnection);
}

void fail(zr::MethodResult result, QString message) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [result, message] { result.error(QStringLiteral("keychain_error"), message); },
      Qt::QueuedConnection);
}

void readKey(const QString& key, zr::MethodResult result) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  QObject::connect(job, &QKeychain::Job::finished, job, [result](QKeychain::Job* j) {
    auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
    if (read->error() == QKeychain::NoError)
      succeed(result, read->textData());
    else if (read->error() == QKeychain::EntryNotFound)
      succeed(result, QVariant());
    else
      fail(result, errorText(read));
  });
  job->start();
}

void writeKey(const QString& key, const QString& value, zr::MethodResult result) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  job->setTextData(value);
  QObject::connect(job, &QKeychain::Job::finished, job, [result](QKeychain::Job* j) {
    if (j->error() == QKeychain::NoError)
      succeed(result, QVariant());
    else
      fail(result, errorText(j));
  });
  job->start();
}

void deleteKey(const QString& key, zr::MethodResult result) {
  auto* job = new QKeychain::DeletePasswordJob(kService);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  QObject::connect(job, &QKeychain::Job::finished, job, [result](QKeychain::Job* j) {
    if (j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound)
      succeed(result, QVariant());
    else
      fail(result, errorText(j));
  });
  job->start();
}

void handle(const zr::MethodCall& call, zr::MethodResult result) {
  const QVariantMap args = call.arguments.toMap();
  const QString key = args.value(QStringLiteral("key")).toString();
  const bool known = call.method == QLatin1String("read") ||
                     call.method == QLatin1String("write") ||
                     call.method == QLatin1String("delete");
  if (!known) {
    result.notImplemented();
    return;
  }
  if (key.isEmpty()) {
    result.error(QStringLiteral("bad_args"), QStringLiteral("a non-empty \"key\" is required"));
    return;
  }
  if (call.method == QLatin1String("read")) {
    onStoreThread([key, result] { readKey(key, result); });
  } else if (call.method == QLatin1String("write")) {
    const QVariant value = args.value(QStringLiteral("value"));
    if (value.typeId() != QMetaType::QString) {
      result.error(QStringLiteral("bad_args"), QStringLiteral("\"value\" must be text"));
      return;
    }
    onStoreThread([key, text = value.toString(), result] { writeKey(key, text, result); });
  } else {
    onStoreThread([key, result] { deleteKey(key, result); });
  }
}

}  // namespace

ZR_PLUGIN_EXPORT void ZrSecureStoragePluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/secure_storage")).setMethodCallHandler(handle);
}
