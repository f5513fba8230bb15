#include "platform/win/win_protected_folder.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

namespace mirvalo::win {

namespace {

// Owner Administrators; full control for SYSTEM and Administrators on the folder and everything made
// in it; "P": nothing inherited from the parent, whose list lets every user create folders.
constexpr wchar_t kFolderSddl[] = L"O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// FOLDERID_ProgramData, spelled out so that no GUID library is needed.
constexpr GUID kProgramData = {0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};

std::wstring failed(const std::wstring& what, DWORD code) {
    return what + L" failed (error " + std::to_wstring(code) + L")";
}

// Owns one Windows handle and closes it on every way out; copying is off because two owners would
// close it twice.
class Handle {
public:
    explicit Handle(HANDLE h)
        : _h(h) {}
    ~Handle() {
        if (valid())
            CloseHandle(_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Both values count as no handle: CreateFileW reports failure with INVALID_HANDLE_VALUE, other
    // calls with null.
    bool valid() const { return _h != INVALID_HANDLE_VALUE && _h != nullptr; }
    HANDLE get() const { return _h; }

private:
    HANDLE _h;
};

// Owns the binary form of kFolderSddl, which Windows allocates and LocalFree releases. get() is
// null when the conversion failed, so it has to be checked before use.
class Descriptor {
public:
    Descriptor() {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderSddl, SDDL_REVISION_1, &_sd,
                                                                  nullptr))
            _sd = nullptr;
    }
    ~Descriptor() {
        if (_sd)
            LocalFree(_sd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    PSECURITY_DESCRIPTOR get() const { return _sd; }

private:
    PSECURITY_DESCRIPTOR _sd = nullptr;
};

// SYSTEM or the Administrators group: the only ones that may own the folder or be let in.
bool administrative(PSID sid) {
    return sid &&
           (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid));
}

// Whether the list lets nobody but SYSTEM and the Administrators in: otherwise anyone it let in may
// have left files there, and the folder is not taken as it is.
bool onlyAdministrators(PACL dacl) {
    if (dacl == nullptr)
        return false; // no list: everyone may do everything
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)))
            return false;
        if (ace->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        const PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        if (!administrative(sid))
            return false;
    }
    return true;
}

// Missing leads to creation, Trusted ends the work, and Foreign means that the name must be freed
// first. A folder whose access list could not be set counts as Foreign too.
enum class Existing { Missing, Trusted, Foreign };

// What is at `path`, looked at without following a link; a trusted folder gets the list again.
Existing takeOver(const std::wstring& path, const Descriptor& sd, std::wstring& error) {
    Handle folder(CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.valid()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Existing::Missing;
        // Something there that the administrators may not even change: not ours.
        return Existing::Foreign;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Existing::Foreign;
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR current = nullptr;
    if (GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &list, nullptr, &current) != ERROR_SUCCESS)
        return Existing::Foreign;
    const bool trusted = administrative(owner) && onlyAdministrators(list);
    LocalFree(current);
    if (!trusted)
        return Existing::Foreign;

    PSID newOwner = nullptr;
    BOOL ownerDefaulted = FALSE;
    PACL dacl = nullptr;
    BOOL daclPresent = FALSE;
    BOOL daclDefaulted = FALSE;
    GetSecurityDescriptorOwner(sd.get(), &newOwner, &ownerDefaulted);
    GetSecurityDescriptorDacl(sd.get(), &daclPresent, &dacl, &daclDefaulted);
    const DWORD set = SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                          PROTECTED_DACL_SECURITY_INFORMATION,
                                      newOwner, nullptr, dacl, nullptr);
    if (set != ERROR_SUCCESS) {
        error = failed(L"SetSecurityInfo", set);
        return Existing::Foreign;
    }
    return Existing::Trusted;
}

} // namespace

bool makeProtectedFolder(const std::wstring& path, std::wstring& error) {
    const Descriptor sd;
    if (!sd.get()) {
        error = failed(L"ConvertStringSecurityDescriptorToSecurityDescriptor", GetLastError());
        return false;
    }
    // Passing the descriptor to the creation call gives the folder its list from the first moment,
    // with no interval under the parent's rights.
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), sd.get(), FALSE};
    // Two rounds: a folder made by someone else between our look and our creation is moved aside too.
    for (int round = 0; round < 2; ++round) {
        switch (takeOver(path, sd, error)) {
        case Existing::Trusted:
            error.clear();
            return true;
        case Existing::Foreign: {
            // Renaming moves a link itself, never what it points to.
            const std::wstring aside =
                path + L".untrusted-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(round);
            // With no flags the move fails rather than replace something. Tick count and round
            // keep the names apart, as in ".untrusted-5000-0" and ".untrusted-5000-1".
            if (!MoveFileExW(path.c_str(), aside.c_str(), 0)) {
                error = failed(L"moving aside a foreign " + path, GetLastError());
                return false;
            }
            break;
        }
        case Existing::Missing:
            break;
        }
        if (CreateDirectoryW(path.c_str(), &attributes)) {
            error.clear();
            return true;
        }
        const DWORD code = GetLastError();
        // Only a name that was taken in the meantime is worth another round; any other failure
        // would repeat itself.
        if (code != ERROR_ALREADY_EXISTS) {
            error = failed(L"CreateDirectory", code);
            return false;
        }
    }
    // A text that takeOver() left says more than this general one, so it is kept.
    if (error.empty())
        error = L"the folder " + path + L" keeps being replaced";
    return false;
}

std::wstring protectedFolder(std::wstring& error) {
    PWSTR base = nullptr;
    const HRESULT found = SHGetKnownFolderPath(kProgramData, KF_FLAG_DEFAULT, nullptr, &base);
    if (FAILED(found) || !base) {
        // The buffer is the caller's to free even when the call fails.
        if (base)
            CoTaskMemFree(base);
        // The result code is printed as an unsigned decimal: 0x80004005 appears as 2147500037.
        error = failed(L"SHGetKnownFolderPath(ProgramData)", DWORD(found));
        return {};
    }
    std::wstring path = std::wstring(base) + L"\\Mirvalo";
    CoTaskMemFree(base);
    if (!makeProtectedFolder(path, error))
        return {};
    return path;
}

} // namespace mirvalo::win
