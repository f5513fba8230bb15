#pragma once

#include <string>

namespace mirvalo::win {

// The system's own program folder ("C:\Windows\System32"), asked of the system rather than read from
// the environment, which the user sets. Empty when the system does not answer.
std::wstring systemFolder();

} // namespace mirvalo::win
