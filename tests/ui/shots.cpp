// Renders each screen in both palettes and both languages, in the tall, the wide and the smallest
// window (360×640), to PNG files, with animations off. For review: mirvalo_shots <output folder>
// [name prefix] [other sizes, e.g. 380x660,1600x1000].
// The sign-in screens run their real view models against a local fake service; each shot first
// brings its view model to the state it shows. The main shell's dialogs, plan sheet and send card
// come from the real MainShell over a fake service on 127.0.0.1, made afresh for every picture; the
// account tab from its real model over a scripted shell and the fake service.
#include "account_world.h"
#include "api/api_fixture.h"
#include "app/connection_notices.h"
#include "app/fake_vpn.h"
#include "app/shell_world.h"
#include "connection_story.h"
#include "content/faq_store.h"
#include "content/support_queue.h"
#include "diag/diag_log.h"
#include "household/tavrin_screen_world.h"
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"
#include "i18n/mtexts.h"
#include "qml_ui.h"
#include "routing/routing_controller.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/text_styles.h"
#include "theme/theme_controller.h"
#include "ui/qml_singletons.h"
#include "ui/screens/about_model.h"
#include "ui/screens/account_extras_model.h"
#include "ui/screens/account_screen_model.h"
#include "ui/screens/account_services.h"
#include "ui/screens/app_picker_model.h"
#include "ui/screens/connection_details_model.h"
#include "ui/screens/connection_services.h"
#include "ui/screens/diag_send_model.h"
#include "ui/screens/parental_edit_model.h"
#include "ui/screens/parental_list_model.h"
#include "ui/screens/routing_screen_model.h"
#include "ui/screens/support_model.h"
#include "ui/screens/support_services.h"
#include "ui/screens/trial_banner_model.h"
#include "ui/screens/update_banner_model.h"
#include "ui/signin/auth_view_model.h"
#include "ui/signin/email_required_view_model.h"
#include "ui/signin/login_code_view_model.h"
#include "ui/signin/signin_fixture.h"
#include "update/update_check.h"
#include "update/update_prompt.h"
#include "winshell/qt_tray_icon.h"
#include "winshell/recording_tray.h"
#include "winshell/tray_runner.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Renders a table of `Screen` entries to PNG files through one QML page, `Shots.qml`, which is
// reloaded for each picture with properties that choose what it shows. For each palette, language
// and size, `main` drops the old view, then its fake world, builds the new world, runs the entry's
// setup, loads the page and runs the entry's prepare step, which drives the view models and polls
// with `waitUntil`. Pictures are taken once the state is reached; an entry that misses it ends the
// run with code 1. The import links the client's QML module in statically.
Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;

namespace {

// Waits in a nested event loop, so timers, replies and drawing go on meanwhile, which a plain
// sleep would stop. Anything queued may therefore run inside this call, and the objects in use
// must stay alive through it.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls about every 10 ms for at most 3 seconds. The condition is tested before the first pause,
// so a state that already holds costs no time, and before the deadline, so a state reached during
// the last pause still counts. Answers delayed on purpose must come within the 3 seconds if a shot
// waits for them.
bool waitUntil(const std::function<bool()>& reached) {
    QDeadlineTimer deadline(3000);
    while (!reached()) {
        if (deadline.hasExpired()) {
            return false;
        }
        settle(10);
    }
    return true;
}

// Gives the keyboard focus to the item whose name starts with `name` the way a user does, with Tab
// presses, so that its focus ring shows as it does for keyboard focus only.
bool tabTo(QQuickItem* root, const QString& name) {
    QQuickWindow* window = root->window();
    // Focus inside a window becomes active focus only when the window itself is active, so the key
    // presses wait for that.
    window->requestActivate();
    if (!waitUntil([window] { return window->isActive(); })) {
        return false;
    }
    // The focus chain is circular, so without a limit a name that does not exist would keep the
    // loop going for ever.
    for (int i = 0; i < 80; ++i) {
        // The focused item may be an unnamed inner part of a control, so the search climbs to the
        // nearest item with a name.
        for (QQuickItem* at = window->activeFocusItem(); at != nullptr; at = at->parentItem()) {
            if (!at->objectName().isEmpty()) {
                if (at->objectName().startsWith(name)) {
                    return true;
                }
                // The nearest name decides. Climbing further could find a container whose name
                // happens to start the same way, while the focus is on some other control inside
                // it.
                break;
            }
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        // Sent straight to the window and handled before the call returns, so the next pass
        // already sees the new focus.
        QGuiApplication::sendEvent(window, &press);
        QGuiApplication::sendEvent(window, &release);
    }
    qWarning("Tab never reached %s", qPrintable(name));
    return false;
}

// An installation that ends at once; the shots set the looks of a running one themselves.
QCoro::Task<UpdateOutcome> noInstall(UpdateInfo, UpdatePrompt::Progress) {
    // The failure is useful in `update-mandatory-nolink`, where a failed run is what leads to the
    // release page. The banner and progress shots set their looks directly instead.
    co_return UpdateOutcome::failed;
}

// The release the update shots offer.
UpdateInfo shotRelease() {
    UpdateInfo info;
    info.version = QStringLiteral("1.10.0");
    info.htmlUrl = QStringLiteral("https://example.test/releases/v1.10.0");
    return info;
}

// The main shell with the diagnostic journal and the root's update prompt, over the fake service, loaded.
struct ShellScene {
    // The initialiser hands out parts of `w` and `clipboard`, which works because both are
    // declared, and so built, before `accountServices`. The body prepares the service's answers
    // first and creates the shell last, since the shell asks for the account as it starts.
    ShellScene(QJsonObject account, LangController& lang)
        : accountServices(AccountServices::Deps{w.api,
                                                w.notice,
                                                w.parental,
                                                w.tp.settings,
                                                w.tp.clock,
                                                w.tp.timing,
                                                w.opener,
                                                clipboard,
                                                lang,
                                                {},
                                                {}}) {
        // The product's own periods: no journal upload or parental refresh fires during a shot.
        w.tp.timing = Timing();
        w.account(std::move(account));
        // The account tab's lists, for the shots over it.
        w.service.json("GET", QStringLiteral("/api/web/sessions"),
                       QJsonObject{{"items", QJsonArray{QJsonObject{{"current", true}}, QJsonObject{}}}});
        // The only device carries this installation's own id, so the list holds this computer and
        // nothing else, on one of three slots.
        w.service.json("GET", QStringLiteral("/api/web/devices"),
                       QJsonObject{{"slots", 3},
                                   {"items", QJsonArray{QJsonObject{{"id", 1},
                                                                    {"device_id", w.deviceId.get()},
                                                                    {"platform", "windows"}}}}});
        MainShell::Deps deps{w.tp.platform(), w.api,    w.vpn,     w.routing,      w.parental, w.notice,
                             w.refInvite,     w.opener, w.process, PaymentLinks{}, [] {},      &diag};
        // These two are given as pointers and named one by one, apart from the positional fields
        // above.
        deps.updates = &updates;
        deps.clipboard = &clipboard;
        w.shell = std::make_unique<MainShell>(std::move(deps));
        // By this call the answers above must be in place; `loaded` then waits for the outcome.
        w.shell->initState();
    }
    // Both conditions are needed: a load that fails ends as well, but leaves no account.
    bool loaded() {
        return waitUntil([this] { return !w.shell->loading() && w.shell->hasAccount(); });
    }

    test::ShellWorld w;
    DiagLog diag{w.tp.platform()};
    MemoryClipboard clipboard;
    AccountServices accountServices;
    UpdateCheck check{w.tp.platform()};
    // Whether the system opens the release page.
    bool pageOpens = true;
    // The opener reads `pageOpens` when it is called, so a shot can change the answer after the
    // scene is built. It captures `this`, so a scene must stay where it was made, which is why
    // `main` holds it through a pointer.
    UpdatePrompt updates{check, noInstall, [this](const QString&) { return pageOpens; }, &clipboard};
};

// The account tab over a scripted shell and the fake service: `setup` before the view is made
// (answers, the account, the shell's state), `prepare` once it shows.
using AccountSetup = std::function<void(test::AccountWorld& w)>;
using AccountPrepare = std::function<bool(test::AccountWorld& w, AccountScreenModel& m)>;

// The support page's and the about card's services over a fake service, in the shots' language.
struct SupportScene : test::ApiFixture {
    // The fixture base supplies the platform, the service and the API client before the members
    // below are built on them. The answers set in the body are defaults: a shot's setup runs later
    // and can route the same path again.
    explicit SupportScene(LangController& lang)
        : faq(platform.settings, lang)
        , services(SupportServices::Deps{*api, queue, faq, lang, opener, platform.system, platform.clock,
                                         &diag, platform.endpoints.supportBotLink,
                                         platform.endpoints.supportEmail}) {
        platform.timing = Timing();
        platform.system.build = QStringLiteral("119");
        // No FAQ from the service: the built-in one shows.
        service.json("GET", QStringLiteral("/api/content/faq"), QJsonDocument(QJsonArray()));
        service.json("POST", QStringLiteral("/api/web/support"), QJsonObject{{"ok", true}});
    }

    // Declared ahead of `queue` and `services`, which both take its address; members are built in
    // the order of declaration, so these lines cannot be reordered freely.
    DiagLog diag{platform.platform()};
    SupportQueue queue{platform.settings, platform.clock, &diag};
    FaqStore faq;
    test::RecordingOpener opener;
    SupportServices services;
};

// The connection details sheet over a tunnel that plays the engine's values and events.
struct DetailsScene {
    // A connected tunnel with figures is the common start. A setup runs afterwards and overwrites
    // what its shot needs different, such as the traffic of `details-verifying` or the status of
    // `details-balloon-gaveup`.
    DetailsScene() {
        vpn.set(VpnStatus::connected, 1);
        // Read as bytes these are round: 700 × 1,048,576 = 734,003,200 and 46 × 1,048,576 =
        // 48,234,496.
        vpn.traffic(734'003'200, 48'234'496);
        vpn.pingIs(42);
    }
    Timing timing;
    // Stands still except when the story steps it, so durations and times come out the same in
    // each run. The value is local time, so it is 14:03:07 in whichever time zone the shots are
    // made.
    ManualClock clock{QDateTime(QDate(2027, 1, 2), QTime(14, 3, 7))};
    test::FakeVpn vpn;
    MemoryClipboard clipboard;
    ConnectionServices services{vpn, clipboard, clock, timing};
    // Holds references to the tunnel and the clock above, so it must be declared after them.
    test::ConnectionStory story{vpn, clock};
    // The balloon a shot shows as the tray would.
    std::optional<ConnectionNotices::Notice> balloon;
    // The key of the reason's text, which `main` passes on together with the balloon; it stays
    // empty for a notice without one.
    QString balloonReason;
};

// Brings the shown view to the state of the shot; false when it did not get there.
using Prepare = std::function<bool(QQuickItem* root)>;
using ShellPrepare = std::function<bool(ShellScene& scene, QQuickItem* root)>;
using SupportSetup = std::function<void(SupportScene& scene)>;
using DetailsSetup = std::function<void(DetailsScene& scene)>;
using SupportPrepare = std::function<bool(SupportScene& scene, QQuickItem* root)>;
// The household tab: its world set up before the view starts, then brought to the shot's state.
using HouseholdSetup = std::function<void(test::TavrinScreenWorld& world)>;
using HouseholdPrepare =
    std::function<bool(test::TavrinScreenWorld& world, TavrinScreenModel& model, QQuickItem* root)>;

// One entry of the table. `name` begins the file name and is what the command line's prefix is
// compared with, while `screen` chooses the page and may be shared by many entries. The callbacks
// come in groups, one for each kind of fake world, and an entry fills just the group it needs. The
// defaults let an entry stop after its last meaningful field.
struct Screen {
    const char* name;
    const char* screen;
    int status = 0;
    int health = 0;
    Prepare prepare = {};
    // Set for the shots of the real main shell: the account the service answers with.
    std::optional<QJsonObject> account = {};
    // Needs `account`: the shell scene is made only when that is set, and is passed here by
    // reference.
    ShellPrepare shellPrepare = {};
    // Also in the narrowest window the client allows, where a dialog's buttons may not fit a row.
    bool narrow = false;
    // Set for the support page, the about card and the legal pages: the service and the queue as
    // the view opens, then the step to the state shown.
    SupportSetup supportSetup = {};
    // Needs `supportSetup`, which is what makes the scene; an entry without special answers still
    // has to give an empty function there.
    SupportPrepare supportPrepare = {};
    // Set for the shots of the household tab.
    HouseholdSetup householdSetup = {};
    // Unlike the other groups, this world is made because `screen` is "household", so the setup
    // may be left empty.
    HouseholdPrepare householdPrepare = {};
    // Set for the shots of the account tab.
    AccountSetup accountSetup = {};
    // Needs `accountSetup`, and fails as well when the page holds no account model.
    AccountPrepare accountPrepare = {};
    // The item whose top the shot scrolls to, when it is not at the top of the page.
    const char* scrollTo = nullptr;
    // Set for the shots of the connection details: the tunnel's state; the sheet opens over the
    // home screen unless the shot shows a balloon.
    DetailsSetup detailsSetup = {};
    // Gets the page and not the scene, because the tunnel was already brought to its state by the
    // setup.
    Prepare detailsPrepare = {};
};

// Finds the page's view model by its type, at whatever depth. It is null when the page has none,
// so callers test it and report the shot as not reached.
template <typename Vm> Vm* viewModel(QQuickItem* root) {
    return root->findChild<Vm*>();
}

// The fake service's answers for every sign-in call a shot makes. The account answers late, so that
// the activation overlay shows its tunnel note while it is asked for.
void serveSignIn(test::FakeService& service) {
    service.json("POST", QStringLiteral("/api/web/auth/telegram/start"),
                 QJsonObject{{"deep_link", "https://t.me/Mirvalo_bot?start=n1"}, {"nonce", "n1"}});
    // Never more than pending, so that the waiting state lasts until the picture is taken.
    service.json("POST", QStringLiteral("/api/web/auth/telegram/poll"), QJsonObject{{"status", "pending"}});
    // An account that is not activated yet, with the link to do so: this answer is what leads the
    // sign-up to the activation overlay.
    service.json("POST", QStringLiteral("/api/web/auth/register"),
                 QJsonObject{{"token", "tok-shot"},
                             {"activated", false},
                             {"activate_link", "https://t.me/Mirvalo_bot?start=act"}});
    service.json("POST", QStringLiteral("/api/web/resend-activation"),
                 QJsonObject{{"activate_link", "https://t.me/Mirvalo_bot?start=act"}});
    // The 2.5 seconds are longer than the short pause before a picture and still shorter than the
    // 3 seconds that `waitUntil` allows.
    service.route("GET", QStringLiteral("/api/web/me"),
                  test::FakeService::delayed(
                      LocalReply::json(QJsonDocument(test::SignInFixture::account(false)).toJson()), 2500));
    service.json("POST", QStringLiteral("/api/web/auth/email-code/send"), QJsonObject{});
    service.json("POST", QStringLiteral("/api/web/email-verify/send"), QJsonObject{{"needs_merge", true}});
    service.json("POST", QStringLiteral("/device/generate-code"),
                 QJsonObject{{"code", "482913"}, {"ttl", 600}});
}

// The shots use 0 for sign-up, 1 for Telegram, 2 for the code and 3 for e-mail.
bool authTab(QQuickItem* root, int tab) {
    auto* vm = viewModel<AuthViewModel>(root);
    if (!vm) {
        return false;
    }
    vm->switchTab(tab);
    return true;
}

const QString kShotEmail = QStringLiteral("vera.ivanova@example.org");

// All these entries share one fixture with one service and one set of answers, so a step that
// changes the fixture must put it back. The returned list refers to `signIn`, which has to outlive
// it.
std::vector<Screen> signInScreens(test::SignInFixture& signIn) {
    std::vector<Screen> screens;
    screens.push_back({"onboarding", "onboarding"});
    screens.push_back({"auth-signup", "auth", 0, 0, [](QQuickItem* root) { return authTab(root, 0); }});
    screens.push_back({"auth-signup-invite", "auth", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->setName(QStringLiteral("Вера"));
                           vm->setEmail(kShotEmail);
                           // Too short on purpose: the form refuses it before a request is sent,
                           // so the error can be read directly after `registerAccount` without
                           // waiting.
                           vm->setPassword(QStringLiteral("short"));
                           vm->expandInvite();
                           // What is typed here is remembered beyond this view, so `main` clears
                           // the stored invitation before each picture.
                           vm->setInvite(QStringLiteral("K7M2PQ4"));
                           vm->registerAccount();
                           return !vm->error().isEmpty();
                       }});
    screens.push_back({"auth-telegram", "auth", 0, 0, [](QQuickItem* root) { return authTab(root, 1); }});
    screens.push_back({"auth-telegram-wait", "auth", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->switchTab(1);
                           vm->continueWithTelegram();
                           // The start of the sign-in needs one exchange with the service, hence
                           // the wait; the pending polls then keep this state.
                           return waitUntil([vm] { return vm->tgWaiting(); });
                       }});
    screens.push_back({"auth-code", "auth", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->switchTab(2);
                           // Four digits, where the codes the fake service gives have six. The
                           // refusal is immediate, so the error is checked without a wait.
                           vm->setCode(QStringLiteral("4829"));
                           vm->verifyCode();
                           return !vm->error().isEmpty();
                       }});
    // The bot's link that the system could not open, with its Copy control.
    screens.push_back({"auth-code-nolink", "auth", 0, 0, [&signIn](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->switchTab(2);
                           // The opener refuses during this one call only. The fixture is shared,
                           // and leaving it refused would put a link to copy into later shots too.
                           signIn.openerWorks = false;
                           vm->openBotForCode();
                           signIn.openerWorks = true;
                           return !vm->unopened()->link().isEmpty();
                       }});
    screens.push_back({"auth-email", "auth", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->switchTab(3);
                           vm->setEmail(kShotEmail);
                           vm->setPassword(QStringLiteral("secret-pass"));
                           return true;
                       }});
    screens.push_back({"auth-email-code", "auth", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->switchTab(3);
                           // The form for a code by e-mail, before one is asked for; the next
                           // entry goes on to the state after sending.
                           vm->showEmailCodeForm();
                           return true;
                       }});
    screens.push_back({"auth-email-code-sent", "auth", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->switchTab(3);
                           vm->showEmailCodeForm();
                           vm->setEmail(kShotEmail);
                           vm->emailCodeSend();
                           // The code counts as sent once the service has answered, so this entry
                           // has to wait where the one before it does not.
                           return waitUntil([vm] { return vm->emailCodeSent(); });
                       }});
    screens.push_back({"email-required", "email-required"});
    screens.push_back({"email-required-code", "email-required", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<EmailRequiredViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->setEmail(QStringLiteral("Vera.Ivanova@Example.org"));
                           vm->send();
                           // The code field belongs to the step after sending, so the wrong code
                           // is entered only when the first step is done.
                           if (!waitUntil([vm] { return vm->sent(); })) {
                               return false;
                           }
                           // A letter among the digits is refused on the spot, which leaves the
                           // error line in the picture.
                           vm->setCode(QStringLiteral("12a"));
                           vm->confirm();
                           return !vm->error().isEmpty();
                       }});
    screens.push_back({"login-code", "login-code"});
    screens.push_back({"login-code-shown", "login-code", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<LoginCodeViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->get();
                           return waitUntil([vm] { return vm->showing(); });
                       }});
    // Last: their account request answers late and holds a connection of the service client.
    screens.push_back({"auth-activation", "auth", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           if (!vm) {
                               return false;
                           }
                           vm->setName(QStringLiteral("Вера"));
                           vm->setEmail(kShotEmail);
                           vm->setPassword(QStringLiteral("secret-pass"));
                           vm->registerAccount();
                           // The registration is answered at once, but the account request that
                           // follows is not, and that is the moment shown.
                           return waitUntil([vm] { return vm->activating(); });
                       }});
    screens.push_back({"auth-resume", "auth-resume", 0, 0, [](QQuickItem* root) {
                           auto* vm = viewModel<AuthViewModel>(root);
                           // Nothing is typed or pressed: this page starts the activation by
                           // itself, and the step just waits for it.
                           return vm && waitUntil([vm] { return vm->activating(); });
                       }});
    return screens;
}

