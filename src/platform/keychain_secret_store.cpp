/*
 * Runs reads, writes and removals against the platform's protected storage as one-shot jobs and
 * turns their answers into coroutine results. Each public call builds a request; `_perform` has
 * the factory make a job for it, starts it and waits for `done` up to the deadline, and the caller
 * maps the copied answer to its own result. A job may outlive the wait, so its state decides who
 * deletes it: `_perform` disposes of an answered one, a late one disposes of itself.
 */
#include "platform/keychain_secret_store.h"

#include "platform/signal_wait.h"

#include <QPointer>
#include <qt6keychain/keychain.h>

namespace mirvalo {

namespace {

// A KeychainJob on QtKeychain's jobs; the QtKeychain job is its child and goes with it.
class QtKeychainJob final : public KeychainJob {
    Q_OBJECT
public:
    explicit QtKeychainJob(const KeychainRequest& request) {
        switch (request.kind) {
        case KeychainRequest::Kind::Read:
            _job = new QKeychain::ReadPasswordJob(request.service, this);
            break;
        case KeychainRequest::Kind::Write: {
            auto* write = new QKeychain::WritePasswordJob(request.service, this);
            write->setTextData(request.value);
            _job = write;
            break;
        }
        case KeychainRequest::Kind::Remove:
            _job = new QKeychain::DeletePasswordJob(request.service, this);
            break;
        }
        // QtKeychain jobs delete themselves after finishing by default; this one belongs to its
        // parent, and `_onFinished` still reads from it.
        _job->setAutoDelete(false);
        _job->setKey(request.key);
        QObject::connect(_job, &QKeychain::Job::finished, this, [this] { _onFinished(); });
    }

    void start() override { _job->start(); }

private:
    void _onFinished() {
        const QKeychain::Error error = _job->error();
        if (error == QKeychain::NoError) {
            // Null for writes and removals, which then finish with an empty text.
            const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(_job);
            finish(Outcome::Ok, read ? read->textData() : QString(), {});
        } else if (error == QKeychain::EntryNotFound) {
            finish(Outcome::NotFound, {}, {});
        } else {
            finish(Outcome::Failed, {}, _job->errorString());
        }
    }

    QKeychain::Job* _job = nullptr;
};

} // namespace

void KeychainJob::abandon() {
    _abandoned = true;
    // `done` is emitted once, so a job that has already ended would wait for it in vain.
    if (_done) {
        deleteLater();
        return;
    }
    QObject::connect(this, &KeychainJob::done, this, &QObject::deleteLater);
}

void KeychainJob::finish(Outcome outcome, const QString& text, const QString& error) {
    if (_done)
        return;
    // Set before the signal, so that a slot running inside `done` sees the job ended and can read
    // its answer.
    _done = true;
    _outcome = outcome;
    _text = text;
    _error = error;
    Q_EMIT done();
}

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds deadline,
                                         KeychainJobFactory jobs)
    : _service(std::move(service))
    , _deadline(deadline)
    , _jobs(jobs ? std::move(jobs) : KeychainJobFactory([](const KeychainRequest& request) -> KeychainJob* {
        return new QtKeychainJob(request);
    })) {}

QCoro::Task<KeychainSecretStore::Answer> KeychainSecretStore::_perform(KeychainRequest request) {
    // Turns null if the job is destroyed during the wait.
    const QPointer<KeychainJob> job = _jobs(request);
    job->start();
    // A job may finish inside `start`; its `done` has then already passed, and waiting for it
    // would last the whole deadline.
    if (!job->isDone()) {
        const WaitEnd end = co_await untilSignal(job.data(), &KeychainJob::done, _deadline);
        // The job's own state decides, not how the wait ended: an answer that comes between the
        // timeout and the resumption still counts.
        Q_UNUSED(end);
    }
    Answer answer;
    if (!job)
        co_return answer; // went before it answered: as good as no answer
    if (!job->isDone()) {
        // The storage may still call back into the job: it stays until it ends, unheard.
        job->abandon();
        co_return answer;
    }
    answer.answered = true;
    answer.outcome = job->outcome();
    answer.text = job->text();
    answer.error = job->errorText();
    // We may be inside the job's own signal.
    job->deleteLater();
    co_return answer;
}

QCoro::Task<SecretRead> KeychainSecretStore::read(QString key) {
    const KeychainRequest request{KeychainRequest::Kind::Read, _service, key, {}};
    const Answer answer = co_await _perform(request);
    if (!answer.answered)
        co_return SecretRead{SecretRead::Status::Failed, {}, QStringLiteral("timed out")};
    switch (answer.outcome) {
    case KeychainJob::Outcome::Ok:
        co_return SecretRead{SecretRead::Status::Found, answer.text, {}};
    case KeychainJob::Outcome::NotFound:
        co_return SecretRead{SecretRead::Status::Absent, {}, {}};
    case KeychainJob::Outcome::Failed:
        break;
    }
    co_return SecretRead{SecretRead::Status::Failed, {}, answer.error};
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
    const KeychainRequest request{KeychainRequest::Kind::Write, _service, key, value};
    const Answer answer = co_await _perform(request);
    // False after the deadline does not prove that nothing was stored: the abandoned job runs on
    // and may still write the value.
    co_return answer.answered&& answer.outcome == KeychainJob::Outcome::Ok;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key) {
    const KeychainRequest request{KeychainRequest::Kind::Remove, _service, key, {}};
    const Answer answer = co_await _perform(request);
    co_return answer.answered&& answer.outcome != KeychainJob::Outcome::Failed;
}

} // namespace mirvalo

#include "keychain_secret_store.moc"
