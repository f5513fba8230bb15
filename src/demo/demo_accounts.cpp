#include "demo/demo_accounts.h"

namespace mirvalo {

namespace {

// Seconds, the unit addSecs() and DemoOtherSession::ageSecs take; being qint64, they keep the
// products below in 64 bits.
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// The e-mail and uuid are read as Latin-1 but the name as UTF-8, so only the name may hold letters
// outside Latin-1. Whatever is not set here keeps its default: enabled, confirmed, a limit of
// three devices and three slots.
DemoAccount base(int id, const char* email, const char* name, const char* uuid) {
    DemoAccount a;
    a.id = id;
    a.email = QString::fromLatin1(email);
    a.password = kDemoPassword;
    a.name = QString::fromUtf8(name);
    a.uuid = QString::fromLatin1(uuid);
    return a;
}

// The demo account: three slots, four devices of mixed platforms, three other sign-ins, two Tavrin slots.
DemoAccount demo(const QDateTime& now) {
    DemoAccount a = base(1001, "demo@mirvalo.test", "Demo", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c001");
    a.phone = QStringLiteral("+7 900 123-45-67");
    a.expiresAt = now.addDays(23);
    a.plan = QStringLiteral("standard");
    a.tavrinSlots = 2;
    // The limit stays at the default 3, so these four devices are one over it. The third has an
    // empty name and the fourth no last-seen time, which puts both absent values in one list.
    a.devices = {
        {1, QStringLiteral("demo-laptop"), QStringLiteral("windows"), QStringLiteral("Work laptop"),
         now.addSecs(-(3 * kHour))},
        {2, QStringLiteral("demo-phone"), QStringLiteral("android"), QStringLiteral("Pixel"),
         now.addSecs(-(20 * kMinute))},
        {3, QStringLiteral("demo-ipad"), QStringLiteral("ios"), QString(), now.addSecs(-(2 * kDay))},
        {4, QStringLiteral("demo-mac"), QStringLiteral("macos"), QStringLiteral("Home Mac"), std::nullopt},
    };
    // The last number is an age, not a moment: 5 * kDay is 432000 seconds, whatever `now` is.
    a.otherSessions = {{QStringLiteral("Website"), QStringLiteral("web"), 5 * kDay},
                       {QStringLiteral("Telegram mini app"), QStringLiteral("telegram"), 2 * kDay},
                       {QStringLiteral("Pixel"), QStringLiteral("android"), 3 * kHour}};
    // The values follow the field order of DemoReferral, so a field added in the middle there
    // shifts all of these lists. The bonus in this table is seven days for each active invitee: 1
    // gives 7 here, 3 give 21 and 97 give 679 further down.
    a.referral = {false, 2, 1, 7, QStringLiteral("DEMO7"), false, false, 14, false};
    return a;
}

// Disabled since five days, never linked to Telegram.
DemoAccount expired(const QDateTime& now) {
    DemoAccount a = base(1002, "expired@mirvalo.test", "Egor", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c002");
    // The switch and the past expiry are set separately; neither is derived from the other here.
    a.enabled = false;
    a.expiresAt = now.addDays(-5);
    a.plan = QStringLiteral("basic");
    a.deviceLimit = 1;
    a.deviceSlots = 1;
    a.speedLimit = 100;
    a.vlessLink = false;
    // Last seen six days ago, one day before the subscription ran out.
    a.devices = {
        {1, QStringLiteral("egor-phone"), QStringLiteral("android"), QString(), now.addSecs(-(6 * kDay))}};
    a.referral = {false, 0, 0, 0, QStringLiteral("EGOR42"), false, false, 14, false};
    return a;
}

// A trial that ends in 20 hours; entering an invite code is too late by now.
DemoAccount trial(const QDateTime& now) {
    DemoAccount a = base(1003, "trial@mirvalo.test", "Tanya", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c003");
    a.isTrial = true;
    // 72000 seconds, less than one whole day, where trialEnding() has two full days left.
    a.expiresAt = now.addSecs(20 * kHour);
    a.plan = QStringLiteral("standard");
    a.telegramId = 700100301;
    a.tgUsername = QStringLiteral("tanya_trial");
    a.devices = {{1, QStringLiteral("tanya-phone"), QStringLiteral("ios"), QStringLiteral("iPhone"),
                  now.addSecs(-90)}};
    // canApply stays true while applyTooLate is set, so the account counts as able to enter a code
    // and the refusal comes only once it tries. With no applyDays the answer carries no day count
    // either.
    a.referral = {false, 0, 0, 0, QStringLiteral("TANYA5"), true, false, std::nullopt, true};
    return a;
}

// A trial that ends in two days: its banner counts the days down.
DemoAccount trialEnding(const QDateTime& now) {
    DemoAccount a = base(1010, "trial2@mirvalo.test", "Tamara", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c010");
    a.isTrial = true;
    // The end of the day after tomorrow: the banner's calendar days and the account's whole days
    // both say two (an end exactly 48 hours ahead is 47 h 59 min by the time the tab reads it).
    a.expiresAt = QDateTime(now.toLocalTime().date().addDays(2), QTime(23, 59)).toUTC();
    a.plan = QStringLiteral("standard");
    a.devices = {{1, QStringLiteral("tamara-laptop"), QStringLiteral("windows"), QStringLiteral("Laptop"),
                  now.addSecs(-300)}};
    a.referral = {false, 0, 0, 0, QStringLiteral("TAMARA2"), true, false, std::nullopt, true};
    return a;
}

// member() and admin() share this text, which is what puts them in the same organisation. It is
// read as Latin-1.
const char* const kOrg = "Nordwind Logistics";

// A member of an organisation: the company pays, no slots of its own beyond the limit.
DemoAccount member(const QDateTime& now) {
    DemoAccount a = base(1004, "member@mirvalo.test", "Mikhail", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c004");
    a.expiresAt = now.addDays(120);
    a.plan = QStringLiteral("standard");
    a.org = QString::fromLatin1(kOrg);
    // The company's three slots: "1 of 3 used" beside "Device limit 3".
    a.deviceSlots = 3;
    a.deviceLimit = 3;
    a.speedLimit = 100;
    a.telegramId = 700100401;
    a.renameUnsupported = true;
    a.devices = {
        {1, QStringLiteral("misha-laptop"), QStringLiteral("linux"), QString(), now.addSecs(-(26 * kHour))}};
    a.otherSessions = {{QStringLiteral("Website"), QStringLiteral("web"), 12 * kDay}};
    a.referral = {false, 1, 0, 0, QStringLiteral("MISHA8"), false, true, 14, false};
    return a;
}

// The organisation's administrator: the company's cabinet opens from the subscription card.
DemoAccount admin(const QDateTime& now) {
    DemoAccount a = base(1005, "admin@mirvalo.test", "Alina", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c005");
    a.expiresAt = now.addDays(120);
    a.plan = QStringLiteral("family");
    a.org = QString::fromLatin1(kOrg);
    a.orgAdmin = true;
    a.deviceLimit = 7;
    a.deviceSlots = 7;
    a.telegramId = 700100501;
    a.tgUsername = QStringLiteral("alina_nordwind");
    a.devices = {{1, QStringLiteral("alina-mac"), QStringLiteral("macos"), QStringLiteral("MacBook"),
                  now.addSecs(-(4 * kMinute))}};
    // Only the failure flag changes; the other referral fields keep their defaults, including the
    // empty code.
    a.referral.fails = true;
    return a;
}

// Unlimited devices: forty of them, with a long name, a very long one and one that looks like markup.
DemoAccount unlimited(const QDateTime& now) {
    DemoAccount a = base(1006, "unlimited@mirvalo.test", "Ulyana Konstantinovna Vorontsova-Dashkova",
                         "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c006");
    a.expiresAt = now.addDays(365);
    a.plan = QStringLiteral("full");
    a.deviceLimit = -1;
    a.deviceSlots = 0;
    a.telegramId = 700100601;
    a.tgUsername = QStringLiteral("ulyana_with_a_rather_long_telegram_username");
    const QStringList platforms{QStringLiteral("windows"), QStringLiteral("android"), QStringLiteral("ios"),
                                QStringLiteral("macos"),   QStringLiteral("linux"),   QStringLiteral("tv")};
    // Counting from 1 gives the ids 1 to 40 and makes the first platform android, at index 1;
    // windows, at index 0, first comes up at i = 6. Each device was last seen seven hours before
    // the previous one, so number 40 lies 280 hours back.
    for (int i = 1; i <= 40; ++i) {
        DemoDevice d{i, QStringLiteral("ulyana-%1").arg(i), platforms[i % platforms.size()], QString(),
                     now.addSecs(-qint64(i) * 7 * kHour)};
        if (i == 1) {
            d.name = QStringLiteral("Living room television, upstairs"); // 32 characters
        } else if (i == 2) {
            d.name = QStringLiteral("A device whose name goes on ").repeated(7).left(200);
        } else if (i == 3) {
            // A view that reads names as rich text would show bold letters or try to load the
            // image; one that shows plain text prints the tags as they are.
            d.name = QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"><b>bold</b>");
        } else if (i % 3 == 0) {
            // Device 3 is taken by the branch above, so this names 6, 9 and so on up to 39, twelve
            // in all. The remaining 25 keep an empty name.
            d.name = QStringLiteral("Device %1").arg(i);
        }
        a.devices << d;
    }
    a.otherSessions = {{QStringLiteral("Website"), QStringLiteral("web"), kDay}};
    a.referral = {false, 148, 97, 679, QStringLiteral("ULYANA1"), false, false, 14, false};
    return a;
}

// Signed up a moment ago: no name, phone, device or other sign-in yet; may still enter a code.
DemoAccount fresh(const QDateTime& now) {
    DemoAccount a = base(1007, "new@mirvalo.test", "", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c007");
    a.isTrial = true;
    a.expiresAt = now.addDays(14);
    a.deviceLimit = 1;
    a.deviceSlots = 1;
    // The only account that can enter a code without being refused as too late.
    a.referral = {false, 0, 0, 0, QStringLiteral("NEW3K"), true, false, 14, false};
    return a;
}

// A child's account: parental control on every device, the PIN is 1234.
DemoAccount child(const QDateTime& now) {
    DemoAccount a = base(1008, "child@mirvalo.test", "Kid", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c008");
    a.expiresAt = now.addDays(200);
    a.plan = QStringLiteral("family");
    a.deviceLimit = 7;
    a.deviceSlots = 7;
    a.devices = {{1, QStringLiteral("kid-tablet"), QStringLiteral("android"), QStringLiteral("Tablet"),
                  now.addSecs(-(2 * kHour))}};
    a.otherSessions = {{QStringLiteral("Parent's phone"), QStringLiteral("ios"), 9 * kDay}};
    a.referral = {false, 0, 0, 0, QStringLiteral("KID77"), false, false, 14, false};
    a.parental.controlled = true;
    // The hours cover weekdays only; there is no entry for the weekend. The rules belong to the
    // account, not to a single device.
    a.parental.schedule =
        QJsonObject{{"tz_offset", 180}, {"weekdays", QJsonObject{{"from", "07:30"}, {"to", "21:00"}}}};
    a.parental.blockHosts = {QStringLiteral("casino.example"), QStringLiteral("games.example"),
                             QStringLiteral("video.example")};
    return a;
}

// Signed up through Telegram only: no e-mail or password of its own, so it cannot unlink Telegram.
// The demo lets it sign in with its table address.
DemoAccount telegramOnly(const QDateTime& now) {
    DemoAccount a = base(1009, "tg@mirvalo.test", "Timur", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c009");
    // base() has still filled in the address and the password, which sign-in needs; this flag
    // alone makes telegramOnly() true.
    a.showEmail = false;
    a.expiresAt = now.addDays(40);
    a.plan = QStringLiteral("basic");
    a.deviceLimit = 1;
    a.deviceSlots = 1;
    a.telegramId = 700100901;
    a.tgUsername = QStringLiteral("timur_tg");
    a.referral = {false, 3, 3, 21, QStringLiteral("TIMUR3"), false, false, 14, false};
    return a;
}

} // namespace

// The list runs in ascending id order, 1001 to 1010, which is why trialEnding() comes last and not
// next to trial(). Ids, addresses and uuids are typed by hand in each builder, so a new account
// needs values not used by another.
QList<DemoAccount> demoAccounts(const QDateTime& now) {
    return {demo(now),      expired(now), trial(now), member(now),       admin(now),
            unlimited(now), fresh(now),   child(now), telegramOnly(now), trialEnding(now)};
}

} // namespace mirvalo
