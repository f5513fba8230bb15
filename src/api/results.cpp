#include "api/results.h"

#include "api/json_reader.h"

namespace mirvalo {

bool RefApplyResult::definitive() const {
    // An accepted code is settled even when the service names no reason.
    return ok || (reason != QLatin1String("network") && reason != QLatin1String("unknown"));
}

TavrinCode TavrinCode::read(JsonReader& json) {
    TavrinCode c;
    c.code = json.textForm("code");
    c.ttl = json.has("ttl") ? json.integer("ttl") : json.integer("expires_in", 600);
    return c;
}

} // namespace mirvalo
