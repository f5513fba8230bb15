#pragma once

#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace mirvalo {

// `co_await ReplyEnd(reply)` resumes once `reply` has finished or has been destroyed unfinished (its
// network manager went), whichever comes first; then `reply` tells which. QCoro's own wait never
// resumes for a reply destroyed before it finished, which leaves the awaiting coroutine and its frame
// behind for good. The resumption always comes from the event loop, never from inside the reply's
// signals or its destructor, so the awaiting code never runs while its owner is half destroyed.
class ReplyEnd {
public:
    explicit ReplyEnd(QNetworkReply* reply);
    ReplyEnd(ReplyEnd&&) noexcept = default;
    ReplyEnd& operator=(ReplyEnd&&) noexcept = default;
    ~ReplyEnd();

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}

private:
    struct Wake;
    QPointer<QNetworkReply> _reply;
    std::shared_ptr<Wake> _wake;
};

} // namespace mirvalo
