#pragma once

#include "api/account.h"

#include <QList>
#include <QString>
#include <optional>

namespace mirvalo {

// Where each plan is paid: links of the outside payment service. Configuration, so that the demo
// world can point them at its own pages.
struct PaymentLinks {
    QString basic = QStringLiteral("https://t.me/tribute/app?startapp=mirvalo_basic");
    QString standard = QStringLiteral("https://t.me/tribute/app?startapp=mirvalo_standard");
    QString family = QStringLiteral("https://t.me/tribute/app?startapp=mirvalo_family");
};

// One row of the plan sheet. Its texts are Russian only.
struct PlanRow {
    QString plan; // compared with the account's plan
    QString name;
    QString dev;
    QString from;
    std::optional<QString> badge;
    QString url;
};

// The three plans, in the order the sheet shows them.
QList<PlanRow> planTable(const PaymentLinks& links);

// A row as the sheet shows it to this account.
struct PlanTile {
    PlanRow row;
    std::optional<QString> badge;
    bool strong() const { return badge.has_value(); } // the stronger gold border
};

PlanTile _planTile(const PlanRow& row, const std::optional<Account>& account);

} // namespace mirvalo
