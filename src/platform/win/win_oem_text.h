#pragma once

#include <string>
#include <string_view>

namespace mirvalo::win {

// Text that a console tool wrote into a pipe, decoded from the OEM code page (866 on a Russian
// Windows, 437 or 850 elsewhere), which console tools use instead of the ANSI one.
std::wstring oemToWide(std::string_view bytes);

} // namespace mirvalo::win
