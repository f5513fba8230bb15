#pragma once

#include "platform/secret_store.h"

#include <QObject>
#include <chrono>
#include <functional>

namespace mirvalo {

// One request to the platform's protected storage, running on its own: the storage may hold a
// callback to it long after the caller stopped waiting.
class KeychainJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Ok, NotFound, Failed };

    virtual void start() = 0;

    bool isDone() const { return _done; }
    Outcome outcome() const { return _outcome; }
    QString text() const { return _text; }
    QString errorText() const { return _error; }

    // The caller stopped waiting: the job deletes itself once it has ended, and what it answers then
    // is ignored.
    void abandon();
    bool abandoned() const { return _abandoned; }

    // Ends the job with its answer; later calls change nothing.
    void finish(Outcome outcome, const QString& text, const QString& error);

Q_SIGNALS:
    void done();

private:
    bool _done = false;
    bool _abandoned = false;
    Outcome _outcome = Outcome::Failed;
    QString _text;
    QString _error;
};

// What a job is asked to do.
struct KeychainRequest {
    enum class Kind { Read, Write, Remove };
    Kind kind = Kind::Read;
    QString service;
    QString key;
    QString value; // Write only
};

using KeychainJobFactory = std::function<KeychainJob*(const KeychainRequest&)>;

// SecretStore on QtKeychain. Every job is awaited with a deadline so that a platform store that
// never answers (an unlock prompt left open) cannot hang the caller; a job past its deadline is left
// to finish and delete itself.
class KeychainSecretStore final : public SecretStore {
public:
    // `jobs` makes each request's job; empty: QtKeychain's own.
    explicit KeychainSecretStore(QString service,
                                 std::chrono::milliseconds deadline = std::chrono::seconds(10),
                                 KeychainJobFactory jobs = {});

    QCoro::Task<SecretRead> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    struct Answer {
        bool answered = false; // false: the deadline passed first
        KeychainJob::Outcome outcome = KeychainJob::Outcome::Failed;
        QString text;
        QString error;
    };
    QCoro::Task<Answer> _perform(KeychainRequest request);

    QString _service;
    std::chrono::milliseconds _deadline;
    KeychainJobFactory _jobs;
};

} // namespace mirvalo
