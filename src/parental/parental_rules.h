#pragma once

#include <QStringList>
#include <nlohmann/json.hpp>
#include <string_view>

namespace mirvalo {

class ParentalController;

// Rules of the core's routing in their encoded form: "type" first, "outboundTag" last.
using RuleList = nlohmann::ordered_json;

// `prefix` + value in UTF-8 ("domain:" + host).
std::string prefixedItem(std::string_view prefix, QStringView value);
// A JSON list of `prefix` + value for each value.
nlohmann::ordered_json prefixedList(std::string_view prefix, const QStringList& values);

// The parental part of the routing rules; empty while control is off. The API hosts stay reachable
// through the tunnel; a closed schedule leaves only name lookups and Russian destinations open.
RuleList buildParentalRules(const ParentalController& controller, const QStringList& apiHosts);

} // namespace mirvalo
