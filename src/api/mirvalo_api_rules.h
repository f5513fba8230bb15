#pragma once

#include "api/http_call.h"

#include <QString>

namespace mirvalo {

// The one-line message that screens show for a failed request: the service's "detail" code
// translated, a rejected login, a time-out, else no connection.
QString failureMessage(const HttpResult& failure);

} // namespace mirvalo
