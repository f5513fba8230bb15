#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace mirvalo {

class JsonReader;

// The common outcome of a user action on the service.
struct AuthResult {
    bool ok = false;
    std::optional<QString> error; // the message to show when not ok

    static AuthResult success() { return {true, std::nullopt}; }
    static AuthResult err(QString message) { return {false, std::move(message)}; }
};

struct RegisterResult {
    bool ok = false; // the answer carried a session token
    bool activated = false;
    std::optional<QString> activateLink;
    std::optional<QString> error;
};

struct RefApplyResult {
    bool ok = false;
    QString reason;

    // The service decided; "network" and "unknown" leave the question open.
    bool definitive() const;
};

// A one-time code issued by the service.
struct TavrinCode {
    QString code;
    int ttl = 600; // seconds

    static TavrinCode read(JsonReader& json);
};

// A started Telegram sign-in or linking.
struct TelegramStart {
    QString deepLink;
    QString nonce;
};

struct EmailVerifySendResult {
    bool ok = false;
    bool needsMerge = false;
    std::optional<QString> error;
};

struct EmailVerifyConfirmResult {
    bool ok = false;
    bool merged = false;
    std::optional<QString> error;
};

// The other sign-ins of the account.
struct SessionCounts {
    int others = 0;
    int total = 0;
};

} // namespace mirvalo
