// SPDX-License-Identifier: MIT
// The command-line program's own files on Windows. What Linux says with a
// file's owner and mode, Windows says with its owner SID and its DACL: a
// state folder or journal is the user's own when the user owns it (or,
// for an elevated administrator, the Administrators group, which Windows
// makes the owner of what such a user creates) and no one but the user,
// SYSTEM and the Administrators may write it. What the program creates
// there gets a DACL of its own that lets in the user alone.
#include "platform/state_files.h"

#include <aclapi.h>
#include <io.h>
#include <sddl.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/start.h"
#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_entries.h"
#include "platform/win32/win32_names.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// Who the user is.

using Sid = std::vector<unsigned char>;

Sid CopySid(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return Sid(bytes, bytes + GetLengthSid(sid));
}

Sid WellKnown(WELL_KNOWN_SID_TYPE type) {
  Sid sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

bool Equal(PSID sid, const Sid& known) {
  return sid != nullptr && !known.empty() && EqualSid(sid, const_cast<unsigned char*>(known.data()));
}

struct User {
  Sid Self;
  Sid System = WellKnown(WinLocalSystemSid);
  Sid Administrators = WellKnown(WinBuiltinAdministratorsSid);
  bool IsAdministrator = false;  // elevated or not
};

const User& ThisUser() {
  static const User user = [] {
    User found;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return found;
    std::vector<std::uint64_t> buffer(512);  // aligned as the records are
    DWORD size = 0;
    const auto query = [&](TOKEN_INFORMATION_CLASS kind) {
      for (;;) {
        const auto bytes = static_cast<DWORD>(buffer.size() * sizeof buffer[0]);
        if (GetTokenInformation(token, kind, buffer.data(), bytes, &size)) return true;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
        buffer.resize(size / sizeof buffer[0] + 1);
      }
    };
    if (query(TokenUser)) found.Self = CopySid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    // A member of the Administrators group, in an elevated token or only
    // for denying in a filtered one.
    if (query(TokenGroups)) {
      const auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
      for (DWORD i = 0; i < groups->GroupCount; ++i)
        found.IsAdministrator = found.IsAdministrator || Equal(groups->Groups[i].Sid, found.Administrators);
    }
    CloseHandle(token);
    return found;
  }();
  return user;
}

// The rights that let someone plant or alter what the program reads: in a
// folder, adding, removing and replacing entries; in a file, its content;
// in either, its permissions or owner.
constexpr DWORD kPlantingFolder =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
constexpr DWORD kAlteringFile =
    FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Whether what a handle holds may be trusted as the user's own.
Status CheckOwn(HANDLE handle, bool folder) {
  const User& user = ThisUser();
  if (user.Self.empty()) return Failure(ErrorKind::NotOwn, "GetTokenInformation");
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The owner may always read the permissions: one that cannot is not the
  // user's.
  if (const DWORD error = GetSecurityInfo(handle,
                                          SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          &owner,
                                          nullptr,
                                          &dacl,
                                          nullptr,
                                          &descriptor);
      error != ERROR_SUCCESS)
    return Failure(ErrorKind::NotOwn, "GetSecurityInfo", static_cast<long>(error));
  bool own = Equal(owner, user.Self) || (user.IsAdministrator && Equal(owner, user.Administrators));
  // No DACL at all lets everyone do everything (so do volumes that keep no
  // permissions, such as FAT, as Windows reports them).
  own = own && dacl != nullptr;
  const DWORD planting = folder ? kPlantingFolder : kAlteringFile;
  for (DWORD i = 0; own && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) {
      own = false;
      break;
    }
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Entries that only pass on to what the folder will hold, and those
    // that deny, grant nothing here.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
        header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE || header->AceType == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE)
      continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) {
      own = false;  // a kind of grant not looked into: not trusted
      break;
    }
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID who = const_cast<DWORD*>(&allowed->SidStart);
    if (Equal(who, user.Self) || Equal(who, user.System) || Equal(who, user.Administrators)) continue;
    if ((allowed->Mask & planting) != 0) own = false;
  }
  LocalFree(descriptor);
  return own ? Success() : Failure(ErrorKind::NotOwn, "GetSecurityInfo");
}