// Whether the named popup of the view is open.
bool popupOpen(QQuickItem* root, const char* name) {
    // A popup's `opened` turns true when it is fully open, not while it is still opening. A popup
    // that does not exist yet counts as closed, so callers can poll from before it is made.
    QObject* popup = root->findChild<QObject*>(QLatin1String(name));
    return popup && popup->property("opened").toBool();
}

// Scrolls the page holding `item` so that all of it shows.
bool scrollIntoView(QQuickItem* item) {
    // Puts the item's lower edge 16 pixels above the lower edge of the nearest scrolling page.
    // With the edge at 884 in a window 640 high, the page moves to 884 + 16 − 640 = 260. A missing
    // item is a failure, whereas an item outside any scrolling page needs no move and counts as
    // shown.
    if (!item) {
        return false;
    }
    for (QQuickItem* flick = item->parentItem(); flick; flick = flick->parentItem()) {
        // Compared by class name because the type's header is private to Qt. Lists pass the test
        // too, as they derive from it.
        if (!flick->inherits("QQuickFlickable")) {
            continue;
        }
        // Measured against the moving content and not the window, so the result does not depend on
        // how far the page is scrolled already.
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal bottom = item->mapToItem(content, QPointF(0, item->height())).y() + 16;
        // Zero for content that is shorter than the page, which would otherwise give an upper
        // limit below the lower one.
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(bottom - flick->height(), 0, most));
        return true;
    }
    return true;
}

// Scrolls the page holding `item` so that its top shows near the top.
void scrollToTop(QQuickItem* item) {
    // A missing item skips the loop and leaves the page as it is.
    for (QQuickItem* flick = item ? item->parentItem() : nullptr; flick; flick = flick->parentItem()) {
        if (!flick->inherits("QQuickFlickable")) {
            continue;
        }
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y() - 16;
        // Near the end of a page the item cannot reach the top: with content 1000 high in a page
        // of 640 the limit is 360, so an item at 500 stops there instead of at 484.
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(top, 0, most));
        return;
    }
}

// The journal's uploader for the busy card: the service takes its time.
QCoro::Task<bool> acceptSlowly(QStringList) {
    // Longer than the pause before a picture, so the card is caught busy, and shorter than the 3
    // seconds that the end of the scene waits for the send.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1200));
    co_return true;
}

bool diagCardShown(ShellScene& scene, QQuickItem* root) {
    // The card is already part of the page but hidden; turning the journal on is what makes it
    // appear, so only its visibility is waited for.
    scene.diag.enable();
    QQuickItem* card = root->findChild<QQuickItem*>(QStringLiteral("homeDiagSend"));
    if (!waitUntil([card] { return card && card->isVisible(); })) {
        return false;
    }
    // Shown as the page opens, unscrolled: in the smallest window the card lies below the fold.
    return true;
}

