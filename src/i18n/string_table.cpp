/*
 * Holds the interface texts as a constant array, one row per key with the Russian text before the
 * English one. stringTable() exposes the array as a span, and the first lookup in mstrings.cpp
 * copies its rows into one hash map per language. Rows are found by key, so their order matters
 * only if a key is repeated, when the last row wins. The array's size is deduced from its
 * elements, so a new row needs no count, but each must be spelled as a StringRow. The literals are
 * decoded with QString::fromUtf8(), so they must be compiled as UTF-8.
 */
#include "i18n/string_table.h"

#include <array>

namespace mirvalo {

namespace {

// clang-format off
constexpr std::array kRows{
    // key                        Russian                                                    English
    StringRow{"shell.noConnection",   "Нет связи с сервером",                                   "No connection to the server"},
    StringRow{"shell.slowConnection", "Сервер отвечает слишком долго. Попробуйте ещё раз.",     "The server is responding too slowly. Please try again."},
    StringRow{"country.auto",         "Авто",                                                   "Auto"},
    StringRow{"country.ru3",          "Доступ в Россию",                                        "Access to Russia"},
    StringRow{"country.de",           "Германия",                                               "Germany"},
    StringRow{"country.nl",           "Нидерланды",                                             "Netherlands"},
    StringRow{"country.at",           "Австрия",                                                "Austria"},
    StringRow{"server.autoSubtitle",  "Самый быстрый · умная маршрутизация",                   "Fastest · smart routing"},
    StringRow{"server.ruAccessSubtitle", "Доступ к российским сервисам, когда вы за границей",  "Reach Russian services while you are outside Russia"},
    StringRow{"auth.passShort",       "Пароль должен быть не короче 8 символов",                "The password needs at least 8 characters"},
    StringRow{"ref.invalid_code",     "Такого кода нет. Проверьте буквы и цифры.",              "No such code. Check the letters and digits."},
    StringRow{"ref.own_code",         "Это ваш собственный код.",                               "This is your own code."},
    StringRow{"ref.already_invited",  "Код приглашения уже введён.",                            "An invite code has already been entered."},
    StringRow{"ref.too_late",         "Код можно ввести только в первые {days} дней после регистрации.", "A code can only be entered during the first {days} days after sign-up."},
    StringRow{"ref.already_paid",     "Код вводится до первой оплаты.",                         "A code is entered before the first payment."},
    StringRow{"ref.not_eligible",     "Этот код нельзя использовать с вашим аккаунтом.",        "This code cannot be used with your account."},
    StringRow{"ref.too_many_attempts","Слишком много попыток. Попробуйте через час.",           "Too many attempts. Try again in an hour."},
    StringRow{"ref.network",          "Нет связи с сервером. Попробуйте ещё раз.",              "No connection to the server. Please try again."},
    StringRow{"ref.unknown",          "Не удалось применить код. Попробуйте позже.",            "Could not apply the code. Please try later."},
    StringRow{"notice.deviceOther",   "другое устройство",                                      "another device"},
    StringRow{"notice.deviceTavrin",  "Таврин",                                                 "Tavrin"},
    StringRow{"acct.platformIos",     "iPhone или iPad",                                        "iPhone or iPad"},
    StringRow{"err.invalidCode",      "Неверный код",                                           "Wrong code"},
    StringRow{"err.emailExists",      "Этот e-mail уже зарегистрирован",                        "That email is already registered"},
    StringRow{"err.invalidCreds",     "Неверный e-mail или пароль",                             "Wrong email or password"},
    StringRow{"err.noAccount",        "Аккаунт не найден",                                      "Account not found"},
    StringRow{"err.codeExpired",      "Срок действия кода истёк",                               "The code has expired"},
    StringRow{"err.mailFailed",       "Не удалось отправить письмо. Попробуйте позже",          "We could not send the email. Please try again later"},
    StringRow{"err.codeNotYours",     "Этот код не для этого входа",                            "That code is not for this sign-in"},
    StringRow{"err.tooMany",          "Слишком много попыток. Подождите пару минут",            "Too many attempts. Wait a couple of minutes"},
    StringRow{"err.mergeNeedsLogin",  "У этого адреса свой аккаунт с паролем — объединить нельзя", "That address has its own password-protected account — it cannot be merged"},
    StringRow{"err.noOtherLogin",     "Сначала задайте e-mail и пароль — иначе вам будет не войти", "Set an email and password first — otherwise you would have no way in"},
    StringRow{"err.tooManyCodes",     "Слишком много запросов кода. Подождите пару минут",      "Too many code requests. Wait a couple of minutes"},
    StringRow{"err.tooSoon",          "Письмо уже отправлено. Подождите минуту и проверьте почту", "The email was already sent. Wait a minute and check your inbox"},
    StringRow{"err.botOffline",       "Бот сейчас недоступен. Попробуйте позже",                "The bot is unavailable right now. Please try again later"},
    StringRow{"err.unknown",          "Сервер отклонил запрос ({code})",                        "The server rejected the request ({code})"},
};
// clang-format on

} // namespace

// The rows keep a few rules that the lookups depend on. A "country." key is written in lower case,
// because mCountry() lower-cases the server code before it searches: "RU3" finds "country.ru3". A
// placeholder has the same name in both columns, because mt() replaces it by name: with days = 7,
// "{days}" in "ref.too_late" becomes 7 in either language. Both texts are filled in, because an
// empty English one counts as found and does not fall back to Russian. A new country also needs
// its countryCases() row, or mCountryVia() returns the plain name in Russian.
std::span<const StringRow> stringTable() {
    // The span only points at the array and owns nothing. It stays valid for the whole run,
    // because the array and its string literals have static storage, so callers may keep it or the
    // pointers in its rows.
    return kRows;
}

} // namespace mirvalo
