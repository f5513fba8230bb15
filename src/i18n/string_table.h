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

} // namespace mirvalo