// The three usual windows by name, any other by its size.
QString sizeName(const QSize& size) {
    if (size == QSize(1100, 640)) {
        return QStringLiteral("wide");
    }
    if (size == QSize(420, 760) || size == QSize(360, 640)) {
        // 360 wide gives narrow and 420 gives tall.
        return size.width() < 400 ? QStringLiteral("narrow") : QStringLiteral("tall");
    }
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// "380x660,1600x1000" → those sizes; empty or unreadable → none.
QList<QSize> sizesNamed(const QString& list) {
    // Each entry is judged by itself: "380x660,foo" keeps the first size and drops the second.
    QList<QSize> sizes;
    for (const QString& one : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList wh = one.split(QLatin1Char('x'));
        const int w = wh.value(0).toInt();
        // Exactly two parts are needed. A lone "380" and a "1x2x3" both get a height of 0 here and
        // are dropped below.
        const int h = wh.size() == 2 ? wh.value(1).toInt() : 0;
        if (w > 0 && h > 0) {
            sizes << QSize(w, h);
        }
    }
    return sizes;
}

QObject* detailsSheet(QQuickItem* root) {
    return root->findChild<QObject*>(QStringLiteral("detailsSheet"));
}

// Opens the sheet over the home screen and waits for its rows.
bool openDetails(QQuickItem* root) {
    QQuickItem* home = root->findChild<QQuickItem*>(QStringLiteral("shotHome"));
    // A QML function with untyped parameters is seen from C++ as taking `QVariant`, so the
    // argument has to be passed as one even when it is empty.
    if (!home || !QMetaObject::invokeMethod(home, "openDetails", Q_ARG(QVariant, QVariant()))) {
        return false;
    }
    // The model is made with the sheet, so finding it shows that the sheet was built.
    return waitUntil([root] { return root->findChild<ConnectionDetailsModel*>() != nullptr; });
}

// The sheet verifying the exit, with the exit verified, and with the self-test finding the own IPv6
// outside the tunnel; the timeline of a session that fell back and of the one that carried it; the
// balloon the tray shows when the engine reconnects on its own.
std::vector<Screen> detailsScreens() {
    using Kind = ConnectionEvent::Kind;
    using Reason = ConnectionEvent::Reason;
    // The exit has been up for 3723 seconds, which is 1 hour, 2 minutes and 3 seconds: with the
    // clock at 14:03:07 it began at 13:01:04. The addresses come from ranges reserved for
    // documentation.
    const auto verified = [](DetailsScene& scene) {
        scene.vpn.details(ExitState::verified, QStringLiteral("198.51.100.4"),
                          QStringLiteral("2001:db8:4::17"), QStringLiteral("203.0.113.10"), QString(),
                          scene.clock.now().addSecs(-3723));
    };
    std::vector<Screen> screens;
    Screen verifying{"details-verifying", "details", 2, 1};
    verifying.detailsSetup = [](DetailsScene& scene) {
        // Both exit addresses are empty because they are not known while the exit is being
        // verified; the session is 4 seconds old.
        scene.vpn.details(ExitState::verifying, {}, {}, QStringLiteral("203.0.113.10"), QString(),
                          scene.clock.now().addSecs(-4));
        // Replaces the large figures of the scene's constructor with some that suit a session just
        // begun; the first is 51 × 1024.
        scene.vpn.traffic(52'224, 8'120);
    };
    verifying.detailsPrepare = openDetails;
    screens.push_back(verifying);

    Screen shown{"details-verified", "details", 2, 2};
    shown.detailsSetup = verified;
    shown.detailsPrepare = openDetails;
    screens.push_back(shown);

    Screen leak{"details-leak", "details", 2, 2};
    // `verified` is captured by copy: the setup runs from `main` long after this function has
    // returned, when a reference would point nowhere.
    leak.detailsSetup = [verified](DetailsScene& scene) {
        verified(scene);
        using V = SelfTestLine::Verdict;
        scene.vpn.report.outcome = SelfTestReport::Outcome::done;
        // The result is scripted, not measured. In the IPv6 line both addresses are the same,
        // which goes with its leak verdict, while in the IPv4 line they differ.
        scene.vpn.report.lines = {
            {SelfTestLine::Kind::exitV4, QStringLiteral("198.51.100.4"), QStringLiteral("203.0.113.50"),
             V::ok},
            {SelfTestLine::Kind::exitV6, QStringLiteral("2001:db8:77::5"), QStringLiteral("2001:db8:77::5"),
             V::leak},
            {SelfTestLine::Kind::dns, QStringLiteral("10.8.0.1"), QStringLiteral("192.168.1.1"), V::ok},
            {SelfTestLine::Kind::routes, QString(), QStringLiteral("0.0.0.0/1, 128.0.0.0/1"), V::ok},
        };
    };
    leak.detailsPrepare = [](QQuickItem* root) {
        if (!openDetails(root)) {
            return false;
        }
        auto* model = root->findChild<ConnectionDetailsModel*>();
        // The check is started after the sheet is open, because its model does not exist before.
        model->runCheck();
        if (!waitUntil([model] { return !model->checking(); })) {
            return false;
        }
        // The lines of the check, below the values in a short window.
        settle(50);
        auto* summary = root->findChild<QQuickItem*>(QStringLiteral("detailsCheckSummary"));
        auto* flick = summary ? summary->parentItem() : nullptr;
        while (flick && !flick->inherits("QQuickFlickable")) {
            flick = flick->parentItem();
        }
        if (flick) {
            const qreal room = flick->property("contentHeight").toReal() - flick->height();
            // The order of the limits matters: the scroll is first capped at the room there is,
            // and then raised to 0, since content shorter than the sheet gives a negative room.
            flick->setProperty("contentY", std::max<qreal>(0, std::min(room, summary->y() - 60)));
        }
        return true;
    };
    screens.push_back(leak);

    Screen timeline{"details-timeline", "details", 2, 2};
    // The story plays 16 steps of 250 ms, so the clock has moved 4 seconds when `verified` is
    // called. Called last, it counts from 14:03:11 and gives a start at 13:01:08; called first,
    // its values would lie behind the events.
    timeline.detailsSetup = [verified](DetailsScene& scene) {
        scene.story.cameUp(1, Reason::none, Reason::none);
        scene.story.step(1, Kind::exitNotVerified, Reason::noTraffic, false, {}, 8000);
        scene.story.step(1, Kind::fallbackTaken, Reason::tierTwo, true, QStringLiteral("xhttp"));
        scene.story.step(1, Kind::disconnected, Reason::engine);
        // With a start reason given, the second session ends in `reconnected` and not `connected`,
        // and carries the reason why the engine left the first.
        scene.story.cameUp(2, Reason::engine, Reason::tierTwo);
        scene.story.step(2, Kind::exitVerified, Reason::none, true, QStringLiteral("198.51.100.4"), 1180);
        verified(scene);
    };
    timeline.detailsPrepare = [](QQuickItem* root) {
        if (!openDetails(root)) {
            return false;
        }
        detailsSheet(root)->setProperty("timelineShown", true);
        // The list is made once the timeline is shown, so its presence is the sign to wait for.
        return waitUntil(
            [root] { return root->findChild<QQuickItem*>(QStringLiteral("timelineList")) != nullptr; });
    };
    screens.push_back(timeline);

    Screen balloon{"details-balloon", "details-balloon", 2, 2};
    balloon.detailsSetup = [verified](DetailsScene& scene) {
        verified(scene);
        // Makes `main` pass a title and a text to the page. No sheet is opened, so the entry has
        // no prepare step.
        scene.balloon = ConnectionNotices::Notice::reconnected;
    };
    screens.push_back(balloon);
    Screen gaveUp{"details-balloon-gaveup", "details-balloon", 4, 0};
    gaveUp.detailsSetup = [](DetailsScene& scene) {
        // Overrides the connected state that the scene starts with.
        scene.vpn.set(VpnStatus::error, 1);
        scene.balloon = ConnectionNotices::Notice::gaveUp;
        scene.balloonReason = QStringLiteral("reason.noTraffic");
    };
    screens.push_back(gaveUp);
    return screens;
}

std::vector<Screen> shellScreens() {
    const QJsonObject linked{{"telegram_id", 5}, {"plan", "standard"}};
    // Its id, 7, is the one that `locked` asks for below, so the two have to be changed together.
    const QJsonArray lockedList{QJsonObject{{"id", 7}, {"name", "ch"}, {"country", "Switzerland"}}};
    const QJsonArray open = test::ShellWorld::serverList({0, 4, 1, 2, 3});
    const QJsonObject personal{{"servers", open}, {"servers_locked", lockedList}};
    // Differs from `personal` only in the organisation, so that the same steps bring up the dialog
    // for a member of one.
    const QJsonObject org{
        {"org", QJsonObject{{"name", "Acme"}}}, {"servers", open}, {"servers_locked", lockedList}};
    // The same call leads to different popups: the plan sheet for an account with a Telegram id,
    // and the request to link Telegram first for one without. `shows` names the one that the entry
    // expects, and the wrong one ends in a time-out.
    const auto renew = [](const char* shows) {
        return [shows](ShellScene& scene, QQuickItem* root) {
            scene.w.shell->onRenew();
            return waitUntil([root, shows] { return popupOpen(root, shows); });
        };
    };
    const ShellPrepare locked = [](ShellScene& scene, QQuickItem* root) {
        // The server tab is chosen first so that it is what shows behind the dialog.
        scene.w.shell->setTab(1);
        scene.w.shell->onLockedServer(7);
        return waitUntil([root] { return popupOpen(root, "lockedDialog"); });
    };
    std::vector<Screen> screens;
    // The home tab with the plan badge, connected to Germany; then with the warning message bar.
    const QJsonObject basic{{"plan", "basic"}};
    const auto home = [](VpnStatus status, bool warning) {
        return [status, warning](ShellScene& scene, QQuickItem* root) {
            scene.w.shell->selectServer(1);
            scene.w.vpn.set(status, 1);
            if (!warning) {
                return true;
            }
            // The text is looked up when the step runs, so it comes in the language of the
            // picture. Its 5 seconds are longer than the wait below and the pause before the
            // picture together.
            Q_EMIT scene.w.shell->messageRequested(mt(QStringLiteral("shell.ruAccessWarning")), 5000, true);
            return waitUntil([root] {
                auto* bar = root->findChild<QQuickItem*>(QStringLiteral("shellMessage"));
                return bar && bar->isVisible();
            });
        };
    };
    // The empty braces are the place of `prepare`, which entries over the real shell leave out in
    // favour of the step that also gets the scene.
    screens.push_back({"shell", "main", 2, 2, {}, basic, home(VpnStatus::connected, false)});
    screens.push_back({"shell-message", "main", 1, 0, {}, basic, home(VpnStatus::connecting, true)});
    // The account's own plan (Standard) is marked; Family keeps its badge.
    screens.push_back({"shell-plans", "main", 0, 0, {}, linked, renew("planSheet")});
    screens.push_back({"shell-tglink", "main", 0, 0, {}, QJsonObject{}, renew("tgLinkFirstDialog")});
    screens.push_back({"shell-locked", "main", 0, 0, {}, personal, locked});
    screens.push_back({"shell-locked-org", "main", 0, 0, {}, org, locked});
    screens.push_back(
        {"shell-evict", "main", 0, 0, {}, QJsonObject{}, [](ShellScene& scene, QQuickItem* root) {
             // Plays the loss of the place to another device, here an Android one, and the shell
             // answers with its dialog.
             scene.w.vpn.evict(QStringLiteral("android"));
             return waitUntil([root] { return popupOpen(root, "evictDialog"); });
         }});
    // Renewal from the account tab: the sheet over it.
    screens.push_back({"shell-account-plans",
                       "main",
                       0,
                       0,
                       {},
                       linked,
                       [](ShellScene& scene, QQuickItem* root) {
                           scene.w.shell->setTab(3);
                           auto* model = root->findChild<AccountScreenModel*>();
                           // The sheet covers the tab only in part, so the device list behind it
                           // must be complete before the sheet opens.
                           if (!model || !waitUntil([model] { return model->devicesLoaded(); })) {
                               return false;
                           }
                           model->renew();
                           return waitUntil([root] { return popupOpen(root, "planSheet"); });
                       },
                       true});
    // A copied key announced by the shell's message bar, over the account tab.
    screens.push_back({"shell-account-copied",
                       "main",
                       0,
                       0,
                       {},
                       QJsonObject{{"uuid", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c0ff"}},
                       [](ShellScene& scene, QQuickItem* root) {
                           scene.w.shell->setTab(3);
                           AccountExtrasModel* extras = nullptr;
                           // The extras' model may appear later than the tab, so the search is
                           // repeated, and the pointer found last is kept for the steps after the
                           // wait.
                           if (!waitUntil([root, &extras] {
                                   extras = root->findChild<AccountExtrasModel*>();
                                   return extras != nullptr;
                               })) {
                               return false;
                           }
                           extras->copy(QStringLiteral("subKey"));
                           return waitUntil([root] {
                               auto* bar = root->findChild<QQuickItem*>(QStringLiteral("shellMessage"));
                               return bar && bar->isVisible();
                           });
                       },
                       true});
    screens.push_back({"shell-diag", "main", 0, 0, {}, QJsonObject{}, diagCardShown});
    // The update banner idle and downloading, the mandatory dialog, the trial banner's four titles
    // and both banners stacked.
    const auto updateBanner = [](std::optional<double> progress) {
        // No value is the idle banner, while 0.0 is a download that has just begun: the two look
        // different, which is why the progress is optional.
        return [progress](ShellScene& scene, QQuickItem* root) {
            scene.updates.showPending(shotRelease());
            auto* banner = viewModel<UpdateBannerModel>(root);
            if (!banner || !waitUntil([banner] { return banner->shown(); })) {
                return false;
            }
            // Set on the banner itself after it shows, because the scene's installer ends at once
            // and reports no progress.
            banner->showProgress(progress);
            return true;
        };
    };
    const auto mandatory = [](std::optional<double> progress) {
        return [progress](ShellScene& scene, QQuickItem* root) {
            // Here the progress goes in with the release, so the dialog opens in the state to
            // show.
            scene.updates.showMandatory(shotRelease(), progress);
            return waitUntil([root] { return popupOpen(root, "mandatoryUpdateDialog"); });
        };
    };
    screens.push_back({"update-banner", "main", 0, 0, {}, QJsonObject{}, updateBanner(std::nullopt)});
    screens.push_back({"update-banner-0", "main", 0, 0, {}, QJsonObject{}, updateBanner(0.0)});
    screens.push_back({"update-banner-42", "main", 0, 0, {}, QJsonObject{}, updateBanner(0.42)});
    screens.push_back({"update-mandatory", "main", 0, 0, {}, QJsonObject{}, mandatory(std::nullopt)});
    screens.push_back({"update-mandatory-downloading", "main", 0, 0, {}, QJsonObject{}, mandatory(0.42)});
    // A failed run whose release page the system could not open: the page to copy.
    screens.push_back(
        {"update-mandatory-nolink", "main", 0, 0, {}, QJsonObject{}, [](ShellScene& scene, QQuickItem* root) {
             // Need not be undone, unlike the opener in the sign-in shots, since each picture gets
             // a scene of its own. It has to be set before the update runs.
             scene.pageOpens = false;
             scene.updates.showMandatory(shotRelease(), std::nullopt);
             if (!waitUntil([root] { return popupOpen(root, "mandatoryUpdateDialog"); })) {
                 return false;
             }
             // The run fails through `noInstall`, the release page is tried next and refused, and
             // the link to copy is what remains.
             scene.updates.updateMandatory();
             return waitUntil([&scene] { return !scene.updates.unopened()->link().isEmpty(); });
         }});
    // Telegram linking whose link the system could not open: the link to copy, over the home tab.
    screens.push_back(
        {"shell-link-copy", "main", 0, 0, {}, QJsonObject{}, [](ShellScene& scene, QQuickItem* root) {
             scene.w.opener.accept = false;
             scene.w.shell->openLink(QStringLiteral("https://t.me/Mirvalo_bot?start=link-5f2c9a"));
             return waitUntil([root] { return popupOpen(root, "linkCopyDialog"); });
         }});
    // The scenes' clock stands at 2026-06-01 12:00 UTC.
    const auto trial = [](const char* expiresAt) {
        // Just these two fields differ between the trial shots, so the banner's title depends on
        // the distance between the date and the clock.
        return QJsonObject{{"is_trial", true}, {"expires_at", expiresAt}};
    };
    const ShellPrepare trialShown = [](ShellScene&, QQuickItem* root) {
        auto* banner = viewModel<TrialBannerModel>(root);
        return banner && waitUntil([banner] { return banner->shown(); });
    };
    screens.push_back({"trial-2days", "main", 0, 0, {}, trial("2026-06-03T12:00:00Z"), trialShown});
    // 21 and a half hours ahead: less than a full day, yet on the next date.
    screens.push_back({"trial-tomorrow", "main", 0, 0, {}, trial("2026-06-02T09:30:00Z"), trialShown});
    // 8 hours ahead, still on the same date.
    screens.push_back({"trial-today", "main", 0, 0, {}, trial("2026-06-01T20:00:00Z"), trialShown});
    screens.push_back({"trial-ended", "main", 0, 0, {}, trial("2026-05-30T08:00:00Z"), trialShown});
    screens.push_back({"banners-stacked",
                       "main",
                       0,
                       0,
                       {},
                       trial("2026-06-03T12:00:00Z"),
                       [updateBanner, trialShown](ShellScene& scene, QQuickItem* root) {
                           // The trial banner comes with the account, and the update is added once
                           // it shows, so both are up when the step succeeds.
                           return trialShown(scene, root) && updateBanner(std::nullopt)(scene, root);
                       }});
    for (const auto& [name, screen, dialog] :
         {std::tuple{"winshell-closeask", "closeask", "closeAskDialog"},
          std::tuple{"winshell-autostart", "autostart", "autostartDialog"}}) {
        // These dialogs have no `account`, so no shell is made for them and the test page opens
        // them itself. The name is copied into the lambda under a new name because a structured
        // binding cannot be captured directly before C++20.
        screens.push_back({name,
                           screen,
                           0,
                           0,
                           [shows = dialog](QQuickItem* root) {
                               return waitUntil([root, shows] { return popupOpen(root, shows); });
                           },
                           {},
                           {},
                           true});
    }
    screens.push_back(
        {"shell-diag-busy", "main", 0, 0, {}, QJsonObject{}, [](ShellScene& scene, QQuickItem* root) {
             // The slow uploader has to be in place before the send begins, or there would be no
             // busy state to catch.
             scene.diag.setUploader(acceptSlowly);
             if (!diagCardShown(scene, root)) {
                 return false;
             }
             auto* sender = root->findChild<DiagSendModel*>();
             if (!sender) {
                 return false;
             }
             sender->send();
             // Read without a wait: the send counts as running as soon as it is started, and goes
             // on for 1.2 seconds.
             return sender->sending();
         }});
    return screens;
}

// What the routing and parental shots run against: a routing controller of their own, Start-menu
// applications from a recording runner, and the sign-in fixture's fake service for the parental
// endpoints.
struct RoutingScene {
    // Declared before `routing`, which is built on it. One such scene serves all routing and
    // parental shots, so each shot has to reset what it uses.
    MemoryKeyValueStore settings;
    RoutingController routing{settings};
    test::RecordingCommandRunner commands;
    CommandResult apps;
    Timing timing;
    // Set by `main` before a step runs; the parental shots use it without a test for null.
    test::SignInFixture* service = nullptr;

    RoutingScene() {
        // The rule answers any command, and reads `apps` when the command comes, so a shot can
        // change the listing afterwards. It captures `this`, so the scene must not be copied or
        // moved.
        commands.addRule([this](const test::RecordingCommandRunner::Call&) { return std::optional(apps); });
    }
    // The lists as a user who set them up would have them, or empty.
    void fill(bool full) {
        // Emptying the store is not enough, as the controller keeps lists of its own: the reload
        // makes it take over the empty state before new entries are added.
        settings.clear();
        routing.load();
        if (!full) {
            return;
        }
        // Entries are given as a user might type them, some with a scheme and a path or in
        // Cyrillic. The flag at the end sorts them into one of two lists.
        routing.addSites({"youtube.com", "https://www.instagram.com/explore", "chat.openai.com", "Пример.РФ",
                          "linkedin.com", "medium.com", "discord.gg", "x.com", "reddit.com", "twitch.tv"},
                         true);
        routing.addSites({"sberbank.ru", "gosuslugi.ru", "ozon.ru", "kinopoisk.ru", "localhost.lan"}, false);
        // The ids of the three applications also occur in `startMenu`, so the picker lists
        // programs that are chosen already beside others that are not.
        routing.addApp(QStringLiteral("Telegram.Desktop"), true);
        routing.addApp(QStringLiteral("Yandex.Browser"), false);
        routing.addApp(QStringLiteral("Gosuslugi.Desktop_8wekyb3d8bbwe!App"), false);
        routing.setService(QStringLiteral("banks"), true);
        routing.setService(QStringLiteral("gov"), true);
    }
};

QString startMenu() {
    // The order is left mixed, with Latin and Cyrillic names and ids of different shapes.
    const QList<QPair<const char*, const char*>> apps{
        {"Telegram", "Telegram.Desktop"},
        {"Яндекс Браузер", "Yandex.Browser"},
        {"Госуслуги", "Gosuslugi.Desktop_8wekyb3d8bbwe!App"},
        {"Steam", "Valve.Steam"},
        {"Microsoft Edge", "MSEdge"},
        {"Сбербанк Онлайн", "Sberbank.Online_q9c3b2k1!App"},
        {"Discord", "com.squirrel.Discord.Discord"},
        {"Блокнот", "Microsoft.WindowsNotepad_8wekyb3d8bbwe!App"},
        {"Zoom", "zoom.us.Zoom Video Meetings"},
        {"Firefox", "308046B0AF4A39CB"}};
    QJsonArray items;
    for (const auto& [name, id] : apps) {
        // The fields have the names that PowerShell's `Get-StartApps` gives its objects.
        items.append(QJsonObject{{"Name", QString::fromUtf8(name)}, {"AppID", QString::fromUtf8(id)}});
    }
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// The routing screen on a tab, in a mode, with full or empty lists; `picker` opens the application
// picker with that search (or, when `failing`, with a listing that fails).
Prepare routingShot(RoutingScene& scene, int tab, bool allVpn, bool full, std::optional<QString> picker = {},
                    bool failing = false) {
    // The step keeps a reference to the scene and copies of the other values, because it runs once
    // for each picture, long after this call.
    return [&scene, tab, allVpn, full, picker, failing](QQuickItem* root) {
        auto* vm = viewModel<RoutingScreenModel>(root);
        auto* apps = viewModel<AppPickerModel>(root);
        if (!vm || !apps) {
            return false;
        }
        scene.fill(full);
        // Follows `fill`, which reloads the controller from an emptied store, and comes before
        // `attach`, so that the model first sees the finished state.
        scene.routing.setMode(allVpn ? RouteMode::allVpn : RouteMode::smart);
        vm->attach(&scene.routing);
        vm->setTab(tab);
        // No value means no picker; an empty text means a picker without a search. The two must
        // not be merged.
        if (!picker) {
            return true;
        }
        // Both listings exit with 0. The failing one differs only in its output, which is no JSON,
        // so the exit code alone would not tell them apart.
        scene.apps = failing
                         ? test::RecordingCommandRunner::exited(0, QStringLiteral("Get-StartApps : denied"))
                         : test::RecordingCommandRunner::exited(0, startMenu());
        apps->attach(&scene.routing, &scene.commands, &scene.timing);
        apps->open();
        if (!waitUntil([root] { return popupOpen(root, "appPicker"); })) {
            return false;
        }
        apps->setSearch(*picker);
        return true;
    };
}

const QString kParentalPath = QStringLiteral("/api/web/parental");

QJsonObject parentalDevices(bool any) {
    // Two presets, three hosts of different shapes and a PIN give the device's line something of
    // each kind to sum up.
    const QJsonObject laptop{
        {"enabled", true},
        {"schedule", QJsonObject{{"tz_offset", 180},
                                 {"weekdays", QJsonObject{{"from", "16:00"}, {"to", "20:00"}}},
                                 {"weekend", QJsonObject{{"from", "10:00"}, {"to", "21:00"}}}}},
        {"presets", QJsonArray{"youtube", "tiktok"}},
        {"hosts", QJsonArray{"casino.example", "https://Пример.РФ/игры", "games.example.org"}},
        {"has_pin", true}};
    // This computer is in both lists, so the "empty" shot means that no other device is there, not
    // that the service gave nothing.
    QJsonArray items{
        QJsonObject{{"id", 1}, {"name", "This computer"}, {"platform", "windows"}, {"is_me", true}}};
    if (any) {
        items.append(
            QJsonObject{{"id", 3}, {"name", "Ноутбук Лены"}, {"platform", "windows"}, {"rules", laptop}});
        // No rules at all, in contrast to the device below whose rules exist but are switched off.
        items.append(QJsonObject{{"id", 2}, {"name", "Pixel"}, {"platform", "android"}});
        items.append(
            QJsonObject{{"id", 4},
                        {"name", "iPhone Миши — очень длинное имя устройства, которое не помещается"},
                        {"platform", "ios"},
                        {"rules", QJsonObject{{"enabled", false}}}});
        // A null name, for which the list needs a title from elsewhere.
        items.append(QJsonObject{{"id", 5}, {"name", QJsonValue::Null}, {"platform", "android"}});
    }
    return QJsonObject{{"ok", true},
                       {"items", items},
                       {"presets", QJsonArray{QJsonObject{{"id", "youtube"}, {"title", "YouTube"}},
                                              QJsonObject{{"id", "tiktok"}, {"title", "TikTok"}},
                                              QJsonObject{{"id", "roblox"}, {"title", "Roblox"}},
                                              QJsonObject{{"id", "discord"}, {"title", "Discord"}},
                                              QJsonObject{{"id", "twitch"}, {"title", "Twitch"}}}}};
}

// The device list after the service answered with `reply`; `loading` catches it while it asks.
Prepare parentalListShot(RoutingScene& scene, LocalReply reply, bool loading = false) {
    return [&scene, reply, loading](QQuickItem* root) {
        auto* vm = viewModel<ParentalListModel>(root);
        if (!vm) {
            return false;
        }
        // Routed afresh for each picture, since all parental shots share the service and the
        // previous entry left its own answer there.
        scene.service->service.route("GET", kParentalPath,
                                     loading ? test::FakeService::delayed(reply, 1500) : reply);
        vm->attach(scene.service->api.get());
        vm->load();
        // The loading shot looks at once and does not wait: the answer is 1.5 seconds away, well
        // after the picture. The others wait for the end, whether it brought a list or an error.
        return loading ? vm->loading() : waitUntil([vm] { return !vm->loading(); });
    };
}

// The editor with its values; `save` presses Save (answered late when `slow`).
Prepare parentalEditShot(RoutingScene& scene, std::function<void(ParentalEditModel&)> values,
                         bool save = false, bool slow = false) {
    // `values` runs each time on a newly made model, so an empty function shows the editor's
    // defaults.
    return [&scene, values, save, slow](QQuickItem* root) {
        auto* vm = viewModel<ParentalEditModel>(root);
        if (!vm) {
            return false;
        }
        vm->attach(scene.service->api.get(), &scene.service->platform.clock);
        values(*vm);
        if (!save) {
            return true;
        }
        // The late answer matters for the saving shot. With a PIN that the form refuses, no
        // request goes out and the route is never used.
        scene.service->service.route("POST", QStringLiteral("/api/web/parental/set"),
                                     test::FakeService::delayed(LocalReply::json(R"({"ok":true})"), 1500));
        vm->save();
        // The error line and the button sit at the end of the form.
        settle(50);
        // Its result is ignored on purpose: what decides is the model's state on the next line.
        scrollIntoView(root->findChild<QQuickItem*>(QStringLiteral("pcSave")));
        // While saving, there is no error yet, and after a refusal nothing is being saved, so each
        // shot checks its own condition.
        return slow ? vm->saving() : !vm->error().isEmpty();
    };
}

std::vector<Screen> routingScreens(RoutingScene& scene) {
    std::vector<Screen> screens;
    const auto add = [&screens](const char* name, const char* screen, Prepare prepare) {
        Screen s{name, screen, 0, 0, std::move(prepare)};
        s.narrow = true;
        screens.push_back(std::move(s));
    };
    add("routing-apps", "routing", routingShot(scene, 0, false, true));
    add("routing-apps-empty", "routing", routingShot(scene, 0, false, false));
    add("routing-apps-allvpn", "routing", routingShot(scene, 0, true, true));
    add("routing-services", "routing", routingShot(scene, 1, false, true));
    add("routing-services-allvpn", "routing", routingShot(scene, 1, true, true));
    add("routing-sites", "routing", routingShot(scene, 2, false, true));
    add("routing-sites-empty", "routing", routingShot(scene, 2, false, false));
    add("routing-sites-allvpn", "routing", routingShot(scene, 2, true, true));
    add("routing-picker", "routing", routingShot(scene, 0, false, true, QString()));
    // Mixed case: the letters begin "Яндекс Браузер" only if case is ignored.
    add("routing-picker-search", "routing", routingShot(scene, 0, false, true, QStringLiteral("яНд")));
    add("routing-picker-error", "routing", routingShot(scene, 0, false, true, QString(), true));
    const auto json = [](const QJsonObject& body, int status = 200) {
        return LocalReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
    };
    add("parental-list-loading", "parental-list", parentalListShot(scene, json(parentalDevices(true)), true));
    // A refusal with a reason in its body, so the list shows its error state and not the empty
    // one.
    add("parental-list-failed", "parental-list",
        parentalListShot(scene, json(QJsonObject{{"ok", false}, {"error", "controlled_device"}}, 403)));
    add("parental-list-empty", "parental-list", parentalListShot(scene, json(parentalDevices(false))));
    add("parental-list", "parental-list", parentalListShot(scene, json(parentalDevices(true))));
    add("parental-edit", "parental-edit", parentalEditShot(scene, [](ParentalEditModel&) {}));
    add("parental-edit-overnight", "parental-edit", parentalEditShot(scene, [](ParentalEditModel& vm) {
            // The weekday hours run from 22:00 to 07:00, so the end lies before the start and
            // belongs to the next day; the weekend's run within one day. The map has the shape in
            // which the list hands a device to the editor.
            vm.setDevice(QVariantMap{
                {"id", 3},
                {"title", "Ноутбук Лены"},
                {"platform", "ios"},
                {"rules",
                 QVariantMap{{"enabled", true},
                             {"has_pin", true},
                             {"presets", QVariantList{"youtube", "roblox"}},
                             {"hosts", QVariantList{"casino.example", "https://Пример.РФ/игры"}},
                             {"schedule",
                              QVariantMap{{"tz_offset", 180},
                                          {"weekdays", QVariantMap{{"from", "22:00"}, {"to", "07:00"}}},
                                          {"weekend", QVariantMap{{"from", "10:00"}, {"to", "21:00"}}}}}}}});
        }));
    add("parental-edit-error", "parental-edit",
        parentalEditShot(
            scene,
            [](ParentalEditModel& vm) {
                ParentalEditModel::Values v = vm.values();
                v.enabled = true;
                // The letter makes the PIN invalid, and control is switched on so that it matters.
                // The save stops at the error line.
                v.pin = QStringLiteral("12a");
                vm.setValues(v);
            },
            true));
    add("parental-edit-saving", "parental-edit",
        parentalEditShot(
            scene,
            [](ParentalEditModel& vm) {
                ParentalEditModel::Values v = vm.values();
                v.enabled = true;
                v.weOn = true;
                // Four digits that the form accepts, so the save goes out and hangs on the delayed
                // answer.
                v.pin = QStringLiteral("2468");
                vm.setValues(v);
            },
            true, true));
    add("parental-banner", "parental-banner", {});
    // The focus ring on a switch, as a Tab leaves it.
    const Prepare editor = parentalEditShot(scene, [](ParentalEditModel&) {});
    add("focus-switch", "parental-edit",
        [editor](QQuickItem* root) { return editor(root) && tabTo(root, QStringLiteral("pcEnabled")); });
    return screens;
}

// An FAQ with a long answer in lines, as the service gives it.
QJsonArray serviceFaq() {
    // The three entries are what `support-tile` waits for. One has line breaks and a list, and one
    // has tags in both fields that must appear as typed.
    return QJsonArray{
        QJsonObject{
            {"q", "Как проверить, что VPN работает? / How do I check that the VPN works?"},
            {"a", "Подключитесь и посмотрите на строку под кольцом.\n\n1. Другие точки входа;\n2. запасной "
                  "транспорт;\n3. другая страна.\n\nConnect and look at the line under the ring: it names "
                  "the exit country."}},
        QJsonObject{{"q", "<b>Not bold</b> — service text stays plain"}, {"a", "<i>plain</i>"}},
        QJsonObject{{"q", "Сколько устройств можно подключить?"}, {"a", "Столько, сколько разрешает тариф."}},
    };
}

// True means that the page was there and the send was asked for, not that it went through; callers
// check the outcome themselves.
bool typeAndSend(QQuickItem* root, const QString& text) {
    auto* page = viewModel<SupportModel>(root);
    if (!page) {
        return false;
    }
    page->setMessage(text);
    page->send();
    return true;
}

const QString kMessage =
    QStringLiteral("Не подключается в поезде: кольцо крутится и гаснет. Windows 11, Wi-Fi в вагоне.");

std::vector<Screen> supportScreens() {
    const auto queued = [](int n) {
        // Filled during the setup, so the messages are in the queue before the page first looks at
        // it.
        return [n](SupportScene& scene) {
            for (int i = 1; i <= n; ++i) {
                scene.queue.enqueue(QStringLiteral("queued %1").arg(i), QStringLiteral("1.0.0+119"));
            }
        };
    };
    const auto diagOn = [](SupportScene& scene) {
        // A day is far longer than a shot, so the consent cannot run out before the picture; it is
        // set before the journal is switched on.
        scene.platform.timing.diagConsentPeriod = std::chrono::hours(24);
        scene.diag.enable();
    };
    std::vector<Screen> screens;
    const auto add = [&screens](const char* name, const char* screen, SupportSetup setup,
                                SupportPrepare prepare) {
        Screen s{name, screen};
        s.narrow = true;
        // An empty function replaces a missing setup because `main` makes the support scene only
        // where one is set, and without it the page would have no services.
        s.supportSetup = setup ? std::move(setup) : [](SupportScene&) {};
        // Stands for "nothing to do" and succeeds; the service and the queue are already as the
        // shot wants them.
        s.supportPrepare = prepare ? std::move(prepare) : [](SupportScene&, QQuickItem*) { return true; };
        screens.push_back(std::move(s));
    };
    add("support", "support", {}, {});
    add(
        "support-tile", "support",
        [](SupportScene& scene) {
            scene.service.json("GET", QStringLiteral("/api/content/faq"), QJsonDocument(serviceFaq()));
        },
        [](SupportScene&, QQuickItem* root) {
            auto* page = viewModel<SupportModel>(root);
            // The page first shows the built-in questions, so the count of 3 tells that the
            // service's own have arrived.
            if (!page || !waitUntil([page] { return page->faq().size() == 3; })) {
                return false;
            }
            QQuickItem* screen = root->findChild<QQuickItem*>(QStringLiteral("supportPage"));
            // The tile is opened through the page's function, as a press on it would do. The pause
            // after it lets the list take its new height before positions are measured.
            QMetaObject::invokeMethod(screen, "toggleTile", Q_ARG(QVariant, 0));
            settle(50);
            QQuickItem* list = root->findChild<QQuickItem*>(QStringLiteral("supportList"));
            QQuickItem* tile = root->findChild<QQuickItem*>(QStringLiteral("faqTile0"));
            // Leaves 24 pixels above the open tile. Without either item the page simply stays
            // where it is.
            if (list && tile) {
                list->setProperty(
                    "contentY",
                    tile->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF()).y() - 24);
            }
            return true;
        });
    // The service accepts the request and never replies, so the button stays busy for as long as
    // the picture needs.
    add(
        "support-sending", "support",
        [](SupportScene& scene) { scene.service.hang("POST", QStringLiteral("/api/web/support")); },
        [](SupportScene&, QQuickItem* root) {
            auto* page = viewModel<SupportModel>(root);
            // Checked directly after the send, as the busy state starts with the call.
            return typeAndSend(root, kMessage) && page->sending();
        });
    add("support-sent", "support", {}, [](SupportScene&, QQuickItem* root) {
        auto* page = viewModel<SupportModel>(root);
        return typeAndSend(root, kMessage) && waitUntil([page] { return !page->notice().isEmpty(); });
    });
    add(
        "support-offline", "support",
        [queued](SupportScene& scene) {
            queued(2)(scene);
            // Set in the setup so that the attempt to send the queue, made as the page opens,
            // fails as well and leaves both messages.
            scene.service.json("POST", QStringLiteral("/api/web/support"), QJsonObject{{"detail", "down"}},
                               400);
        },
        [](SupportScene&, QQuickItem* root) {
            auto* page = viewModel<SupportModel>(root);
            // The steps depend on each other: first the two old messages must be counted, then the
            // new one is sent, refused and queued as the third.
            return page && waitUntil([page] { return page->queued() == 2; }) && typeAndSend(root, kMessage) &&
                   waitUntil([page] { return page->queued() == 3 && !page->sending(); });
        });
    // The default answer accepts messages, so the three are sent as the page opens, and the notice
    // about it is the sign.
    add("support-flushed", "support", queued(3), [](SupportScene&, QQuickItem* root) {
        auto* page = viewModel<SupportModel>(root);
        return page && waitUntil([page] { return !page->notice().isEmpty(); });
    });
    add("support-limit", "support", {}, [](SupportScene&, QQuickItem* root) {
        auto* page = viewModel<SupportModel>(root);
        if (!page) {
            return false;
        }
        // Exactly the greatest length, which is where the limit starts to show.
        page->setMessage(QString(SupportQueue::kMaxTextLength, QLatin1Char('a')));
        return page->atLimit();
    });
    add("about", "about", {}, {});
    add("about-diag", "about", diagOn, {});
    add("about-consent", "about", {}, [](SupportScene&, QQuickItem* root) {
        auto* about = viewModel<AboutModel>(root);
        if (!about) {
            return false;
        }
        // The consent is hidden behind repeated taps on the version, and the model's own constant
        // keeps this step right if the number changes.
        for (int i = 0; i < AboutModel::kTapsToConsent; ++i) {
            about->versionTap();
        }
        return waitUntil([root] { return popupOpen(root, "diagConsent"); });
    });
    add("legal-privacy", "legal-privacy", {}, {});
    add("legal-terms", "legal-terms", {}, {});
    add("legal-eula", "legal-eula", {}, {});
    return screens;
}

// The three tray icons at the sizes trays use, on a light and a dark taskbar; the tray menu in each
// tunnel state, in both languages and palettes.
int trayShots(const QString& out) {
    // Counts the files that were written; one that cannot be saved is left out of the count and
    // does not end the run. At most 2 strips and 2 × 3 × 2 = 12 menus, 14 in all.
    int written = 0;
    const QList<TrayIcon::Look> looks{TrayIcon::Look::Disconnected, TrayIcon::Look::Connecting,
                                      TrayIcon::Look::Connected};
    const QList<int> sizes{16, 20, 24, 32, 48};
    for (const auto& [palette, bar] :
         {std::pair{"light", QColor(0xEE, 0xEE, 0xF0)}, std::pair{"dark", QColor(0x20, 0x20, 0x24)}}) {
        // Three columns of 60 and a margin make 188 wide. Downwards, the five icons start at 8,
        // 30, 56, 86 and 124, and the last ends at 172, within the 200.
        QPixmap strip(looks.size() * 60 + 8, 200);
        strip.fill(bar);
        QPainter painter(&strip);
        int x = 8;
        for (const TrayIcon::Look look : looks) {
            int y = 8;
            const QIcon icon = QtTrayIcon::icon(look);
            for (const int size : sizes) {
                painter.drawPixmap(x, y, icon.pixmap(size, size));
                y += size + 6;
            }
            x += 60;
        }
        // Painting has to end before the pixmap is saved.
        painter.end();
        const QString file = QStringLiteral("%1/tray-icons-%2.png").arg(out, QLatin1String(palette));
        written += strip.save(file) ? 1 : 0;
    }

    QWindow window;
    test::RecordingTray tray;
    // The real runner and its real menu over a tray that just records, so no system tray is
    // needed.
    TrayRunner runner(window, tray);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2E));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Base, QColor(0x2B, 0x2B, 0x2E));
    dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
    // Setting a colour without a group writes it for all groups, the disabled one included. The
    // grey for disabled entries therefore has to follow the lines above, which would overwrite it.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x84));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x84));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x84));
    for (const char* language : {"ru", "en"}) {
        // Precedes the labels, because `mt` reads the active language at the moment of the call.
        setActiveLanguageCode(QString::fromLatin1(language));
        runner.invokeMethod(QStringLiteral("setLabels"),
                            {{QStringLiteral("open"), mt(QStringLiteral("tray.open"))},
                             {QStringLiteral("connect"), mt(QStringLiteral("tray.connect"))},
                             {QStringLiteral("disconnect"), mt(QStringLiteral("tray.disconnect"))},
                             {QStringLiteral("quit"), mt(QStringLiteral("tray.quit"))}});
        for (const auto& [state, connected, busy] :
             {std::tuple{"off", false, false}, std::tuple{"busy", false, true},
              std::tuple{"on", true, false}}) {
            // The states are sent as the application would send them, so which entries are enabled
            // is the runner's own choice.
            runner.invokeMethod(QStringLiteral("setStatus"), {{QStringLiteral("tip"), QString()},
                                                              {QStringLiteral("connected"), connected},
                                                              {QStringLiteral("busy"), busy}});
            for (const auto& [palette, colors] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
                runner.menu().setPalette(colors);
                // The labels differ in length between the languages, and the menu is never shown,
                // so its size is brought up to date by hand before the grab.
                runner.menu().adjustSize();
                const QString file =
                    QStringLiteral("%1/tray-menu-%2-%3-%4.png")
                        .arg(out, QLatin1String(state), QLatin1String(palette), QLatin1String(language));
                written += runner.menu().grab().save(file) ? 1 : 0;
            }
        }
    }
    return written;
}

