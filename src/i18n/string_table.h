#pragma once

#include <span>

namespace mirvalo {

// One key of the string table with its Russian and English texts (UTF-8).
struct StringRow {
    const char* key;
    const char* ru;
    const char* en;
};

// Every key in table order.
std::span<const StringRow> stringTable();

// The second column of the country names: the Russian form after "через" (the accusative), by the
// server code of a "country." key. English needs no other form.
struct CountryCase {
    const char* code;
    const char* ruVia;
};

// One row for every "country." key.
std::span<const CountryCase> countryCases();

} // namespace mirvalo
