/*
 * Holds the fixed catalogue of service groups and flattens the chosen ones into a single domain
 * list for the routing rules. The catalogue and the city portal patterns are built on first use
 * and then shared by reference for the life of the program. Selections refer to a group by its id,
 * while the two titles serve display alone.
 */
#include "routing/routing_services.h"

#include "i18n/mstrings.h"

#include <QSet>

namespace mirvalo {

namespace {
// The titles contain Cyrillic, so the literals are decoded explicitly as UTF-8.
QString s(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

// Each entry gives id, Russian title, English title and domains, in the field order of
// RouteService. serviceDomains() compares the ids exactly, so a selection that holds an id absent
// from here contributes nothing.
const QList<RouteService>& routeServices() {
    // Groups may share domains: yandex.ru stands under "yandex", "taxi" and "carsharing", so each
    // group covers it when chosen alone. serviceDomains() removes the repeats.
    static const QList<RouteService> kServices{
        {s("gov"),
         s("Госуслуги, ФНС, mos.ru"),
         s("Gosuslugi, Federal Tax Service, mos.ru"),
         {s("gosuslugi.ru"), s("gu-st.ru"), s("nalog.gov.ru"), s("nalog.ru"), s("mos.ru"), s("emias.info")}},
        {s("banks"),
         s("Банки РФ: Сбер, Т-Банк, ВТБ, Альфа, Газпромбанк"),
         s("Russian banks: Sber, T-Bank, VTB, Alfa, Gazprombank"),
         {s("sberbank.ru"), s("sber.ru"), s("sberbank.com"), s("online.sberbank.ru"), s("tbank.ru"),
          s("tinkoff.ru"), s("vtb.ru"), s("online.vtb.ru"), s("alfabank.ru"), s("web.alfabank.ru"),
          s("gazprombank.ru"), s("online.gazprombank.ru")}},
        {s("yandex"),
         s("Яндекс (Еда, Маркет, Кинопоиск, Музыка)"),
         s("Yandex (Eats, Market, Kinopoisk, Music)"),
         {s("yandex.ru"), s("ya.ru"), s("yandex.net"), s("yastatic.net"), s("eda.yandex.ru"),
          s("market.yandex.ru"), s("kinopoisk.ru")}},
        {s("taxi"),
         s("Такси: Яндекс Go, Максим, Drivee, Ситимобил, Таксовичкоф"),
         s("Taxi: Yandex Go, Maxim, Drivee, Citymobil, Taxovichkof"),
         {s("yandex.ru"), s("ya.ru"), s("yandex.net"), s("taxi.yandex.ru"), s("go.yandex"), s("taximaxim.ru"),
          s("taximaxim.com"), s("drivee.com"), s("city-mobil.ru"), s("citymobil.ru"), s("taxovichkof.ru")}},
        {s("carsharing"),
         s("Каршеринг: Делимобиль, Яндекс Драйв, Ситидрайв, BelkaCar"),
         s("Carsharing: Delimobil, Yandex Drive, Citydrive, BelkaCar"),
         {s("yandex.ru"), s("ya.ru"), s("yandex.net"), s("drive.yandex.ru"), s("delimobil.ru"),
          s("citydrive.ru"), s("belkacar.ru")}},
        {s("travel"),
         s("Путешествия: РЖД, авиакомпании, Туту, Авиасейлс, Островок"),
         s("Travel: RZD, airlines, Tutu, Aviasales, Ostrovok"),
         {s("rzd.ru"), s("pass.rzd.ru"), s("aeroflot.ru"), s("aeroflot.com"), s("s7.ru"), s("pobeda.aero"),
          s("utair.ru"), s("uralairlines.ru"), s("rossiya-airlines.com"), s("nordwindairlines.ru"),
          s("azurair.ru"), s("redwings.aero"), s("flysmartavia.com"), s("yamal.aero"), s("tutu.ru"),
          s("aviasales.ru"), s("aviasales.com"), s("ostrovok.ru")}},
        {s("vk"),
         s("VK, Одноклассники, Mail"),
         s("VK, OK, Mail"),
         {s("vk.com"), s("vk.ru"), s("vk.me"), s("userapi.com"), s("vkuser.net"), s("vk-cdn.net"), s("ok.ru"),
          s("mycdn.me"), s("mail.ru"), s("imgsmail.ru")}},
        {s("market"),
         s("Ozon, Wildberries, Авито"),
         s("Ozon, Wildberries, Avito"),
         {s("ozon.ru"), s("ozone.ru"), s("ozonusercontent.com"), s("wildberries.ru"), s("wb.ru"),
          s("wbbasket.ru"), s("wbstatic.net"), s("avito.ru"), s("avito.st")}},
        {s("mobile"),
         s("МТС, Билайн, МегаФон, Т2"),
         s("MTS, Beeline, MegaFon, T2"),
         {s("mts.ru"), s("beeline.ru"), s("megafon.ru"), s("t2.ru"), s("tele2.ru")}},
        {s("video"),
         s("RuTube, Okko, Иви, Wink, Кион"),
         s("RuTube, Okko, Ivi, Wink, Kion"),
         {s("rutube.ru"), s("okko.tv"), s("ivi.ru"), s("wink.ru"), s("kion.ru")}},
        {s("max"), s("Мессенджер MAX"), s("MAX messenger"), {s("max.ru"), s("oneme.ru")}},
    };
    return kServices;
}

// The language is looked up on each call, so the next call after a switch gives the new title. Any
// language other than English gets the Russian one.
QString RouteService::title() const {
    return activeLanguageCode() == QLatin1String("en") ? en : ru;
}

// Walks the catalogue rather than `ids`, so the order of the selection has no effect, a repeated
// id adds nothing and an unknown one is ignored. No ids give an empty list, for which
// buildRoutingRules() adds no service rule.
QStringList serviceDomains(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const RouteService& service : routeServices()) {
        if (!ids.contains(service.id)) {
            continue;
        }
        for (const QString& domain : service.domains) {
            // With "yandex" and "taxi" selected, yandex.ru, ya.ru and yandex.net are kept from the
            // first group and skipped in the second: 7 + 11 entries give 15 domains.
            if (!seen.contains(domain)) {
                seen.insert(domain);
                out.append(domain);
            }
        }
    }
    return out;
}

// buildRoutingRules() places these ahead of the service rule, so mos.ru stays direct even when
// Russia access sends the "gov" group through the proxy. The expression matches mosmetro.ru itself
// and subdomains of any depth, such as a.b.mosmetro.ru, but not xmosmetro.ru, because each extra
// label must end in a dot.
const QStringList& kCityPortalDirect() {
    static const QStringList kPatterns{
        QStringLiteral("domain:mos.ru"),
        QStringLiteral("domain:emias.info"),
        QStringLiteral("regexp:^([a-z0-9-]+\\.)*mosmetro\\.ru$"),
    };
    return kPatterns;
}

} // namespace mirvalo