// Scrolls the household list to the item of that name.
bool showItem(QQuickItem* root, const char* name) {
    // Gives the list time to lay out its items after the model changed; before that the position
    // could be wrong or the item not made yet.
    settle(50);
    QQuickItem* item = root->findChild<QQuickItem*>(QLatin1String(name));
    return item && item->isVisible() && scrollIntoView(item);
}

// Two things run side by side when the tab opens, the look around the local network and the list
// from the service, and a picture is stable when both have ended.
bool settledModel(const TavrinScreenModel& m) {
    return waitUntil([&m] { return !m.checking() && !m.loadingDevices(); });
}

// Either callback may be null: `main` tests each before calling it, and the world then keeps its
// own defaults.
Screen householdShot(const char* name, HouseholdSetup setup, HouseholdPrepare prepare) {
    Screen screen{name, "household"};
    screen.narrow = true;
    screen.householdSetup = std::move(setup);
    screen.householdPrepare = std::move(prepare);
    return screen;
}

std::vector<Screen> householdScreens() {
    using test::TavrinScreenWorld;
    // Two adjacent literals that the compiler joins into one JSON object.
    const QByteArray status =
        R"({"vpn":"up","activated":true,"exit_ip":"203.0.113.77","server":"Netherlands","version":"2.4.1",)"
        R"("uptime":"3 d 4 h","mem":"41 %"})";
    const auto twoDevices = [status](TavrinScreenWorld& w) {
        // Fixes the time that "last seen" is measured from: the second device was seen at 09:10,
        // which is 2 hours and 50 minutes before.
        w.tp.clock.set(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        w.devices({TavrinScreenWorld::device("tv-1", "Living room", true),
                   TavrinScreenWorld::device("tv-2", "Country house with a very long name indeed", false,
                                             "2026-03-01T09:10:00Z", "")});
        // A device that answers in the local network, so the shots that need `found` have
        // something to find.
        w.net.device(QStringLiteral("127.0.9.1"), status);
    };
    const auto noDevices = [](TavrinScreenWorld& w) { w.devices({}); };
    const HouseholdPrepare settledOnly = [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem*) {
        return settledModel(m);
    };
    std::vector<Screen> screens;
    screens.push_back(householdShot(
        "household-loading",
        [](TavrinScreenWorld& w) {
            w.service.hang("GET", QStringLiteral("/tavrin/devices"));
            // `main` shortens this period before the setup runs, so the setup has the last word.
            // With the hanging list it keeps both loads going.
            w.net.timing.householdMdnsCutoff = 30s;
        },
        [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem*) {
            return m.checking() && m.loadingDevices();
        }));
    screens.push_back(householdShot(
        "household-list-failed",
        [](TavrinScreenWorld& w) {
            w.service.json("GET", QStringLiteral("/tavrin/devices"), QJsonObject{{"detail", "x"}}, 500);
        },
        [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem*) {
            return settledModel(m) && m.devicesFailed();
        }));
    screens.push_back(householdShot(
        "household-stale", twoDevices, [](TavrinScreenWorld& w, TavrinScreenModel& m, QQuickItem*) {
            if (!settledModel(m)) {
                return false;
            }
            // The first load has succeeded by now, so the failure of the second leaves a list to
            // show beside the error. Changing the answer earlier would give the plain failed
            // state.
            w.service.json("GET", QStringLiteral("/tavrin/devices"), QJsonObject{{"detail", "x"}}, 500);
            m.reload();
            return waitUntil([&m] { return !m.loadingDevices() && m.devicesFailed(); });
        }));
    screens.push_back(householdShot("household-devices", twoDevices, settledOnly));
    screens.push_back(householdShot("household-devices-found", twoDevices,
                                    [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem* root) {
                                        return settledModel(m) && m.found() &&
                                               showItem(root, "tavrinLocalCard");
                                    }));
    screens.push_back(householdShot("household-none", noDevices, settledOnly));
    screens.push_back(householdShot("household-none-about", noDevices,
                                    [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem* root) {
                                        return settledModel(m) && showItem(root, "tavrinFeatures");
                                    }));
    screens.push_back(householdShot("household-none-order", noDevices,
                                    [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem* root) {
                                        return settledModel(m) && showItem(root, "tavrinOrder");
                                    }));
    screens.push_back(householdShot(
        "household-sweep",
        [](TavrinScreenWorld& w) {
            // Long enough that the silent address holds the sweep in its batch until the picture
            // is taken.
            w.net.timing.householdQuickTimeout = 30s;
            // Silent in the fourth batch: the sweep stands at 96 of 254.
            w.net.host(QStringLiteral("127.0.9.100"))
                .route("GET", QStringLiteral("/cgi-bin/info.sh"),
                       LocalReply::faulty(LocalReply::Fault::Hang));
        },
        [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem* root) {
            if (!settledModel(m)) {
                return false;
            }
            m.scan();
            // 96 of 254 is about 0.38 and the step before, 64 of 254, about 0.25, so 0.3 is passed
            // exactly when the sweep reaches the batch that hangs.
            return waitUntil([&m] { return m.progress() > 0.3; }) && showItem(root, "tavrinFindCard");
        }));
    screens.push_back(householdShot(
        "household-checking",
        [](TavrinScreenWorld& w) {
            // Here the single check of a typed address is held up, which uses a different period
            // from the sweep.
            w.net.timing.householdTimeout = 30s;
            w.net.host(QStringLiteral("127.0.9.200"))
                .route("GET", QStringLiteral("/cgi-bin/info.sh"),
                       LocalReply::faulty(LocalReply::Fault::Hang));
        },
        [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem* root) {
            if (!settledModel(m)) {
                return false;
            }
            m.setAddr(QStringLiteral("127.0.9.200"));
            // Started after the first look has ended, and the state is then read at once, as the
            // silent host gives no end to wait for.
            m.checkManual();
            return m.searching() && showItem(root, "tavrinFindCard");
        }));
    screens.push_back(householdShot(
        "household-addr-failed", nullptr, [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem* root) {
            if (!settledModel(m)) {
                return false;
            }
            // Typed into the field, as a user does: the field shows the address that was tried.
            QQuickItem* field = root->findChild<QQuickItem*>(QStringLiteral("tavrinAddr"));
            if (!field) {
                return false;
            }
            // Written to the field and not to the model, so the page's own binding carries it
            // over.
            field->setProperty("text", QStringLiteral("127.0.9.201"));
            m.checkManual();
            return waitUntil([&m] { return !m.findError().isEmpty(); }) && showItem(root, "tavrinFindError");
        }));
    screens.push_back(householdShot(
        "household-limited",
        [](TavrinScreenWorld& w) {
            // The device replies, but gives no status and is not activated: it counts as found,
            // and its card shows the limited view.
            w.net.device(QStringLiteral("127.0.9.1"), R"({"ok":false})", R"({"activated":false})");
        },
        [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem* root) {
            return settledModel(m) && m.found() && showItem(root, "tavrinStatus");
        }));
    screens.push_back(householdShot("household-pairing", nullptr,
                                    [](TavrinScreenWorld& w, TavrinScreenModel& m, QQuickItem* root) {
                                        // Can be routed this late because the code is not asked
                                        // for until `addTavrin`.
                                        w.service.json("POST", QStringLiteral("/device/generate-code"),
                                                       QJsonObject{{"code", "482913"}, {"ttl", 600}});
                                        if (!settledModel(m)) {
                                            return false;
                                        }
                                        m.addTavrin();
                                        return waitUntil([root] { return popupOpen(root, "pairingDialog"); });
                                    }));
    screens.push_back(householdShot("household-delete", nullptr,
                                    [](TavrinScreenWorld&, TavrinScreenModel& m, QQuickItem* root) {
                                        if (!settledModel(m)) {
                                            return false;
                                        }
                                        // Needs a device with this id in the world's default list,
                                        // as the shot has no setup of its own. The deletion is
                                        // only asked about, not carried out.
                                        m.askDelete(QStringLiteral("tv-1"));
                                        return waitUntil([root] { return popupOpen(root, "deleteDialog"); });
                                    }));
    screens.push_back(householdShot("household-rename-error", nullptr,
                                    [](TavrinScreenWorld& w, TavrinScreenModel& m, QQuickItem* root) {
                                        w.service.json("PATCH", QStringLiteral("/tavrin/devices/tv-1"),
                                                       QJsonObject{{"detail", "x"}}, 404);
                                        if (!settledModel(m)) {
                                            return false;
                                        }
                                        m.startRename(QStringLiteral("tv-1"));
                                        // The new name is saved once the dialog is open; the
                                        // refusal then appears inside it.
                                        if (!waitUntil([root] { return popupOpen(root, "renameDialog"); })) {
                                            return false;
                                        }
                                        m.saveRename(QStringLiteral("Dacha"));
                                        return waitUntil([&m] { return !m.renameError().isEmpty(); });
                                    }));
    return screens;
}

// The account shots' "now" is 2026-03-10 12:00 UTC (AccountWorld); times relative to it.
QString before(const test::AccountWorld& w, qint64 seconds) {
    // Turns a distance into the text the service would send: with the clock at 12:00:00, 90
    // seconds give 11:58:30 of the same day.
    return w.tp.clock.now().addSecs(-seconds).toString(Qt::ISODate);
}

void serveSessions(test::AccountWorld& w, int others) {
    // The present sign-in has id 1 and the others follow from 2, so 3 others make four entries.
    QJsonArray items{QJsonObject{{"id", 1}, {"current", true}}};
    for (int i = 0; i < others; ++i) {
        items.append(QJsonObject{{"id", i + 2}, {"current", false}});
    }
    w.service.json("GET", QStringLiteral("/api/web/sessions"), QJsonObject{{"items", items}});
}

void serveDevices(test::AccountWorld& w, int slotCount, bool unlimited, const QJsonArray& items) {
    // Sets the whole answer anew, so a shot can call this after `usual` to replace its devices.
    w.service.json("GET", QStringLiteral("/api/web/devices"),
                   QJsonObject{{"slots", slotCount}, {"unlimited", unlimited}, {"items", items}});
}

// The demo account's kind of list: this computer, a named phone, a tablet and a laptop, seen at
// different times; four devices on three slots.
QJsonArray mixedDevices(test::AccountWorld& w) {
    // 90 seconds, 59 minutes, 5 hours and 3 days ago: one for each unit in which the time can be
    // told, with 59 minutes just short of an hour. Only the phone has a name.
    return QJsonArray{
        QJsonObject{{"id", 1},
                    {"device_id", w.deviceId.get()},
                    {"platform", "windows"},
                    {"last_seen", before(w, 90)}},
        QJsonObject{{"id", 2},
                    {"device_id", "phone"},
                    {"platform", "android"},
                    {"name", "Рабочий телефон"},
                    {"last_seen", before(w, 59 * 60)}},
        QJsonObject{
            {"id", 3}, {"device_id", "tablet"}, {"platform", "ios"}, {"last_seen", before(w, 5 * 3600)}},
        QJsonObject{
            {"id", 4}, {"device_id", "laptop"}, {"platform", "macos"}, {"last_seen", before(w, 3 * 86400)}}};
}

// A usual account with its lists; `fields` change the account.
AccountSetup usual(QJsonObject fields = {}, int others = 3) {
    // Returns a setup, so `usual()(w)` in other setups builds it and runs it at once. What such a
    // setup does afterwards replaces single parts of this one.
    return [fields, others](test::AccountWorld& w) {
        w.shell.setAccount(test::AccountWorld::accountJson(fields));
        serveSessions(w, others);
        serveDevices(w, 3, false, mixedDevices(w));
    };
}

bool listsLoaded(test::AccountWorld&, AccountScreenModel& m) {
    // Also the default prepare step of an account shot, as both lists are part of the page.
    return waitUntil([&m] { return m.devicesLoaded() && m.sessionsLoaded(); });
}

// Waits for the lists, then does `step` and waits until `reached`.
AccountPrepare afterLists(std::function<void(test::AccountWorld&, AccountScreenModel&)> step,
                          std::function<bool(AccountScreenModel&)> reached) {
    return [step, reached](test::AccountWorld& w, AccountScreenModel& m) {
        // The lists come first because steps such as `revokeDevice(1)` refer to entries in them. A
        // step that finds no editor does nothing, and the shot then fails at `reached`.
        if (!listsLoaded(w, m)) {
            return false;
        }
        step(w, m);
        return waitUntil([&m, reached] { return reached(m); });
    };
}

Screen accountShot(const char* name, AccountSetup setup, AccountPrepare prepare = listsLoaded,
                   const char* scrollTo = nullptr) {
    Screen screen{name, "account"};
    screen.scrollTo = scrollTo;
    screen.narrow = true;
    screen.accountSetup = std::move(setup);
    screen.accountPrepare = std::move(prepare);
    return screen;
}

// The settings and extra cards' model, a sibling of the screen's.
AccountExtrasModel* extrasOf(AccountScreenModel& m) {
    // The page owns both models, so the way to the extras goes through the common parent; null
    // when there is none.
    return m.parent() ? m.parent()->findChild<AccountExtrasModel*>() : nullptr;
}

// The invitation figures; `fields` change them.
void serveReferral(test::AccountWorld& w, QJsonObject fields = {}) {
    QJsonObject stats{{"total", 4},
                      {"active", 2},
                      {"bonus_days", 21},
                      {"code", "VERA7"},
                      {"referral_link", "https://t.me/Mirvalo_bot?start=ref_VERA7"}};
    // Replaces single figures and leaves the rest: a null `referral_link` takes the link away but
    // keeps the code.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        stats[it.key()] = it.value();
    }
    w.service.json("GET", QStringLiteral("/api/web/referral-stats"), stats);
}

