/*
 * Decodes console output in two passes, one that measures and one that converts; a failure gives
 * empty text.
 */
#include "platform/win/win_oem_text.h"

#include <climits>
#include <windows.h>

namespace mirvalo::win {

std::wstring oemToWide(std::string_view bytes) {
    // The Windows call takes its length as an int.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    // An output size of 0 only asks for the length. No NUL is counted, because the input length is
    // explicit.
    const int needed = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(needed), L'\0');
    const int written = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, text.data(), needed);
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return text;
}

} // namespace mirvalo::win
