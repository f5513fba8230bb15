/*
 * Supplies the fixed plan rows, joined with the configured payment links, and decides which badge
 * a row carries for a given account. The shell combines the two steps to fill the plan sheet.
 */
#include "app/plan_table.h"

#include "i18n/mstrings.h"

namespace mirvalo {

QList<PlanRow> planTable(const PaymentLinks& links) {
    return {
        {QStringLiteral("basic"), QStringLiteral("Базовый"), QStringLiteral("1 устройство"),
         QStringLiteral("от 100 ₽/мес"), std::nullopt, links.basic},
        {QStringLiteral("standard"), QStringLiteral("Стандарт"), QStringLiteral("3 устройства"),
         QStringLiteral("от 330 ₽/мес"), QStringLiteral("Популярный"), links.standard},
        {QStringLiteral("family"), QStringLiteral("Семейный"), QStringLiteral("до 7 устройств"),
         QStringLiteral("от 490 ₽/мес"), QStringLiteral("Максимум"), links.family},
    };
}

PlanTile _planTile(const PlanRow& row, const std::optional<Account>& account) {
    // Tested before the plan: a trial account on "standard" keeps that row's own badge, while a
    // non-trial one gets the "plan.yours" label in its place.
    if (!account || account->isTrial) {
        return {row, row.badge};
    }
    if (account->plan == row.plan) {
        return {row, mt(QStringLiteral("plan.yours"))};
    }
    return {row, row.badge};
}

} // namespace mirvalo
