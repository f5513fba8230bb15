#pragma once

#include "api/account.h"

#include <QList>
#include <QObject>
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
    Q_GADGET
    Q_PROPERTY(QString plan READ plan CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString dev READ dev CONSTANT)
    Q_PROPERTY(QString from READ from CONSTANT)
    // Empty when the tile has none.
    Q_PROPERTY(QString badge READ badgeText CONSTANT)
    Q_PROPERTY(bool strong READ strong CONSTANT)

public:
    PlanRow row;
    std::optional<QString> badge;
    bool strong() const { return badge.has_value(); } // the stronger gold border

    QString plan() const { return row.plan; }
    QString name() const { return row.name; }
    QString dev() const { return row.dev; }
    QString from() const { return row.from; }
    QString badgeText() const { return badge.value_or(QString()); }
};

PlanTile _planTile(const PlanRow& row, const std::optional<Account>& account);

} // namespace mirvalo
