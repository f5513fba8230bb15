// Console answers of a Russian Windows as their tools write them into a pipe (OEM code page 866),
// with the exact text each must decode to. The Win32 check decodes them with the system (under Wine)
// and the suite feeds the same bytes to the client's own reading: the two must agree.
#pragma once

#include <string_view>

namespace mirvalo::samples {

struct OemSample {
    const char* name;
    std::string_view bytes;
    std::u16string_view text;
};

inline constexpr OemSample kOemSamples[] = {
    // a Russian account as whoami prints it
    {"whoami", std::string_view("\x8f\x8a\x5c\xa8\xa2\xa0\xad\x0d\x0a", 9), u"ПК\\иван\r\n"},
    // schtasks /Create
    {"schtasks created",
     std::string_view("\x93\x91\x8f\x85\x95. \x87\xa0\xaf\xab\xa0\xad\xa8\xe0\xae\xa2\xa0\xad\xad\xa0\xef "
                      "\xa7\xa0\xa4\xa0\xe7\xa0 \x22MirvaloAutostart\x22 \xe3\xe1\xaf\xa5\xe8\xad\xae "
                      "\xe1\xae\xa7\xa4\xa0\xad\xa0.\x0d\x0a",
                      67),
     u"УСПЕХ. Запланированная задача \"MirvaloAutostart\" успешно создана.\r\n"},
    // schtasks /Query of a task that is not there, on its error output
    {"schtasks missing",
     std::string_view(
         "\x8e\x98\x88\x81\x8a\x80: \x91\xa8\xe1\xe2\xa5\xac\xa5 \xad\xa5 \xe3\xa4\xa0\xa5\xe2\xe1\xef "
         "\xad\xa0\xa9\xe2\xa8 \xe3\xaa\xa0\xa7\xa0\xad\xad\xeb\xa9 \xe4\xa0\xa9\xab.\x0d\x0a",
         50),
     u"ОШИБКА: Системе не удается найти указанный файл.\r\n"},
    // netsh interface ipv4 add route
    {"netsh ok", std::string_view("\x8e\xaa.\x0d\x0a\x0d\x0a", 7), u"Ок.\r\n\r\n"},
    // netsh interface ipv4 delete route of a route that is not there
    {"netsh not found",
     std::string_view("\x9d\xab\xa5\xac\xa5\xad\xe2 \xad\xa5 \xad\xa0\xa9\xa4\xa5\xad.\x0d\x0a\x0d\x0a", 22),
     u"Элемент не найден.\r\n\r\n"},
};

// "иван" in the ANSI page 1251: read as the OEM page it is other letters, never the name.
inline constexpr OemSample kAnsiNotOem{"cp1251 bytes", std::string_view("\xe8\xe2\xe0\xed", 4), u"штрэ"};

} // namespace mirvalo::samples
