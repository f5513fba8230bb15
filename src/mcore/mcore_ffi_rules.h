#pragma once

#include <QString>
#include <optional>

namespace mirvalo {

// The core's MFree.
using NativeFree = void (*)(char*);

// A string returned by the core: none for NULL; otherwise its text (undecodable bytes become
// replacement characters), and the pointer always goes to `free`, whatever the decoding did.
std::optional<QString> takeNativeString(char* native, NativeFree free);

} // namespace mirvalo
