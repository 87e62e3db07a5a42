// SPDX-License-Identifier: MIT
// Folders are held by directory handles that share reading and writing but
// not deletion, so that while a folder is held it can be neither renamed
// nor removed, and its path keeps naming it (see win32_entries.h). The
// handle asks for as little as the folder allows: a folder that may be
// entered but not listed still opens, and its listing then fails with a
// reason.
#include "platform/folder.h"

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/fingerprint.h"
#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_entries.h"
#include "platform/win32/win32_names.h"

namespace platform {
namespace {

using win32::SystemCalls;

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The rights a held folder asks for, most first: reading its permissions
// (for CheckWritable and the owner checks of the state folder), entering
// it, which also keeps others from renaming or removing it (a handle
// with no right to the content would not), and only where that is denied
// less. A handle with attributes alone does not keep the folder in place,
// but every change is still checked against the folder's identity.
constexpr DWORD kFolderAccess[] = {
    FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL,
    FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
    FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
    FILE_READ_ATTRIBUTES,
};

HANDLE OpenFolderHandle(const std::wstring& path, bool no_link) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (no_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  for (const DWORD access : kFolderAccess) {
    HANDLE handle =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) return handle;
  }
  return INVALID_HANDLE_VALUE;
}

// A path as the user gave it, made absolute, in the "\\?\" form.
std::wstring AbsoluteLongPath(const std::string& path) {
  const std::wstring wide = Utf8ToWide(path.empty() ? "." : path);
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::vector<wchar_t> full(needed + 1);
  const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return wide;
  return win32::LongPath(WideToUtf8(full.data()));
}

// "C:\x" or "\\server\share\x" for the "\\?\" forms.
std::string ShownPath(const std::wstring& long_path) {
  if (long_path.rfind(L"\\\\?\\UNC\\", 0) == 0) return WideToUtf8((L"\\\\" + long_path.substr(8)).c_str());
  if (long_path.rfind(L"\\\\?\\", 0) == 0) return WideToUtf8(long_path.substr(4).c_str());
  return WideToUtf8(long_path.c_str());
}

// FAT and exFAT number a file by where its entry lies, so a rename may
// change its number; a share's numbers are the server's, which need not
// last.
bool KeepsFileNumbers(HANDLE handle, const std::string& path) {
  wchar_t file_system[MAX_PATH + 1] = {};
  if (!GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, file_system, MAX_PATH + 1))
    return false;
  for (const wchar_t* numbered_by_place : {L"FAT", L"FAT32", L"exFAT"})
    if (win32::EqualIgnoringCase(file_system, numbered_by_place)) return false;
  if (path.rfind("\\\\", 0) == 0) return false;
  if (path.size() >= 3 && path[1] == ':') {
    const std::wstring root = Utf8ToWide(path.substr(0, 3));
    if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) return false;
  }
  return true;
}

constexpr std::int64_t kSampleBytes = 64 * 1024;

// Feeds [offset, end) of the file to the fingerprint; false on a read error.
bool AddRange(HANDLE handle, std::int64_t offset, std::int64_t end, Fingerprinter* fingerprint) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(end - offset, 1 << 20)) + 1);
  while (offset < end) {
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(end - offset, 1 << 20));
    DWORD got = 0;
    if (!win32::ReadAt(handle, offset, buffer.data(), want, &got) || got == 0) return false;
    fingerprint->Add(buffer.data(), got);
    offset += got;
  }
  return true;
}

// An impersonation token of this process, for AccessCheck; made once.
HANDLE AccessToken() {
  static const HANDLE token = [] {
    HANDLE process_token = nullptr, duplicate = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process_token)) return HANDLE{};
    if (!DuplicateToken(process_token, SecurityImpersonation, &duplicate)) duplicate = nullptr;
    CloseHandle(process_token);
    return duplicate;
  }();
  return token;
}

}  // namespace

