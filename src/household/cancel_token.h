#pragma once

#include <QObject>
#include <memory>

namespace mirvalo {

// Shared by a household look-up and every request and query it starts: cancelling aborts them all,
// and each step checks it after every wait. Steps hold it by shared_ptr, so it outlives its owner.
class CancelToken final : public QObject, public std::enable_shared_from_this<CancelToken> {
    Q_OBJECT
public:
    static std::shared_ptr<CancelToken> make() { return std::make_shared<CancelToken>(); }

    bool cancelled() const { return _cancelled; }
    // At once: waiting steps resume inside this call.
    void cancel();
    // From the event loop: for owners that are going away, so that nothing resumes inside their
    // destructor.
    void cancelSoon();

Q_SIGNALS:
    void aborted();

private:
    bool _cancelled = false;
};

} // namespace mirvalo
