#pragma once

#include "api/account.h"
#include "api/api_directory.h"
#include "api/faq_item.h"
#include "api/http_call.h"
#include "api/referral_stats.h"
#include "api/results.h"
#include "api/server_item.h"
#include "api/tavrin_device.h"
#include "api/vpn_devices.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace mirvalo {

class SessionStore;
class DeviceId;
class JsonReader;

// The client of the service: one HTTP client with the session and device headers on every request,
// failover across the three bases, and the forced sign-out on a rejected session. Endpoints never
// fail for an HTTP failure: each turns an HttpResult into its own empty value or a `failureMessage` text.
class MirvaloApi : public QObject {
    Q_OBJECT
public:
    MirvaloApi(ApiDirectory& directory, SessionStore& session, DeviceId& deviceId, QObject* parent = nullptr);

    struct Call {
        QByteArray method = "GET";
        QString path; // below the base, e.g. "/api/web/me"
        QUrlQuery query;
        QByteArray body;
        QByteArray contentType;
        // Sent after the session and device headers.
        HeaderList headers;
    };

    QCoro::Task<HttpResult> send(Call call);
    QCoro::Task<HttpResult> get(QString path, QUrlQuery query = {});
    QCoro::Task<HttpResult> postJson(QString path, QJsonObject body);
    // POST without a body.
    QCoro::Task<HttpResult> post(QString path);
    QCoro::Task<HttpResult> patchJson(QString path, QJsonObject body);
    // A call that carries `body` as compact JSON.
    static Call jsonCall(QByteArray method, QString path, const QJsonObject& body);

    // Sign-in and registration. Each one that receives a token stores it before it returns; only
    // the e-mail-based ones store the e-mail.
    QCoro::Task<AuthResult> login(QString email, QString password);
    QCoro::Task<RegisterResult> register_(QString name, QString email, QString password);
    QCoro::Task<AuthResult> emailCodeSend(QString email);
    QCoro::Task<AuthResult> emailCodeVerify(QString email, QString code);
    QCoro::Task<AuthResult> loginByCode(QString code);
    QCoro::Task<std::optional<TelegramStart>> telegramStart();
    // The token once the bot has confirmed the sign-in, else none.
    QCoro::Task<std::optional<QString>> telegramPoll(QString nonce);
    QCoro::Task<std::optional<QString>> resendActivation();
    QCoro::Task<std::optional<TavrinCode>> loginCodeGenerate();

    // Account, profile and e-mail.
    QCoro::Task<std::optional<Account>> me();
    struct ProfileUpdate {
        std::optional<QString> name;
        std::optional<QString> password; // sent only when not empty
        std::optional<QString> phone;
    };
    QCoro::Task<AuthResult> updateProfile(ProfileUpdate fields);
    QCoro::Task<EmailVerifySendResult> emailVerifySend(QString email);
    QCoro::Task<EmailVerifyConfirmResult> emailVerifyConfirm(QString code);
    // The organisation's web cabinet, only as an https link.
    QCoro::Task<std::optional<QString>> orgWebLink();
    // The account's servers (fetched when none is given), else "/servers"; never the unlisted one.
    QCoro::Task<QList<ServerItem>> servers(std::optional<Account> account = std::nullopt);

    // Devices and sessions.
    QCoro::Task<std::optional<VpnDevices>> vpnDevices();
    QCoro::Task<std::optional<int>> revokeVpnDevice(int id);
    QCoro::Task<AuthResult> renameVpnDevice(int id, QString label);
    QCoro::Task<void> ackDeviceNotice(QString deviceId);
    QCoro::Task<std::optional<SessionCounts>> sessions();
    QCoro::Task<std::optional<int>> revokeOtherSessions();

    // Referral and Telegram linking.
    QCoro::Task<std::optional<ReferralStats>> referralStats();
    QCoro::Task<RefApplyResult> referralApply(QString code);
    QCoro::Task<std::optional<TelegramStart>> attachTelegramStart();
    // "ok", "conflict", "expired" or "pending".
    QCoro::Task<QString> attachTelegramPoll(QString nonce);
    QCoro::Task<AuthResult> detachTelegram();

    // Parental control. Settings objects pass through unread.
    // On a failure: its body when that is an object (the caller reads its "error").
    QCoro::Task<std::optional<QJsonObject>> parentalList();
    QCoro::Task<std::optional<QJsonObject>> parentalSelf();
    QCoro::Task<AuthResult> parentalSet(int deviceId, QJsonObject settings);
    QCoro::Task<AuthResult> parentalUnlock(QString pin);

    // Household device.
    QCoro::Task<std::optional<QList<TavrinDevice>>> tavrinDevices();
    QCoro::Task<std::optional<TavrinCode>> tavrinGenerateCode();
    QCoro::Task<std::optional<QString>> tavrinCabinetLink(QString deviceId);
    QCoro::Task<AuthResult> revokeTavrin(QString deviceId);
    QCoro::Task<AuthResult> renameTavrin(QString deviceId, QString label);

    // Support, diagnostics and FAQ.
    // With a key, the service takes a message it has already received as a repeat, not a new one.
    QCoro::Task<bool> submitSupportTicket(QString text, std::optional<QString> appVersion,
                                          QString idempotencyKey = {});
    QCoro::Task<bool> submitDiag(QStringList lines, QString appVersion);
    // Empty on any failure: the caller falls back to its cache.
    QCoro::Task<QList<FaqItem>> faq(QString lang);

    // Device labels: at most this many characters after trimming.
    static constexpr int kMaxLabel = 32;

    // Called when the service rejects the session (401 outside "/api/web/auth/", with a token).
    std::function<void()> onUnauthorized;

    ApiDirectory& directory() { return _directory; }
    SessionStore& sessionStore() { return _session; }
    DeviceId& deviceId() { return _deviceId; }

private:
    // The answer of a successful request as an object (an empty body counts as an empty one); none,
    // with a log line naming the path, for anything else.
    static std::optional<QJsonObject> _object(const HttpResult& result, const QString& path);
    // A record read from the answer; none, with a log line naming the path and the faulty keys,
    // when the answer is not an object or a field has the wrong JSON type.
    template <class T>
    static std::optional<T> _record(const HttpResult& result, const QString& path, T (*read)(JsonReader&));
    static void _logUnreadable(const QString& path, const QStringList& keys);
    // The message of an action whose answer could not be read.
    static QString _unreadableMsg();
    // Shared by the sign-in operations: a token in the answer is stored with `email`.
    QCoro::Task<AuthResult> _signIn(QString path, QJsonObject body, QString email, QString noTokenKey);
    QCoro::Task<std::optional<TelegramStart>> _telegramStart(QString path);

    ApiDirectory& _directory;
    SessionStore& _session;
    DeviceId& _deviceId;
    QNetworkAccessManager _http;
};

} // namespace mirvalo