// A security descriptor that lets in the user alone, for what the program
// creates: its state folder (passed on to what the folder will hold) and
// its journals.
class UserOnly {
 public:
  explicit UserOnly(bool folder) {
    LPWSTR user = nullptr;
    if (ThisUser().Self.empty() || !ConvertSidToStringSidW(const_cast<unsigned char*>(ThisUser().Self.data()), &user))
      return;
    const std::wstring text = std::wstring(L"D:P(A;") + (folder ? L"OICI" : L"") + L";FA;;;" + user + L")";
    LocalFree(user);
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor_, nullptr))
      descriptor_ = nullptr;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  ~UserOnly() { LocalFree(descriptor_); }
  UserOnly(const UserOnly&) = delete;
  UserOnly& operator=(const UserOnly&) = delete;
  // nullptr where the user cannot be found: the system's default then.
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

// A path split into its folder and the name in it.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  if (slash == std::string::npos) {
    *folder = drive != 0 ? path.substr(0, 2) + "." : ".";
    *name = path.substr(drive);
  } else {
    *folder = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

// The plain file native_name of folder, opened as itself (never through a
// link at its end, not even one that Wine shows as the file it leads to),
// and checked to be the user's own.
Status OpenOwn(const Folder& folder, const std::string& native_name, DWORD access, DWORD share, HANDLE* opened) {
  const std::wstring name = Utf8ToWide(native_name);
  if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos)
    return Failure(ErrorKind::NotFound, "CreateFileW", ERROR_INVALID_NAME);
  HANDLE handle = CreateFileW(win32::EntryPath(folder, name).c_str(),
                              access | READ_CONTROL,
                              share,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  win32::FileIdentity identity;
  Status status = Success();
  if (!win32::IdentityOf(handle, &identity) || !win32::IsPlainFile(identity) || GetFileType(handle) != FILE_TYPE_DISK ||
      !win32::IsEntryOf(handle, folder, name)) {
    status = Failure(ErrorKind::NotOwn, "CreateFileW", win32::kErrorStoppedOnSymlink);
  } else {
    status = CheckOwn(handle, false);
  }
  if (!status.Ok()) {
    CloseHandle(handle);
    return status;
  }
  *opened = handle;
  return Success();
}

}  // namespace

Status OpenStateFolder(bool create, Folder* folder, std::string* shown) {
  std::wstring base;
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != 0) {
    base = local;
  } else {
    wchar_t buffer[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer) != S_OK)
      return Failure(ErrorKind::NotFound, "SHGetFolderPathW");
    base = buffer;
  }
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  const std::string path = WideToUtf8((base + L"\\mp3tidy").c_str());
  if (shown != nullptr) *shown = path;
  if (create) {
    // The folders on the way as Windows makes them; the state folder itself
    // the user's alone.
    for (std::size_t at = base.find_first_of(L"\\/", 3); at != std::wstring::npos;
         at = base.find_first_of(L"\\/", at + 1))
      CreateDirectoryW(base.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(base.c_str(), nullptr);
    UserOnly security(true);
    if (!CreateDirectoryW(Utf8ToWide(path).c_str(), security.Attributes()) && GetLastError() != ERROR_ALREADY_EXISTS)
      return LastSystemFailure("CreateDirectoryW");
  }
  if (const Status opened = folder->OpenNoLink(path); !opened.Ok()) {
    // A link in the last place: someone else's way into another folder.
    if (opened.Code == win32::kErrorStoppedOnSymlink) return Failure(ErrorKind::NotOwn, "CreateFileW", opened.Code);
    return opened;
  }
  return CheckOwn(reinterpret_cast<HANDLE>(folder->Handle()), true);
}

Status ListPlainFiles(const Folder& folder, std::vector<std::string>* names) {
  names->clear();
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  return win32::ListEntries(folder, [&](std::wstring_view name, DWORD attributes) {
    if ((attributes & kNotPlain) == 0) names->push_back(WideToUtf8(std::wstring(name).c_str()));
  });
}

Status OpenOwnFile(const std::string& path, InputFile* file) {
  std::string folder_path, name;
  SplitPath(path, &folder_path, &name);
  Folder folder;
  if (const Status opened = folder.Open(folder_path); !opened.Ok()) return opened;
  const Status opened = OpenOwnFileIn(folder, name, file);
  file->Name = path;
  return opened;
}

