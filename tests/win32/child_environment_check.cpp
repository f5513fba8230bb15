// The environment of every program the client starts: built from nothing, each value from the
// system, whatever the client's own environment says; a real child (cmd.exe /c set) sees exactly it
// (beside what cmd and Wine add themselves: PROMPT and the WINE... names).
#include "platform/win/win_child_environment.h"

#include "check.h"

#include <string>

namespace {

using mirvalo::win::Environment;

// What a process of the user can plant in the client's environment (HKCU\Environment).
const Environment kPlanted{
    {L"COR_ENABLE_PROFILING", L"1"},
    {L"COR_PROFILER", L"{32E2F4DA-1BEA-47EA-88F9-C5DAF691C94A}"},
    {L"COR_PROFILER_PATH", L"C:\\Users\\Public\\profiler.dll"},
    {L"SystemRoot", L"C:\\Users\\Public\\planted"},
    {L"windir", L"C:\\Users\\Public\\planted"},
    {L"ComSpec", L"C:\\Users\\Public\\cmd.exe"},
    {L"PATH", L"C:\\Users\\Public\\planted;C:\\windows\\system32"},
    {L"PSModulePath", L"C:\\Users\\Public\\Modules"},
    {L"TEMP", L"C:\\Users\\Public"},
    {L"MIRVALO_PLANTED", L"yes"},
};

// Flattens the pairs in iteration order, so one string comparison covers names, values, order and
// any extra or absent entry. On a failure the line ends show as \x0A.
std::wstring joined(const Environment& environment) {
    std::wstring text;
    for (const auto& [name, value] : environment)
        text += name + L"=" + value + L"\n";
    return text;
}

// What cmd.exe /c set prints in a child started with `environment`.
std::wstring childSees(const Environment& environment, const std::wstring& system) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0))
        return L"(no pipe)";
    // The pipe's attributes made both ends inheritable; the child needs only the write end, so the
    // read end is taken back before it starts.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so this has to be a modifiable string and
    // not a literal.
    std::wstring command = L"\"" + system + L"\\cmd.exe\" /c set";
    std::wstring block = mirvalo::win::environmentBlock(environment);
    // The block is made of wide characters; without CREATE_UNICODE_ENVIRONMENT it would be read as
    // ANSI text.
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       block.data(), system.c_str(), &startup, &process);
    // Our copy of the write end must go before the reading starts: while it is open the pipe never
    // ends, and the last ReadFile would block for good.
    CloseHandle(write);
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    // Reads until the child's end of the pipe is closed. Waiting for the process first could hang,
    // with the child stuck on a full pipe.
    while (started && ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    CloseHandle(read);
    if (!started)
        return L"(not started)";
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::wstring text;
    // Each byte becomes one character, with no code page applied, so only ASCII values compare
    // reliably. Dropping \r turns "A=1\r\n" into "A=1\n", the line form the checks look for.
    for (const char c : out)
        if (c != '\r')
            text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return text;
}

} // namespace

int wmain() {
    // Planted before childEnvironment runs, so a value it took from this process's environment
    // would show up in the comparison.
    for (const auto& [name, value] : kPlanted)
        SetEnvironmentVariableW(name.c_str(), value.c_str());
    const std::wstring temp = L"C:\\ProgramData\\Mirvalo\\temp";
    const Environment environment = mirvalo::win::childEnvironment(temp);
    std::printf("child environment:\n");
    for (const auto& [name, value] : environment)
        std::printf("  %s=%s\n", check::shown(name).c_str(), check::shown(value).c_str());

    wchar_t windows[MAX_PATH + 1] = {};
    // The call returns the length without the closing null, which sizes the string. The expected
    // paths thus come from the system and not from the planted windir or SystemRoot.
    const std::wstring w(windows, GetSystemWindowsDirectoryW(windows, MAX_PATH + 1));
    wchar_t system32[MAX_PATH + 1] = {};
    const std::wstring s(system32, GetSystemDirectoryW(system32, MAX_PATH + 1));
    if (check::underWine()) {
        check::equal(w, L"C:\\windows", "the Windows folder under Wine");
        check::equal(s, L"C:\\windows\\system32", "the system folder under Wine");
    }
    const Environment want{
        {L"ComSpec", s + L"\\cmd.exe"},
        {L"PATH", s + L";" + w + L";" + s + L"\\Wbem;" + s + L"\\WindowsPowerShell\\v1.0\\"},
        {L"PATHEXT", L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
        {L"PSModuleAnalysisCachePath", L"NUL"},
        {L"PSModulePath", s + L"\\WindowsPowerShell\\v1.0\\Modules"},
        {L"SystemDrive", w.substr(0, 2)},
        {L"SystemRoot", w},
        {L"TEMP", temp},
        {L"TMP", temp},
        {L"windir", w},
    };
    check::equal(joined(environment), joined(want), "the child environment");
    Environment noTemp = want;
    std::erase_if(noTemp, [](const auto& v) { return v.first == L"TEMP" || v.first == L"TMP"; });
    check::equal(joined(mirvalo::win::childEnvironment(L"")), joined(noTemp), "without a protected folder");
    // The length is explicit because the text holds nulls: 4 for "A=1" and its null, 4 for "B=2"
    // and its null, 1 for the null that ends the block. Without it the string would stop after
    // "A=1".
    check::equal(mirvalo::win::environmentBlock({{L"A", L"1"}, {L"B", L"2"}}),
                 std::wstring(L"A=1\0B=2\0\0", 9), "the block");

    // A real child sees exactly that: none of what was planted.
    const std::wstring seen = childSees(environment, s);
    std::printf("cmd /c set in the child:\n");
    for (size_t at = 0, end = 0; at < seen.size(); at = end + 1) {
        end = seen.find(L'\n', at);
        end = end == std::wstring::npos ? seen.size() : end;
        std::printf("  %s\n", check::shown(seen.substr(at, end - at)).c_str());
    }
    for (const auto& [name, value] : want) {
        // The newlines on both sides make it match a whole line; the one put before `seen` lets
        // its first line match too.
        const std::wstring line = L"\n" + name + L"=" + value + L"\n";
        const std::string what = "the child sees " + check::shown(name + L"=" + value);
        check::expect((L"\n" + seen).find(line) != std::wstring::npos, what.c_str());
    }
    // SystemRoot, PATH and others rightly exist in the child, so their planted values are caught
    // by the folder they share, not by name.
    for (const wchar_t* planted : {L"COR_ENABLE_PROFILING=", L"COR_PROFILER=", L"COR_PROFILER_PATH=",
                                   L"MIRVALO_PLANTED=", L"C:\\Users\\Public"}) {
        const std::string what = std::string("the child does not see ") + check::shown(planted);
        check::expect(seen.find(planted) == std::wstring::npos, what.c_str());
    }
    return check::done("child_environment_check");
}
