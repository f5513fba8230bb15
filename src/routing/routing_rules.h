#pragma once

#include "parental/host_names.h"
#include "parental/parental_rules.h"
#include "platform/service_endpoints.h"

#include <QStringList>
#include <string>

namespace mirvalo {

class ParentalController;
class RoutingController;

// The host names of the API bases, in their order; a base without a host is left out.
QStringList apiHostsOf(const ServiceEndpoints& endpoints);
// Those of the product's own bases, computed once.
const QStringList& kApiHosts();

// The rules as the configuration carries them: a compact JSON list, as the JSON encoder of the
// configuration writes it. Half a million sites cost far less written once as text than held as
// JSON values (two allocations each).
struct RulesText {
    std::string json;
    int count = 0; // rules in the list
};

// The core's routing rules for the user's preferences, the parental rules included. With
// `russiaAccess` Russian destinations and the selected services go through the tunnel instead.
RulesText buildRoutingRules(const RoutingController& routing, const ParentalController& parental,
                            bool russiaAccess, const QStringList& apiHosts = kApiHosts());

// `text` as a JSON string (quotes included) appended to `out`, escaped as the configuration's
// encoder escapes it; `text` is UTF-8.
void appendJsonString(std::string& out, std::string_view text);

} // namespace mirvalo
