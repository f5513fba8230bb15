#pragma once

#include "platform/service_endpoints.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace mirvalo {

// How a client reaches a demo world: every address and certificate the world serves, the demo pages
// the client links to, and the demo account's session when one was opened for it. A world that runs
// in a process of its own writes it to a file; the client reads it there.
struct DemoWorldLink {
    ServiceEndpoints endpoints;
    QString botPage;
    // The plan sheet's payment pages: basic, standard, family.
    std::array<QString, 3> paymentPages;
    // Empty: the client starts signed out.
    QString sessionToken;

    QByteArray toJson() const;
    // None, with the reason in `why`, when the text is not a whole link.
    static std::optional<DemoWorldLink> fromJson(const QByteArray& json, QString* why = nullptr);
    static std::optional<DemoWorldLink> readFile(const QString& path, QString* why = nullptr);
    // Whole or not at all: the client may read while it is written.
    bool writeFile(const QString& path) const;
};

} // namespace mirvalo
