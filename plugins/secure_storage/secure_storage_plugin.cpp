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
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <qt6keychain/keychain.h>

#include <QObject>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("Tidewell");

QString errorText(const QKeychain::Job* job) {
  return job->errorString().isEmpty() ? QStringLiteral("credential store failure")
                                      : job->errorString();
}

void readKey(const QString& key, zr::MethodResult result) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  QObject::connect(job, &QKeychain::Job::finished, job, [result](QKeychain::Job* j) {
    auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
    if (read->error() == QKeychain::NoError)
      result.success(read->textData());
    else if (read->error() == QKeychain::EntryNotFound)
      result.success(QVariant());
    else
      result.error(QStringLiteral("keychain_error"), errorText(read));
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
      result.success(QVariant());
    else
      result.error(QStringLiteral("keychain_error"), errorText(j));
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
      result.success(QVariant());
    else
      result.error(QStringLiteral("keychain_error"), errorText(j));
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
    readKey(key, result);
  } else if (call.method == QLatin1String("write")) {
    const QVariant value = args.value(QStringLiteral("value"));
    if (value.typeId() != QMetaType::QString) {
      result.error(QStringLiteral("bad_args"), QStringLiteral("\"value\" must be text"));
      return;
    }
    writeKey(key, value.toString(), result);
  } else {
    deleteKey(key, result);
  }
}

}  // namespace

ZR_PLUGIN_EXPORT void ZrSecureStoragePluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/secure_storage")).setMethodCallHandler(handle);
}