// A usual account with its invitation figures.
AccountSetup withReferral(QJsonObject account = {}, QJsonObject referral = {}) {
    return [account, referral](test::AccountWorld& w) {
        usual(account)(w);
        serveReferral(w, referral);
        // The connection card names the server in use, which the scripted shell would not have by
        // itself.
        w.shell.setServer(ServerItem{3, QStringLiteral("Germany"), QStringLiteral("🇩🇪"), QString(),
                                     QStringLiteral("de"), QStringLiteral("eu")});
    };
}

// Waits for the lists and the invitation figures, then does `step` on the extras and waits until
// `reached`.
AccountPrepare afterExtras(std::function<void(test::AccountWorld&, AccountExtrasModel&)> step = {},
                           std::function<bool(AccountExtrasModel&)> reached = {}) {
    return [step, reached](test::AccountWorld& w, AccountScreenModel& m) {
        AccountExtrasModel* extras = extrasOf(m);
        // The invitation figures are a third request, with its own end. Waiting for them keeps the
        // cards from moving after the page has been scrolled.
        if (!extras || !listsLoaded(w, m) || !waitUntil([extras] { return extras->referralShown(); })) {
            return false;
        }
        if (step) {
            step(w, *extras);
        }
        // Without a condition, the loaded page is itself the state to show.
        return !reached || waitUntil([extras, reached] { return reached(*extras); });
    };
}

