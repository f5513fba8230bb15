// The protected folder, read back with the system's own calls: who owns it and what its list lets
// others do; a folder that was there before with a list open to everyone is taken over and what was
// planted in it is gone; a link at its place is not followed; a file at its place is moved aside.
//
// Wine keeps no owner and no list of its own: it answers from the file's Unix mode (owner: the user
// who runs Wine; Everyone: the mode's "other" bits). Under Wine the owner expected is that user, and
// the list is checked for what it can show.
#include "platform/win/win_protected_folder.h"

#include "check.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace {

using mirvalo::win::makeProtectedFolder;

constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                               FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                               GENERIC_ALL;

bool isSid(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return IsWellKnownSid(sid, type) != FALSE;
}

std::wstring sidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return L"?";
    std::wstring out(text);
    LocalFree(text);
    return out;
}

// The user that runs this check, which Wine reports as every file's owner.
std::wstring processUser() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE buffer[256] = {};
    DWORD size = 0;
    const BOOL ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    return ok ? sidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) : L"?";
}

std::wstring sddl(const std::wstring& path) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return L"(unreadable)";
    LPWSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        sd, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring out(text ? text : L"");
    LocalFree(text);
    LocalFree(sd);
    return out;
}

bool isRealFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What the folder's owner and list say, read back with GetNamedSecurityInfoW.
void expectProtected(const std::wstring& path, const char* what) {
    const std::string prefix = std::string(what) + ": ";
    check::expect(isRealFolder(path), (prefix + "a folder, no link").c_str());
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD read = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                             nullptr, &dacl, nullptr, &sd);
    check::equal(read, ERROR_SUCCESS, (prefix + "GetNamedSecurityInfoW").c_str());
    if (read != ERROR_SUCCESS)
        return;
    std::printf("%s%s\n", prefix.c_str(), check::shown(sddl(path)).c_str());
    check::equal(sidText(owner), check::underWine() ? processUser() : L"S-1-5-32-544",
                 (prefix + "owner").c_str());
    check::expect(dacl != nullptr, (prefix + "a list, not none").c_str());
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        GetAce(dacl, i, reinterpret_cast<void**>(&ace));
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        const bool others = isSid(sid, WinBuiltinUsersSid) || isSid(sid, WinAuthenticatedUserSid) ||
                            isSid(sid, WinWorldSid) || isSid(sid, WinCreatorOwnerSid) ||
                            isSid(sid, WinInteractiveSid);
        const std::string who = prefix + "no write, delete or WRITE_DAC for " + check::shown(sidText(sid));
        if (others)
            check::equal(allowed->Mask & kWriteRights, 0, who.c_str());
        if (!check::underWine()) {
            const std::string only = prefix + "only SYSTEM and Administrators: " + check::shown(sidText(sid));
            check::expect(isSid(sid, WinLocalSystemSid) || isSid(sid, WinBuiltinAdministratorsSid),
                          only.c_str());
        }
    }
    if (!check::underWine()) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(sd, &control, &revision);
        check::expect((control & SE_DACL_PROTECTED) != 0, (prefix + "nothing inherited").c_str());
    }
    LocalFree(sd);
}

void plant(const std::wstring& file) {
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, "planted", 7, &written, nullptr);
    CloseHandle(h);
}

// A folder whose list lets everyone do everything, with files in it, as another user leaves it.
bool openFolder(const std::wstring& path) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)(A;OICI;FA;;;BU)",
                                                         SDDL_REVISION_1, &sd, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
    const bool made = CreateDirectoryW(path.c_str(), &attributes) != FALSE;
    LocalFree(sd);
    plant(path + L"\\version.dll");
    plant(path + L"\\mirv_bypass_add.txt");
    return made;
}

} // namespace

int wmain() {
    const std::wstring base =
        check::tempFolder() + L"mirvalo-protected-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(base.c_str(), nullptr);
    std::wstring error;

    // Made afresh, then made again over itself.
    const std::wstring fresh = base + L"\\fresh";
    check::expect(makeProtectedFolder(fresh, error), "a new folder is made");
    expectProtected(fresh, "new");
    plant(fresh + L"\\mirv_bypass_del.txt");
    check::expect(makeProtectedFolder(fresh, error), "made again over itself");
    expectProtected(fresh, "again");

    // There before, open to everyone, with files planted in it.
    const std::wstring open = base + L"\\open";
    check::expect(openFolder(open), "the open folder is planted");
    check::expect(makeProtectedFolder(open, error), "the open folder is taken over");
    expectProtected(open, "taken over");
    check::expect(!exists(open + L"\\version.dll"), "a planted library is gone");
    check::expect(!exists(open + L"\\mirv_bypass_add.txt"), "a planted script is gone");

    // A link at its place, to a folder elsewhere: the link goes, what it points to stays as it was.
    const std::wstring target = base + L"\\target";
    const std::wstring link = base + L"\\link";
    CreateDirectoryW(target.c_str(), nullptr);
    plant(target + L"\\keep.txt");
    const std::wstring targetBefore = sddl(target);
    check::expect(CreateSymbolicLinkW(link.c_str(), L"target", SYMBOLIC_LINK_FLAG_DIRECTORY) != FALSE,
                  "the link is planted");
    check::expect(makeProtectedFolder(link, error), "a folder takes the link's place");
    expectProtected(link, "in the link's place");
    check::expect(!exists(link + L"\\keep.txt"), "the link was not followed");
    check::expect(exists(target + L"\\keep.txt"), "what the link pointed to is still there");
    check::equal(sddl(target), targetBefore, "what the link pointed to keeps its list");

    // A file at its place.
    const std::wstring file = base + L"\\file";
    plant(file);
    check::expect(makeProtectedFolder(file, error), "a folder takes the file's place");
    expectProtected(file, "in the file's place");

    if (check::failures != 0)
        std::printf("last error: %s\n", check::shown(error).c_str());
    return check::done("protected_folder_check");
}
