#include "platform/keychain_secret_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace mirvalo {

namespace {

// Runs a job and waits for it; false when it failed or did not finish in time.
template <typename JobT> QCoro::Task<bool> finished(JobT* job, std::chrono::milliseconds deadline) {
    job->setAutoDelete(false);
    job->start();
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, deadline);
    co_return done.has_value();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds deadline)
    : _service(std::move(service))
    , _deadline(deadline) {}

QCoro::Task<SecretRead> KeychainSecretStore::read(QString key) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(_service);
    job->setKey(key);
    if (!co_await finished(job.get(), _deadline)) {
        co_return SecretRead{SecretRead::Status::Failed, {}, QStringLiteral("timed out")};
    }
    if (job->error() == QKeychain::EntryNotFound) {
        co_return SecretRead{SecretRead::Status::Absent, {}, {}};
    }
    if (job->error() != QKeychain::NoError) {
        co_return SecretRead{SecretRead::Status::Failed, {}, job->errorString()};
    }
    co_return SecretRead{SecretRead::Status::Found, job->textData(), {}};
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(_service);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await finished(job.get(), _deadline) && job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(_service);
    job->setKey(key);
    if (!co_await finished(job.get(), _deadline)) {
        co_return false;
    }
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

} // namespace mirvalo
