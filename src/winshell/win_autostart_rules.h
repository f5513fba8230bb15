#pragma once

#include <QString>

namespace mirvalo {

// Text for an XML attribute or element of the task definition: & < > " escaped, & first.
QString escapeXml(const QString& text);

} // namespace mirvalo
