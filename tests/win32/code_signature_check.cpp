// Drives the code-signature unit with a file and a publisher from the command line (nothing is
// checked without them).
#include "platform/win/win_code_signature.h"

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::wprintf(L"usage: code_signature_check C:\\path\\Setup.exe \"Publisher name\"\n");
        return 0;
    }
    std::wstring reason;
    if (!mirvalo::win::verifyCodeSignature(argv[1], argv[2], reason)) {
        std::fwprintf(stderr, L"refused: %ls\n", reason.c_str());
        return 1;
    }
    std::wprintf(L"signed by %ls\n", argv[2]);
    return 0;
}
