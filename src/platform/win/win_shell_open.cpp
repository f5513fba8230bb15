#include "platform/win/win_shell_open.h"

#include <windows.h>

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>

#include <cwchar>

namespace mirvalo::win {

namespace {

// The interfaces and classes used, spelled out so that no GUID library is needed.
constexpr GUID kClsidShellWindows = {
    0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
constexpr GUID kIidShellWindows = {
    0x85CB6900, 0x4D95, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
constexpr GUID kSidTopLevelBrowser = {
    0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
constexpr GUID kIidShellBrowser = {
    0x000214E2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
constexpr GUID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidShellFolderViewDual = {
    0xE7A1AF80, 0x4D96, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
constexpr GUID kIidShellDispatch2 = {
    0xA4C6892C, 0x3BA9, 0x11D2, {0x9D, 0xEA, 0x00, 0xC0, 0x4F, 0xB1, 0x61, 0x62}};

// Holds one COM reference and releases it at the end of the scope. Copying is off because it would
// release the same reference twice.
template <class T> class Com {
public:
    Com() = default;
    ~Com() {
        if (_p)
            _p->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    // Gives the raw slot for a call to fill. It does not release a pointer already held, so each
    // object is filled only once.
    T** put() { return &_p; }
    void** putVoid() { return reinterpret_cast<void**>(&_p); }
    T* operator->() const { return _p; }
    explicit operator bool() const { return _p != nullptr; }

private:
    T* _p = nullptr;
};

// Keeps COM running on this thread for one scope. S_FALSE, for a thread already initialised in the
// same mode, is a success too and needs its own CoUninitialize.
class ComScope {
public:
    ComScope()
        : _hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // Only a scope that initialised COM itself ends it; RPC_E_CHANGED_MODE means it was already on.
        if (SUCCEEDED(_hr))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT _hr;
};

std::wstring failed(const wchar_t* what, HRESULT hr) {
    wchar_t code[16] = {};
    swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return std::wstring(what) + L" failed (" + code + L")";
}

bool elevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return true; // unknown counts as elevated: the careful way
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
    CloseHandle(token);
    // A failed query counts as elevated, like a token that cannot be opened.
    return !ok || elevation.TokenIsElevated != 0;
}

// The desktop shell's own ShellExecute, reached through the desktop window's folder view.
bool openThroughDesktop(const std::wstring& link, std::wstring& error) {
    // Declared first so that it is destroyed last: the interface pointers below must be released
    // while COM is still running.
    const ComScope com;
    Com<IShellWindows> windows;
    HRESULT hr = CoCreateInstance(kClsidShellWindows, nullptr, CLSCTX_LOCAL_SERVER, kIidShellWindows,
                                  windows.putVoid());
    if (FAILED(hr)) {
        error = failed(L"ShellWindows", hr);
        return false;
    }
    VARIANT location{};
    VariantInit(&location);
    VARIANT root{};
    VariantInit(&root);
    long window = 0;
    Com<IDispatch> desktop;
    hr = windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.put());
    // S_FALSE is a success code as well, so a FAILED test would let a search without a result
    // pass. It shows up in the text as 0x00000001.
    if (hr != S_OK || !desktop) {
        error = failed(L"FindWindowSW(desktop)", hr);
        return false;
    }
    Com<IServiceProvider> provider;
    Com<IShellBrowser> browser;
    Com<IShellView> view;
    Com<IDispatch> background;
    Com<IShellFolderViewDual> folderView;
    Com<IDispatch> application;
    Com<IShellDispatch2> shell;
    // Each step needs the pointer from the one before: service provider, top-level browser, active
    // view, the view's background object, folder view, application, shell dispatch. The chain
    // stops at the first failure, so no null pointer is used and `hr` keeps the code of the step
    // that failed.
    if (FAILED(hr = desktop->QueryInterface(kIidServiceProvider, provider.putVoid())) ||
        FAILED(hr = provider->QueryService(kSidTopLevelBrowser, kIidShellBrowser, browser.putVoid())) ||
        FAILED(hr = browser->QueryActiveShellView(view.put())) ||
        FAILED(hr = view->GetItemObject(SVGIO_BACKGROUND, kIidDispatch, background.putVoid())) ||
        FAILED(hr = background->QueryInterface(kIidShellFolderViewDual, folderView.putVoid())) ||
        FAILED(hr = folderView->get_Application(application.put())) ||
        FAILED(hr = application->QueryInterface(kIidShellDispatch2, shell.putVoid()))) {
        error = failed(L"reaching the desktop shell", hr);
        return false;
    }
    // Automation calls take a BSTR, which carries its own length and has to be allocated and freed
    // by its own functions.
    BSTR file = SysAllocString(link.c_str());
    if (!file) {
        error = L"out of memory";
        return false;
    }
    // An empty variant stands for an argument left out: here the parameters, the folder and the
    // verb, so the link's default action is used.
    VARIANT none{};
    VariantInit(&none);
    VARIANT show{};
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    hr = shell->ShellExecute(file, none, none, none, show);
    // Freed before the result is looked at, so that both ways out are covered.
    SysFreeString(file);
    if (FAILED(hr)) {
        error = failed(L"ShellExecute through the desktop", hr);
        return false;
    }
    return true;
}

constexpr wchar_t kNotALink[] = L"not a web, Telegram or mail link";

// Only links of the kinds the client opens: a file path or a program's own protocol would run what it
// names. A scheme is a letter, then letters, digits, "+", "-" or "."; one letter is a drive ("C:").
bool isLink(const std::wstring& link) {
    const size_t colon = link.find(L':');
    if (colon == std::wstring::npos || colon < 2)
        return false;
    std::wstring scheme;
    for (size_t i = 0; i < colon; ++i) {
        const wchar_t c = link[i];
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!letter && (i == 0 || !((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.')))
            return false;
        scheme += letter ? static_cast<wchar_t>(c | 0x20) : c;
    }
    return scheme == L"https" || scheme == L"http" || scheme == L"tg" || scheme == L"mailto";
}

} // namespace

bool openAsDesktopUser(const std::wstring& link, std::wstring& error) {
    if (!elevated())
        return openDirectly(link, error);
    if (!isLink(link)) {
        error = kNotALink;
        return false;
    }
    return openThroughDesktop(link, error);
}

bool openDirectly(const std::wstring& link, std::wstring& error) {
    if (!isLink(link)) {
        error = kNotALink;
        return false;
    }
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        error = L"ShellExecute failed (" + std::to_wstring(reinterpret_cast<INT_PTR>(result)) + L")";
        return false;
    }
    return true;
}

} // namespace mirvalo::win