void Folder::Close() {
  if (handle_ != kNone) CloseHandle(Native(handle_));
  handle_ = kNone;
  path_.clear();
  identity_.clear();
}

// Fills in what the folder is, from its handle; path_ holds the path it was
// opened by until the system says where the handle leads. Every folder asks
// its own volume: the parent's answers are not taken over here.
Status Folder::Finish(const char* call, const Folder*, const std::string&) {
  HANDLE handle = Native(handle_);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    const Status status = LastSystemFailure("GetFileInformationByHandle");
    Close();
    return status;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    Close();
    return Failure(ErrorKind::NotFound, call, ERROR_DIRECTORY);
  }
  if (const std::wstring final_path = win32::FinalPath(handle); !final_path.empty()) path_ = ShownPath(final_path);
  identity_ = win32::IdentityText(info);
  volume_ = info.dwVolumeSerialNumber;
  DWORD longest = 0;
  longest_name_ =
      GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) && longest > 0
          ? static_cast<long>(longest)
          : 255;
  stable_numbers_ = KeepsFileNumbers(handle, path_);
  return Success();
}

Status Folder::Open(const std::string& path) {
  Close();
  const std::wstring wide = AbsoluteLongPath(path);
  HANDLE handle = OpenFolderHandle(wide, false);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  path_ = ShownPath(wide);
  return Finish("CreateFileW", nullptr, {});
}

Status Folder::OpenNoLink(const std::string& path) {
  Close();
  const std::wstring wide = AbsoluteLongPath(path);
  HANDLE handle = OpenFolderHandle(wide, true);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A symbolic link or junction in the last place.
    CloseHandle(handle);
    return SystemFailure("CreateFileW", win32::kErrorStoppedOnSymlink);
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  path_ = ShownPath(wide);
  return Finish("CreateFileW", nullptr, {});
}

Status Folder::OpenChild(const Folder& parent, const std::string& native_name) {
  Close();
  const std::wstring name = Utf8ToWide(native_name);
  if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/:") != std::wstring::npos)
    return Failure(ErrorKind::NotFound, "CreateFileW", ERROR_INVALID_NAME);
  const std::wstring wide = win32::EntryPath(parent, name);
  HANDLE handle = OpenFolderHandle(wide, true);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  BY_HANDLE_FILE_INFORMATION info;
  // Never through a link: not one that Windows shows as such, nor one that
  // Wine shows as the folder it leads to.
  if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      !win32::IsEntryOf(handle, parent, name)) {
    CloseHandle(handle);
    return SystemFailure("CreateFileW", win32::kErrorStoppedOnSymlink);
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  path_ = ShownPath(wide);
  return Finish("CreateFileW", nullptr, {});
}

Status Folder::OpenCurrent() { return Open("."); }

