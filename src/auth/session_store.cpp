/*
 * Looks for the session token in protected storage first, then in memory, then in the settings
 * store. A token found in the settings is handed to the caller even when moving it into protected
 * storage fails. A save that protected storage accepts clears both other places, so the next read
 * has one source.
 */
#include "auth/session_store.h"

namespace mirvalo {

SessionStore::SessionStore(SecretStore& secrets, KeyValueStore& settings)
    : _secrets(secrets)
    , _settings(settings) {}

QCoro::Task<std::optional<QString>> SessionStore::token() {
    // Reset on each call, because the flag describes this read alone; a refused write further down
    // leaves it false.
    _storageFailed = false;
    const SecretRead stored = co_await _secrets.read(kTokenKey);
    if (stored.failed()) {
        _storageFailed = true;
    } else if (stored.status == SecretRead::Status::Found && !stored.value.isEmpty()) {
        co_return stored.value;
    }
    if (_memToken) {
        co_return _memToken;
    }
    const std::optional<QString> legacy = _settings.string(kTokenKey);
    if (!legacy || legacy->isEmpty()) {
        co_return std::nullopt;
    }
    // Awaited into a named local: GCC 12 leaks the frame of an awaited temporary in a condition when
    // the task finishes at once.
    const bool moved = co_await _secrets.write(kTokenKey, *legacy);
    // The settings copy goes only after the write succeeded, so a refused move loses nothing and
    // can be tried again.
    if (moved) {
        _settings.remove(kTokenKey);
    }
    co_return legacy;
}

QCoro::Task<void> SessionStore::save(QString token, QString email) {
    _settings.setString(kEmailKey, email);
    const bool written = co_await _secrets.write(kTokenKey, token);
    if (written) {
        _settings.remove(kTokenKey);
        _memToken.reset();
    } else {
        _memToken = token;
    }
}

QCoro::Task<void> SessionStore::clear() {
    co_await _secrets.remove(kTokenKey);
    _memToken.reset();
    _settings.remove(kTokenKey);
    _settings.remove(kEmailKey);
}

std::optional<QString> SessionStore::email() const {
    return _settings.string(kEmailKey);
}

} // namespace mirvalo
