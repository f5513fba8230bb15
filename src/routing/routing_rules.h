#pragma once

#include "parental/host_names.h"
#include "parental/parental_rules.h"
#include "platform/service_endpoints.h"

#include <QStringList>

namespace mirvalo {

class ParentalController;
class RoutingController;

// The host names of the API bases, in their order; a base without a host is left out.
QStringList apiHostsOf(const ServiceEndpoints& endpoints);
// Those of the product's own bases, computed once.
const QStringList& kApiHosts();

// The core's routing rules for the user's preferences, the parental rules included. With
// `russiaAccess` Russian destinations and the selected services go through the tunnel instead.
RuleList buildRoutingRules(const RoutingController& routing, const ParentalController& parental,
                           bool russiaAccess, const QStringList& apiHosts = kApiHosts());

} // namespace mirvalo