std::vector<Screen> accountExtrasScreens() {
    std::vector<Screen> screens;
    // Takes the card to scroll to before the prepare step, since all these cards lie further down
    // the page and most need no step beyond the usual waits.
    const auto at = [](const char* name, AccountSetup setup, const char* card,
                       AccountPrepare prepare = afterExtras()) {
        return accountShot(name, std::move(setup), std::move(prepare), card);
    };
    // Telegram: not linked, linked under a user name, linked without one.
    screens.push_back(
        at("account-tg-none",
           withReferral({{"telegram_id", QJsonValue::Null}}, {{"referral_link", QJsonValue::Null}}),
           "acctTelegramCard"));
    screens.push_back(at("account-tg-name", withReferral({{"tg_username", "vera_i"}}), "acctTelegramCard"));
    screens.push_back(at("account-tg-linked", withReferral(), "acctTelegramCard"));
    // The connection card with the link and without it, on a server with a long name.
    screens.push_back(
        at("account-connection",
           withReferral({{"vless_link", "vless://5d0c6a1e@eu.mirvalo.test:443?security=reality"},
                         {"speed_limit", 100}}),
           "acctConnectionCard"));
    // No link among the fields, and a short key in its place.
    screens.push_back(
        at("account-connection-nolink", withReferral({{"uuid", "5d0c6a"}}), "acctConnectionCard"));
    // Invitations: with a link; a code without one; a code that can still be entered; invited by
    // someone.
    screens.push_back(at("account-referral", withReferral(), "acctReferralCard"));
    screens.push_back(
        at("account-referral-nolink",
           withReferral({{"telegram_id", QJsonValue::Null}}, {{"referral_link", QJsonValue::Null}}),
           "acctReferralCard"));
    // Both are needed for the entry of a code to make sense: the service allows it, and nobody has
    // been invited so far.
    screens.push_back(at("account-referral-apply", withReferral({}, {{"can_apply", true}, {"total", 0}}),
                         "acctReferralCard"));
    screens.push_back(
        at("account-referral-invited", withReferral({}, {{"invited_by", true}}), "acctReferralCard"));
    // The invite code refused, the dialog kept.
    screens.push_back(at(
        "account-invite-refused",
        [](test::AccountWorld& w) {
            withReferral({}, {{"can_apply", true}})(w);
            // The refusal comes as a regular answer with `ok` false and a reason, not as an HTTP
            // error.
            w.service.json("POST", QStringLiteral("/api/web/referral/apply"),
                           QJsonObject{{"ok", false}, {"reason", "invalid_code"}});
        },
        "acctReferralCard",
        afterExtras(
            [](test::AccountWorld&, AccountExtrasModel& m) {
                m.applyInviteCode();
                // If the dialog did not open, nothing is entered, the error never appears and the
                // wait below fails the shot.
                if (m.edit()) {
                    m.edit()->setText(QStringLiteral("NOPE12"));
                    m.edit()->save();
                }
            },
            [](AccountExtrasModel& m) { return m.edit() && !m.edit()->error().isEmpty(); })));
    screens.push_back(at("account-detach-confirm", withReferral(), "acctTelegramCard",
                         afterExtras([](test::AccountWorld&, AccountExtrasModel& m) { m.confirmDetach(); },
                                     [](AccountExtrasModel& m) { return !m.confirm().isEmpty(); })));
    // Parental control: the entry, and what applies on a child's device.
    screens.push_back(at("account-parental-entry", withReferral(), "accountParental"));
    screens.push_back(at(
        "account-parental-child",
        [](test::AccountWorld& w) {
            withReferral()(w);
            w.controlled();
        },
        "accountParental"));
    // Theme and language as the shot's palette and language set them.
    screens.push_back(at("account-theme", withReferral(), "acctThemeCard"));
    // The switches: Start with Windows unknown (no task scheduler), on, and while it changes.
    screens.push_back(at("account-switches-unknown", withReferral(), "acctSwitchesCard"));
    screens.push_back(at(
        "account-switches-on",
        [](test::AccountWorld& w) {
            withReferral()(w);
            w.autostart.enabled = true;
            // Hands the scripted scheduler to the services. Without this line the state stays
            // unknown, which is what the entry above shows.
            w.services.d.autostart = w.autostart.calls();
        },
        "acctSwitchesCard", afterExtras({}, [](AccountExtrasModel& m) { return m.autostart() == 1; })));
    screens.push_back(at(
        "account-switches-busy",
        [](test::AccountWorld& w) {
            withReferral()(w);
            // Longer than the pause before the picture, yet half of what `waitUntil` allows.
            w.autostart.takes = std::chrono::milliseconds(1500);
            w.services.d.autostart = w.autostart.calls();
        },
        "acctSwitchesCard",
        afterExtras(
            [](test::AccountWorld&, AccountExtrasModel& m) {
                // The change is started only after the switch has been read as off, so that
                // turning it on is a real change.
                if (waitUntil([&m] { return m.autostart() == 0; })) {
                    m.setAutostart(true);
                }
            },
            [](AccountExtrasModel& m) { return m.autostartBusy(); })));
    return screens;
}