Status Folder::Duplicate(const Folder& other) {
  Close();
  HANDLE copy = nullptr;
  if (!DuplicateHandle(
          GetCurrentProcess(), Native(other.handle_), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return LastSystemFailure("DuplicateHandle");
  handle_ = reinterpret_cast<std::intptr_t>(copy);
  path_ = other.path_;
  identity_ = other.identity_;
  volume_ = other.volume_;
  longest_name_ = other.longest_name_;
  stable_numbers_ = other.stable_numbers_;
  return Success();
}

Status Folder::CheckStillAtPath() const {
  HANDLE now = CreateFileW(win32::LongPath(path_).c_str(),
                           FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr,
                           OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
  if (now == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool gone = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
    return Failure(gone ? ErrorKind::Changed : SystemFailure("CreateFileW", error).Kind, "CreateFileW", error);
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool same =
      GetFileInformationByHandle(now, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY &&
      win32::IdentityText(info) == identity_;
  CloseHandle(now);
  return same ? Success() : Failure(ErrorKind::Changed, "GetFileInformationByHandle");
}

// Whether the user may add entries to the folder, as its permissions grant
// them to this process. Renaming a file also takes the right to delete it,
// which may come from the file or the folder (a user with "modify" rights
// has it from each file, not from the folder): that is the file's own
// matter, and a refusal of one file names it.
Status Folder::CheckWritable() const {
  HANDLE handle = Native(handle_);
  DWORD volume_flags = 0;
  if (GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &volume_flags, nullptr, 0) &&
      (volume_flags & FILE_READ_ONLY_VOLUME) != 0)
    return Failure(ErrorKind::ReadOnly, "GetVolumeInformationByHandleW", ERROR_WRITE_PROTECT);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A folder whose permissions cannot be read, or a process whose rights
  // cannot be checked: the changes themselves will tell.
  if (GetSecurityInfo(handle,
                      SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return Success();
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  DWORD wanted = FILE_ADD_FILE;
  MapGenericMask(&wanted, &mapping);
  std::vector<unsigned char> privileges(sizeof(PRIVILEGE_SET) + 8 * sizeof(LUID_AND_ATTRIBUTES));
  DWORD privileges_size = static_cast<DWORD>(privileges.size());
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const bool checked = AccessToken() != nullptr && AccessCheck(descriptor,
                                                               AccessToken(),
                                                               wanted,
                                                               &mapping,
                                                               reinterpret_cast<PRIVILEGE_SET*>(privileges.data()),
                                                               &privileges_size,
                                                               &granted,
                                                               &allowed);
  LocalFree(descriptor);
  if (checked && !allowed) return Failure(ErrorKind::AccessDenied, "AccessCheck", ERROR_ACCESS_DENIED);
  return Success();
}

bool Folder::NameFits(const std::string& name) const {
  return static_cast<long>(WideText(name).size()) <= longest_name_;
}

FileStamp StampOfFile(const Folder& folder, const std::string& name, StampDepth depth) {
  if (!IsExactWindowsName(name)) return {};
  const std::wstring wide = WideText(name);
  HANDLE handle = win32::OpenEntry(win32::EntryPath(folder, wide),
                                   depth == StampDepth::Identity ? FILE_READ_ATTRIBUTES : GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return {};
  FileStamp stamp = win32::StampOfHandle(handle);
  bool ok = stamp.Found && win32::IsEntryOf(handle, folder, wide);
  if (ok && depth != StampDepth::Identity) {
    Fingerprinter fingerprint;
    if (depth == StampDepth::WholeContent || stamp.Size <= 2 * kSampleBytes) {
      ok = AddRange(handle, 0, stamp.Size, &fingerprint);
    } else {
      ok = AddRange(handle, 0, kSampleBytes, &fingerprint) &&
           AddRange(handle, stamp.Size - kSampleBytes, stamp.Size, &fingerprint);
    }
    stamp.Fingerprint = fingerprint.Finish();
  }
  SystemCalls().CloseHandle(handle);
  return ok ? stamp : FileStamp{};
}

Status SystemFailure(const char* call, long code) {
  ErrorKind kind = ErrorKind::Other;
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_DELETE_PENDING:  // going away
      kind = ErrorKind::NotFound;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
      kind = ErrorKind::Exists;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_INVALID_OWNER:
      kind = ErrorKind::AccessDenied;
      break;
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_READ_ONLY:
      kind = ErrorKind::ReadOnly;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case win32::kErrorDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      kind = ErrorKind::NoSpace;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_BUSY:
      kind = ErrorKind::InUse;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:  // "The file name is too long."
      kind = ErrorKind::NameTooLong;
      break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_NOT_SAME_DEVICE:
      kind = ErrorKind::NotSupported;
      break;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_NOT_READY:
    case ERROR_GEN_FAILURE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      kind = ErrorKind::IoError;
      break;
    default:
      break;
  }
  return Failure(kind, call, code);
}

Status LastSystemFailure(const char* call) { return SystemFailure(call, static_cast<long>(GetLastError())); }

}  // namespace platform
