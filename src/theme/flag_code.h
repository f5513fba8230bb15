#pragma once

#include <QString>

namespace mirvalo {

// The flag a server shows: a two-letter lower-case country code, "auto" or "ru", from the server's
// title, its short code and its access-to-Russia flag.
QString mFlagCode(const QString& title, const QString& code, bool russiaAccess);

} // namespace mirvalo
