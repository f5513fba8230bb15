// What every check program shares: named expectations that print what differed, and the exit code.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

namespace check {

inline int failures = 0;

// The text as UTF-8, with control characters escaped, for the log of a check.
inline std::string shown(std::wstring_view text) {
    std::string out;
    for (const wchar_t c : text) {
        if (c < 0x20) {
            char code[12];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
            out += code;
            continue;
        }
        char bytes[8] = {};
        const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
        out.append(bytes, n > 0 ? static_cast<size_t>(n) : 0);
    }
    return out;
}

inline void expect(bool ok, const char* what) {
    if (!ok) {
        ++failures;
        std::printf("FAIL %s\n", what);
    }
}

inline void equal(std::wstring_view got, std::wstring_view want, const char* what) {
    if (got != want) {
        ++failures;
        std::printf("FAIL %s\n  got:  \"%s\"\n  want: \"%s\"\n", what, shown(got).c_str(),
                    shown(want).c_str());
    }
}

inline void equal(unsigned long got, unsigned long want, const char* what) {
    if (got != want) {
        ++failures;
        std::printf("FAIL %s: got %lu (0x%08lX), want %lu (0x%08lX)\n", what, got, got, want, want);
    }
}

// Wine answers some calls as no Windows does (it keeps no owner, grants every foreground request);
// a check says where it asks less of Wine.
inline bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline std::wstring tempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    return std::wstring(temp, length);
}

// The exit code: 0 only when every expectation held.
inline int done(const char* name) {
    std::printf("%s: %s\n", name, failures == 0 ? "ok" : "FAILED");
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

} // namespace check
