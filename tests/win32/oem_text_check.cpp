// Links the OEM decoding on Windows: "whoami" output in code page 866 as a console writes it.
#include "platform/win/win_oem_text.h"

#include <cstdio>

int wmain() {
    // "ПК\иван" in code page 866.
    const char bytes[] = "\x8f\x8a\\\xa8\xa2\xa0\xad\r\n";
    const std::wstring text = mirvalo::win::oemToWide(std::string_view(bytes, sizeof bytes - 1));
    std::printf("%d code units\n", static_cast<int>(text.size()));
    return text.empty() ? 1 : 0;
}
