#pragma once

#include "api/server_item.h"

#include <QString>

namespace mirvalo {

// The flag of a server, as the home and servers screens show it.
QString serverFlagCode(const ServerItem& server);
// {country} of the home screen's connected sentence.
QString statusCountry(const ServerItem& server);

} // namespace mirvalo