std::vector<Screen> accountScreens() {
    std::vector<Screen> screens;
    screens.push_back(accountShot(
        "account-loading", [](test::AccountWorld& w) { w.shell.setLoading(true); },
        [](test::AccountWorld&, AccountScreenModel& m) {
            // No account is given, so waiting for the lists, as the other shots do, would never
            // end.
            return m.phase() == AccountScreenModel::Phase::Loading;
        }));
    screens.push_back(accountShot(
        "account-error",
        [](test::AccountWorld& w) { w.shell.setError(mt(QStringLiteral("shell.noConnection"))); },
        [](test::AccountWorld&, AccountScreenModel& m) {
            return m.phase() == AccountScreenModel::Phase::Failed;
        }));
    screens.push_back(accountShot("account-stale", [](test::AccountWorld& w) {
        usual()(w);
        // The account and its lists stay while the shell reports an error, so both have to appear
        // together.
        w.shell.setError(mt(QStringLiteral("shell.noConnection")));
    }));
    // Standard until 1 April: 22 days left; three other sign-ins, four devices on three slots.
    screens.push_back(accountShot("account-active", usual({{"phone", "+7 900 123-45-67"}})));
    // 20 hours after the scene's noon on 10 March, so less than a full day is left.
    screens.push_back(accountShot("account-today", usual({{"expires_at", "2026-03-11T08:00:00Z"}})));
    // Three days left to the hour, and no other sign-in besides this one.
    screens.push_back(
        accountShot("account-trial", usual({{"is_trial", true}, {"expires_at", "2026-03-13T12:00:00Z"}}, 0)));
    // The date lies 5 days back, and the account is switched off as well.
    screens.push_back(accountShot("account-inactive", usual({{"enabled", false},
                                                             {"expires_at", "2026-03-05T12:00:00Z"},
                                                             {"telegram_id", QJsonValue::Null}})));
    screens.push_back(accountShot("account-member", [](test::AccountWorld& w) {
        usual({{"org", QJsonObject{{"name", "Nordwind Logistics"}}}})(w);
        // A member of an organisation has no devices of their own here, so the list set by `usual`
        // is replaced by an empty one.
        serveDevices(w, 0, false, QJsonArray{});
    }));
    screens.push_back(
        accountShot("account-admin",
                    usual({{"org", QJsonObject{{"name", "Nordwind Logistics"}}}, {"org_admin", true}}, 1)));
    screens.push_back(accountShot(
        "account-unlimited",
        [](test::AccountWorld& w) {
            w.shell.setAccount(test::AccountWorld::accountJson(
                {{"name", QStringLiteral("Константин Константинопольский-Воскресенский")},
                 {"device_limit", -1}}));
            serveSessions(w, 12);
            QJsonArray items;
            // Three hard cases for the layout: the widest letter 32 times, a word of 200 letters
            // with nowhere to break, and markup that must show as plain text.
            const QStringList names{QString(32, QLatin1Char('W')), QString(200, QLatin1Char('x')),
                                    QStringLiteral("<img src=x> <b>bold</b>")};
            for (int i = 1; i <= 40; ++i) {
                QJsonObject d{{"id", i},
                              {"device_id", QStringLiteral("dev-%1").arg(i)},
                              {"platform", QStringList{"android", "ios", "windows", "linux", "tv"}.at(i % 5)},
                              {"last_seen", before(w, i * 1800)}};
                // The first three devices take the three names; the others are left without one.
                if (i <= names.size()) {
                    d["name"] = names.at(i - 1);
                }
                items.append(d);
            }
            serveDevices(w, 0, true, items);
        },
        listsLoaded, "acctSessionsCard"));
    // Just signed up: no name, phone, device or other sign-in.
    screens.push_back(accountShot(
        "account-empty",
        [](test::AccountWorld& w) {
            w.shell.setAccount(test::AccountWorld::accountJson(
                {{"name", ""}, {"email", "new@mirvalo.test"}, {"telegram_id", QJsonValue::Null}}));
            serveSessions(w, 0);
            // One free slot and nothing in it.
            serveDevices(w, 1, false, QJsonArray{});
        },
        listsLoaded, "acctSessionsCard"));
    screens.push_back(accountShot(
        "account-parental",
        [](test::AccountWorld& w) {
            usual()(w);
            w.controlled();
        },
        listsLoaded, "acctSessionsCard"));

    // The dialogs, each with its error or note.
    screens.push_back(
        accountShot("account-edit-password", usual(),
                    afterLists(
                        [](test::AccountWorld&, AccountScreenModel& m) {
                            m.editProfile(QStringLiteral("password"));
                            // The editor may be refused, so it is tested before use; without it
                            // the final condition cannot hold.
                            if (m.edit()) {
                                m.edit()->setText(QStringLiteral("short"));
                                m.edit()->save();
                            }
                        },
                        [](AccountScreenModel& m) { return m.edit() && !m.edit()->error().isEmpty(); })));
    screens.push_back(accountShot(
        "account-edit-phone", usual(),
        afterLists([](test::AccountWorld&, AccountScreenModel& m) { m.editProfile(QStringLiteral("phone")); },
                   [](AccountScreenModel& m) { return m.edit() != nullptr; })));
    screens.push_back(accountShot(
        "account-rename",
        [](test::AccountWorld& w) {
            usual()(w);
            // A service that predates device names.
            w.service.route("POST", QStringLiteral("/api/web/devices/rename"),
                            LocalReply::html("<html><body><h1>404 Not Found</h1></body></html>", 404));
        },
        afterLists(
            [](test::AccountWorld&, AccountScreenModel& m) {
                // Id 2 is the phone of `mixedDevices`, the one that has a name already.
                m.renameDevice(2);
                if (m.edit()) {
                    m.edit()->setText(QStringLiteral("Телефон Веры"));
                    m.edit()->save();
                }
            },
            [](AccountScreenModel& m) { return m.edit() && !m.edit()->error().isEmpty(); })));
    screens.push_back(accountShot(
        "account-email-error", usual(),
        afterLists(
            [](test::AccountWorld&, AccountScreenModel& m) {
                m.editProfile(QStringLiteral("email"));
                if (m.emailEdit()) {
                    // An address without a domain is refused by the form, so no answer from the
                    // service is prepared.
                    m.emailEdit()->setAddress(QStringLiteral("vera@"));
                    m.emailEdit()->primary();
                }
            },
            [](AccountScreenModel& m) { return m.emailEdit() && !m.emailEdit()->error().isEmpty(); })));
    screens.push_back(accountShot(
        "account-email-merge",
        [](test::AccountWorld& w) {
            usual()(w);
            w.service.json("POST", QStringLiteral("/api/web/email-verify/send"),
                           QJsonObject{{"needs_merge", true}});
        },
        afterLists(
            [](test::AccountWorld&, AccountScreenModel& m) {
                m.editProfile(QStringLiteral("email"));
                if (m.emailEdit()) {
                    m.emailEdit()->setAddress(QStringLiteral("vera.work@example.org"));
                    // The address is well formed, so it goes to the service, whose answer that
                    // accounts must be merged moves the dialog to its step 2.
                    m.emailEdit()->primary();
                }
            },
            [](AccountScreenModel& m) { return m.emailEdit() && m.emailEdit()->step() == 2; })));
    screens.push_back(
        accountShot("account-confirm-unlink", usual(),
                    afterLists([](test::AccountWorld&, AccountScreenModel& m) { m.revokeDevice(1); },
                               [](AccountScreenModel& m) { return !m.confirm().isEmpty(); })));
    screens.push_back(
        accountShot("account-confirm-others", usual(),
                    afterLists([](test::AccountWorld&, AccountScreenModel& m) { m.revokeOthers(); },
                               [](AccountScreenModel& m) { return !m.confirm().isEmpty(); })));
    screens.push_back(accountShot(
        "account-pin",
        [](test::AccountWorld& w) {
            usual()(w);
            w.controlled();
            w.service.json("POST", QStringLiteral("/api/web/parental/unlock"),
                           QJsonObject{{"detail", "wrong_pin"}}, 403);
        },
        afterLists(
            [](test::AccountWorld&, AccountScreenModel& m) {
                // On a controlled device signing out asks for the PIN first, in the same kind of
                // editor as the profile's fields.
                m.logout();
                if (m.edit()) {
                    m.edit()->setText(QStringLiteral("0000"));
                    m.edit()->save();
                }
            },
            [](AccountScreenModel& m) { return m.edit() && !m.edit()->error().isEmpty(); })));
    for (Screen& screen : accountExtrasScreens()) {
        // The list is a temporary that lives until the loop ends, so its entries can be moved out
        // and need not be copied.
        screens.push_back(std::move(screen));
    }
    return screens;
}

} // namespace