Status OpenOwnFileIn(const Folder& folder, const std::string& native_name, InputFile* file) {
  // Others may read the file, and the program's own appending to it goes
  // on (undo marks a journal while reading it).
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (const Status own = OpenOwn(folder, native_name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &handle);
      !own.Ok())
    return own;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) {
    const Status status = LastSystemFailure("GetFileSizeEx");
    CloseHandle(handle);
    return status;
  }
  file->Handle = reinterpret_cast<std::intptr_t>(handle);
  file->Size = size.QuadPart;
  file->Name = native_name;
  file->In = nullptr;
  return Success();
}

AppendFile::~AppendFile() { Close(); }

Status AppendFile::Create(const Folder& folder, const std::string& native_name) {
  Close();
  const std::wstring name = Utf8ToWide(native_name);
  if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos)
    return Failure(ErrorKind::NotFound, "CreateFileW", ERROR_INVALID_NAME);
  UserOnly security(false);
  // CREATE_NEW also refuses a link under the name.
  HANDLE handle = CreateFileW(win32::EntryPath(folder, name).c_str(),
                              GENERIC_WRITE,
                              FILE_SHARE_READ,
                              security.Attributes(),
                              CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  // The new entry reaches the disk with the folder's own data, as far as
  // Windows lets a folder be flushed (it needs a handle that may write the
  // folder, and some file systems refuse it): syncing the file alone would
  // leave a journal that a power cut can take back. Not through the call
  // table: the journal's syncs are what tests fail there.
  HANDLE entries = CreateFileW(win32::LongPath(folder.Path()).c_str(),
                               GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr,
                               OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr);
  if (entries == INVALID_HANDLE_VALUE) return Success();
  Status status = Success();
  if (!FlushFileBuffers(entries)) {
    status = LastSystemFailure("FlushFileBuffers");
    // Only a real failure of the disk counts.
    if (status.Kind != ErrorKind::IoError && status.Kind != ErrorKind::NoSpace) status = Success();
  }
  CloseHandle(entries);
  return status;
}

Status AppendFile::Create(const std::string& path) {
  std::string folder_path, name;
  SplitPath(path, &folder_path, &name);
  Folder folder;
  if (const Status opened = folder.Open(folder_path); !opened.Ok()) return opened;
  return Create(folder, name);
}

Status AppendFile::Continue(const std::string& path) {
  Close();
  std::string folder_path, name;
  SplitPath(path, &folder_path, &name);
  Folder folder;
  if (const Status opened = folder.Open(folder_path); !opened.Ok()) return opened;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Readers of the journal (undo reads it while it marks it) share it.
  if (const Status own = OpenOwn(folder, name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &handle); !own.Ok())
    return own;
  LARGE_INTEGER end = {};
  SetFilePointerEx(handle, end, nullptr, FILE_END);
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return Success();
}

// The lock is one byte far past any journal's end: Windows locks are
// binding for every handle, and a lock on the content would keep the
// program's own reader of the journal from reading it. Runs that want the
// journal for themselves all ask for this byte.
Status AppendFile::Lock() {
  OVERLAPPED at = {};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  if (LockFileEx(reinterpret_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return Success();
  return LastSystemFailure("LockFileEx");
}

Status AppendFile::Truncate(std::int64_t size) {
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER at;
  at.QuadPart = size;
  if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
    return LastSystemFailure("SetEndOfFile");
  return Success();
}

// Records go where the file ends: only this handle writes the file while
// it holds the lock.
Status AppendFile::Write(std::string_view bytes) {
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    DWORD put = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!win32::SystemCalls().WriteFile(handle, bytes.data(), want, &put, nullptr))
      return LastSystemFailure("WriteFile");
    if (put == 0) return Failure(ErrorKind::NoSpace, "WriteFile", ERROR_DISK_FULL);
    bytes.remove_prefix(put);
  }
  return Success();
}

// Through the call table, so that tests can make the disk refuse it.
Status AppendFile::Sync() {
  if (win32::SystemCalls().FlushFileBuffers(reinterpret_cast<HANDLE>(handle_))) return Success();
  return LastSystemFailure("FlushFileBuffers");
}

void AppendFile::Close() {
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

}  // namespace platform
