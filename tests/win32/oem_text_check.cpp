// The OEM decoding as Windows does it: console answers of a Russian Windows (code page 866) decode to
// the exact text, and bytes of the ANSI page 1251 are read as 866, never as the name they spell there.
// Run with the system's OEM page set to 866 (a Russian locale).
#include "platform/win/win_oem_text.h"

#include "check.h"
#include "oem_samples.h"

namespace {

std::wstring wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

} // namespace

int wmain() {
    using mirvalo::samples::kAnsiNotOem;
    using mirvalo::samples::kOemSamples;
    check::equal(GetOEMCP(), 866, "the OEM code page of this run");
    for (const auto& sample : kOemSamples) {
        const std::wstring text = mirvalo::win::oemToWide(sample.bytes);
        check::equal(text, wide(sample.text), sample.name);
        if (text == wide(sample.text))
            std::printf("decoded %s: \"%s\"\n", sample.name, check::shown(text).c_str());
    }
    const std::wstring notOem = mirvalo::win::oemToWide(kAnsiNotOem.bytes);
    check::equal(notOem, wide(kAnsiNotOem.text), kAnsiNotOem.name);
    check::expect(notOem != L"\u0438\u0432\u0430\u043D", "cp1251 bytes are not read as the ANSI page");
    check::equal(mirvalo::win::oemToWide({}), L"", "nothing decodes to nothing");
    return check::done("oem_text_check");
}