int main(int argc, char* argv[]) {
    // Must precede the application, which reads the variable as it starts. No display is needed,
    // and a platform set from outside is overridden.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The style of Qt Quick Controls has to be chosen before the first QML that uses them is
    // loaded. "Basic" looks the same on every system.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    registerMirvaloFonts();
    // Follows the registration of the fonts, so that the family it names can be found.
    QGuiApplication::setFont(mUiFont(14));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    // Without the argument this is empty, and since every name starts with the empty text, all
    // shots are made.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Other window sizes than the usual three, e.g. "380x660".
    const QList<QSize> asked = argc > 3 ? sizesNamed(QString::fromLocal8Bit(argv[3])) : QList<QSize>();
    QDir().mkpath(out);

    // The product's own periods: a shot must not see a poll fire between its steps.
    test::SignInFixture signIn;
    // Replaces the shortened periods of the fixture.
    signIn.platform.timing = Timing();
    serveSignIn(signIn.service);
    // Made before the view, because it installs the QML singletons that the page refers to. Its
    // default leaves animations off, and the same object serves all pictures.
    test::QmlUi ui;

    std::vector<Screen> screens{
        {"gallery", "gallery"},
        // Every look of the ring: status, then health (the numbers of VpnStatus and TunnelHealth).
        {"home-off", "home"},
        {"home-connecting", "home", 1, 0},
        {"home-checking", "home", 2, 1},
        {"home-connected", "home", 2, 2},
        {"home-notraffic", "home", 2, 3},
        {"home-disconnecting", "home", 3, 0},
        {"home-error", "home-error", 4, 0},
        {"home-ru", "home-ru", 4, 0},
        {"servers", "servers"},
        {"servers-abroad", "servers-abroad"},
        // The focus ring on a button and on a tile, as a Tab leaves it.
        {"focus-button", "gallery", 0, 0,
         [](QQuickItem* root) { return tabTo(root, QStringLiteral("galleryButton")); }},
        {"focus-tile", "servers", 0, 0,
         [](QQuickItem* root) { return tabTo(root, QStringLiteral("serverTile")); }},
    };
    for (Screen& screen : shellScreens()) {
        screens.push_back(std::move(screen));
    }
    for (Screen& screen : detailsScreens()) {
        screens.push_back(std::move(screen));
    }
    for (Screen& screen : accountScreens()) {
        screens.push_back(std::move(screen));
    }
    for (Screen& screen : signInScreens(signIn)) {
        screens.push_back(std::move(screen));
    }
    RoutingScene routingScene;
    // Set before a step can run; the scene itself lives to the end of `main`, as the entries refer
    // to it.
    routingScene.service = &signIn;
    for (Screen& screen : routingScreens(routingScene)) {
        screens.push_back(std::move(screen));
    }
    for (Screen& screen : supportScreens()) {
        screens.push_back(std::move(screen));
    }
    for (Screen& screen : householdScreens()) {
        screens.push_back(std::move(screen));
    }
    // Sizes from the command line replace the usual three and are not added to them.
    const QList<QSize> sizes =
        asked.isEmpty() ? QList<QSize>{QSize(420, 760), QSize(1100, 640), QSize(360, 640)} : asked;

    // Outlive the view that shows them.
    std::unique_ptr<ShellScene> scene;
    std::unique_ptr<SupportScene> support;
    std::unique_ptr<test::TavrinScreenWorld> household;
    std::unique_ptr<test::AccountWorld> accountScene;
    std::unique_ptr<DetailsScene> details;
    const auto endScene = [&scene, &support, &accountScene, &details] {
        // A send still running finishes before its journal goes.
        if (scene && !waitUntil([&scene] { return !scene->diag._sending; })) {
            qWarning("A journal send did not end");
        }
        scene.reset();
        support.reset();
        accountScene.reset();
        details.reset();
    };
    // Declared after the scenes and so destroyed before them on every way out, including the early
    // returns.
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    int written = 0;
    // Compared the other way round from the entries below: the word "tray" has to start with the
    // prefix, so nothing, "t" or "tray" brings the tray pictures.
    if (QStringLiteral("tray").startsWith(only)) {
        written += trayShots(out);
    }
    for (const Screen& screen : screens) {
        if (!QLatin1String(screen.name).startsWith(only)) {
            continue;
        }
        // Each entry gives 2 palettes × 2 languages × 3 usual sizes, which is 12 pictures.
        for (const char* palette : {"light", "dark"}) {
            ui.theme.setModeName(QString::fromLatin1(palette));
            for (const char* language : {"ru", "en"}) {
                // Comes before the scenes are made, because some setups look up texts with `mt` as
                // they run.
                ui.lang.setLangName(QString::fromLatin1(language));
                for (const QSize& size : sizes) {
                    // Unloads the old page first: its items hold pointers into the scenes that the
                    // next lines destroy.
                    view.setSource(QUrl());
                    view.engine()->clearComponentCache();
                    endScene();
                    household.reset();
                    if (QLatin1String(screen.screen) == QLatin1String("household")) {
                        household = std::make_unique<test::TavrinScreenWorld>();
                        // Quick answers from the network unless the shot waits on it.
                        household->net.timing.householdMdnsCutoff = 100ms;
                        if (screen.householdSetup) {
                            screen.householdSetup(*household);
                        }
                    }
                    if (screen.account) {
                        scene = std::make_unique<ShellScene>(*screen.account, ui.lang);
                        // The account is in place before the page loads, so the page never shows
                        // the shell's loading state.
                        if (!scene->loaded()) {
                            qWarning("The shell of %s did not load its account", screen.name);
                            return 1;
                        }
                    }
                    if (screen.supportSetup) {
                        support = std::make_unique<SupportScene>(ui.lang);
                        screen.supportSetup(*support);
                    }
                    if (screen.detailsSetup) {
                        details = std::make_unique<DetailsScene>();
                        screen.detailsSetup(*details);
                    }
                    if (screen.accountSetup) {
                        accountScene = std::make_unique<test::AccountWorld>(&ui.lang);
                        // Precedes the setup, which may depend on the periods or change them.
                        accountScene->tp.timing = Timing();
                        screen.accountSetup(*accountScene);
                    }
                    // Both kinds of scene offer these services, and an entry sets up one of them.
                    // For all other pages the pointer is null.
                    AccountServices* accountServices = scene          ? &scene->accountServices
                                                       : accountScene ? &accountScene->services
                                                                      : nullptr;
                    // An invite code typed in one shot would show, expanded, in every later one.
                    signIn.refInvite->save(QString());
                    view.resize(size);
                    // These apply to the next load, so they must be set before the source. The
                    // type is spelled out as `QObject*` so that a missing scene still reaches QML
                    // as a null object of the right type.
                    view.setInitialProperties(
                        {{QStringLiteral("screen"), QString::fromLatin1(screen.screen)},
                         {QStringLiteral("status"), screen.status},
                         {QStringLiteral("health"), screen.health},
                         {QStringLiteral("services"), QVariant::fromValue(signIn.services.get())},
                         {QStringLiteral("mainShell"),
                          QVariant::fromValue<QObject*>(scene ? scene->w.shell.get() : nullptr)},
                         {QStringLiteral("mainVpn"),
                          QVariant::fromValue<QObject*>(scene ? &scene->w.vpn : nullptr)},
                         {QStringLiteral("mainUpdates"),
                          QVariant::fromValue<QObject*>(scene ? &scene->updates : nullptr)},
                         {QStringLiteral("support"),
                          QVariant::fromValue<QObject*>(support ? &support->services : nullptr)},
                         {QStringLiteral("household"),
                          QVariant::fromValue<QObject*>(household ? &household->services() : nullptr)},
                         {QStringLiteral("accountShell"),
                          QVariant::fromValue<QObject*>(accountScene ? &accountScene->shell : nullptr)},
                         {QStringLiteral("accountServices"), QVariant::fromValue(accountServices)},
                         {QStringLiteral("connection"),
                          QVariant::fromValue<QObject*>(details ? &details->services : nullptr)},
                         {QStringLiteral("balloonTitle"), details && details->balloon
                                                              ? ConnectionNotices::title(*details->balloon)
                                                              : QString()},
                         {QStringLiteral("balloonText"),
                          details && details->balloon
                              ? ConnectionNotices::text(*details->balloon, details->balloonReason)
                              : QString()}});
                    // The page takes the size of the window, which was set above, and not the
                    // other way round.
                    view.setResizeMode(QQuickView::SizeRootObjectToView);
                    view.setSource(QUrl(QStringLiteral("qrc:/mirvalo_test/Shots.qml")));
                    // The page comes from the program's own resources and loads at once, so the
                    // status is final here.
                    if (view.status() != QQuickView::Ready) {
                        qWarning() << view.errors();
                        return 1;
                    }
                    view.show();
                    settle(50);
                    auto* tavrin = view.rootObject()->findChild<TavrinScreenModel*>();
                    auto* accountModel = view.rootObject()->findChild<AccountScreenModel*>();
                    // The groups are tried in turn, and those an entry leaves empty are skipped.
                    // The first that misses its state ends the whole run with an error, so no
                    // picture of a wrong state is written. The scenes can be used without a test
                    // because their entries set what creates them.
                    if ((screen.prepare && !screen.prepare(view.rootObject())) ||
                        (screen.shellPrepare && !screen.shellPrepare(*scene, view.rootObject())) ||
                        (screen.detailsPrepare && !screen.detailsPrepare(view.rootObject())) ||
                        (screen.supportPrepare && !screen.supportPrepare(*support, view.rootObject())) ||
                        (screen.householdPrepare &&
                         (!tavrin || !screen.householdPrepare(*household, *tavrin, view.rootObject()))) ||
                        (screen.accountPrepare &&
                         (!accountModel || !screen.accountPrepare(*accountScene, *accountModel)))) {
                        qWarning("The shot %s did not reach its state", screen.name);
                        return 1;
                    }
                    if (screen.scrollTo) {
                        // The page measures its content on the next frame.
                        settle(50);
                        scrollToTop(
                            view.rootObject()->findChild<QQuickItem*>(QLatin1String(screen.scrollTo)));
                    }
                    // Lets the last change be drawn. It is much shorter than the delays of 1.2
                    // seconds and more that the busy and loading shots rely on.
                    settle(150);
                    // For example `home-off-light-ru-tall.png`; the size's own name keeps pictures
                    // of one entry from overwriting each other.
                    const QString file = QStringLiteral("%1/%2-%3-%4-%5.png")
                                             .arg(out, QLatin1String(screen.name), QLatin1String(palette),
                                                  QLatin1String(language), sizeName(size));
                    if (!view.grabWindow().save(file)) {
                        qWarning("Could not write %s", qPrintable(file));
                        return 1;
                    }
                    ++written;
                }
            }
        }
    }
    // The same order as between two pictures: the page goes first, then what it points to.
    view.setSource(QUrl());
    endScene();
    household.reset();
    qInfo("%d screenshots in %s", written, qPrintable(out));
    return 0;
}
