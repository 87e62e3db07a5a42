// SPDX-License-Identifier: MIT
// How a tag-free copy reaches its name on Windows, and why.
//
// A copy is written into a hidden temporary file of the source's folder that
// is marked for removal from the moment it exists (FileDispositionInfo), so
// that a process that is killed leaves nothing behind: the system removes
// the file with its last handle. Only when the copy is complete is the mark
// taken back and the file renamed, through its handle, to its name, never
// replacing an existing entry. Wine hides dangling symbolic links from every
// query but an exclusive create, so there the name is also tested that way
// just before. A temporary file outlives its run only where the mark is
// refused or the machine stops; its name carries the machine, the process
// number and the process's start time, so that a later run can tell it
// from the file of a run still going, and remove it.
//
// When the new name is the source itself (the rewrite of a file in place):
//  - the content is on the disk before any name changes;
//  - the new file gets the old one's access rights (DACL) and attributes,
//    and its owner, or the rewrite is dropped; read-only files are left
//    alone;
//  - the name is opened through a handle that denies others deletion and
//    renaming, its identity (volume and file index) is compared with the
//    source's, and the old file is renamed aside through that very handle,
//    so that the file moved aside is the source and never a file another
//    program saved meanwhile;
//  - if the new content cannot take the name, the old file goes back; a name
//    that exists in another case too (a case twin) is never rewritten, as
//    the old file could then not come back to it.
// Between the two renames the name is free for a few microseconds; a
// process killed right then leaves the old file aside, under a name that
// no run ever removes (see temporary_names.h).
#include "platform/file_io.h"

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fingerprint.h"
#include "platform/win32/temporary_names.h"
#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_entries.h"
#include "platform/win32/win32_names.h"

namespace platform {
namespace {

using win32::FileIdentity;
using win32::SystemCalls;

constexpr std::int64_t kCopyChunk = 1 << 20;

HANDLE Handle(const InputFile& file) { return reinterpret_cast<HANDLE>(file.Handle); }

bool WriteAll(HANDLE handle, const unsigned char* data, DWORD count) {
  while (count > 0) {
    DWORD put = 0;
    if (!SystemCalls().WriteFile(handle, data, count, &put, nullptr)) return false;
    if (put == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    data += put;
    count -= put;
  }
  return true;
}

// Copies [start, end) of from to the current position of to, and
// fingerprints what passes when asked.
bool CopyRange(HANDLE from, HANDLE to, std::int64_t start, std::int64_t end, Fingerprinter* fingerprint) {
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min<std::int64_t>(kCopyChunk, end - start)) + 1);
  for (std::int64_t offset = start; offset < end;) {
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(end - offset, kCopyChunk));
    DWORD got = 0;
    if (!win32::ReadAt(from, offset, buffer.data(), want, &got)) return false;
    if (got == 0) {
      SetLastError(ERROR_HANDLE_EOF);  // the source shrank under us
      return false;
    }
    if (fingerprint != nullptr) fingerprint->Add(buffer.data(), got);
    if (!WriteAll(to, buffer.data(), got)) return false;
    offset += got;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The file being written: hidden, open only to us, and marked for removal.

struct Output {
  HANDLE Handle = INVALID_HANDLE_VALUE;
};

Status CreateOutput(const Folder& folder, Output* out) {
  constexpr DWORD kAccess = GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = win32::EntryPath(folder, win32::TemporaryName());
    HANDLE handle = SystemCalls().CreateFileW(
        path.c_str(), kAccess, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      out->Handle = handle;
      // Should the mark fail, the file is still removed below on any failure;
      // only a kill would then leave it.
      win32::MarkForRemoval(handle, true);
      return Success();
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return SystemFailure("CreateFileW", error);
  }
  return Failure(ErrorKind::Exists, "CreateFileW", ERROR_FILE_EXISTS);
}

// Removes the temporary file, unless it has been published.
void DiscardOutput(Output* out) {
  if (out->Handle == INVALID_HANDLE_VALUE) return;
  const DWORD error = GetLastError();
  // A mark that fails is tried once more: whatever is left stays in the
  // user's folder.
  if (!win32::MarkForRemoval(out->Handle, true)) win32::MarkForRemoval(out->Handle, true);
  SystemCalls().CloseHandle(out->Handle);
  out->Handle = INVALID_HANDLE_VALUE;
  SetLastError(error);
}

// Takes back the removal mark and gives the file its final attributes.
bool KeepOutput(const Output& out, DWORD attributes) {
  // Only the attributes a file can be given; compression, encryption and
  // the like belong to how it is stored.
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;
  attributes &= kSettable;
  FILE_BASIC_INFO basic = {};  // zero times: left as they are
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return win32::MarkForRemoval(out.Handle, false) &&
         SystemCalls().SetFileInformationByHandle(out.Handle, FileBasicInfo, &basic, sizeof basic);
}

Status PublishNew(Output* out, const std::wstring& target) {
  if (!win32::NameIsFree(target)) return Failure(ErrorKind::Exists, "CreateFileW", ERROR_FILE_EXISTS);
  if (!KeepOutput(*out, FILE_ATTRIBUTE_NORMAL) || !win32::RenameEntry(out->Handle, target))
    return LastSystemFailure("SetFileInformationByHandle");
  // Complete and named: what the close reports no longer matters.
  SystemCalls().CloseHandle(out->Handle);
  out->Handle = INVALID_HANDLE_VALUE;
  return Success();
}

// Gives the output the source's access rights, and its owner where that
// differs from ours (which needs a privilege; without it the rewrite is
// dropped rather than hand the file to another owner).
bool CopySecurity(HANDLE source, HANDLE output) {
  // FAT and exFAT keep no access rights: there is nothing to give.
  DWORD volume_flags = 0;
  if (GetVolumeInformationByHandleW(source, nullptr, 0, nullptr, nullptr, &volume_flags, nullptr, 0) &&
      (volume_flags & FILE_PERSISTENT_ACLS) == 0)
    return true;
  PSID source_owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR source_descriptor = nullptr;
  if (const DWORD error = GetSecurityInfo(source,
                                          SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          &source_owner,
                                          nullptr,
                                          &dacl,
                                          nullptr,
                                          &source_descriptor);
      error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(source_descriptor, &control, &revision);
  const SECURITY_INFORMATION dacl_kind =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
  DWORD error = SetSecurityInfo(output, SE_FILE_OBJECT, dacl_kind, nullptr, nullptr, dacl, nullptr);
  PSID own_owner = nullptr;
  PSECURITY_DESCRIPTOR own_descriptor = nullptr;
  if (error == ERROR_SUCCESS &&
      GetSecurityInfo(
          output, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &own_owner, nullptr, nullptr, nullptr, &own_descriptor) ==
          ERROR_SUCCESS) {
    if (source_owner != nullptr && own_owner != nullptr && !EqualSid(source_owner, own_owner))
      error =
          SetSecurityInfo(output, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, source_owner, nullptr, nullptr, nullptr);
    LocalFree(own_descriptor);
  }
  LocalFree(source_descriptor);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

Status PublishOverSource(Output* out, const Folder& folder, const FileIdentity& own, const std::wstring& name) {
  const std::wstring target = win32::EntryPath(folder, name);
  if (win32::HasCaseTwin(folder, name))
    return Failure(ErrorKind::Exists, "GetFileInformationByHandleEx", ERROR_FILE_EXISTS);
  if (!KeepOutput(*out, own.Attributes)) return LastSystemFailure("SetFileInformationByHandle");
  // Others may read and write the file meanwhile, but not delete or rename
  // it: what is checked here is what is moved below.
  HANDLE old =
      win32::OpenEntry(target, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (old == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  FileIdentity now;
  if (!win32::IdentityOf(old, &now) || !win32::SameIdentity(now, own) || !win32::IsPlainFile(now) ||
      !win32::IsEntryOf(old, folder, name)) {
    // Another program saved a file of its own under the name: it stays.
    SystemCalls().CloseHandle(old);
    return Failure(ErrorKind::Changed, "GetFileInformationByHandle");
  }
  if (!win32::RenameEntry(old, win32::EntryPath(folder, win32::AsideName()))) {
    const Status status = LastSystemFailure("SetFileInformationByHandle");
    SystemCalls().CloseHandle(old);
    return status;
  }
  if (!win32::RenameEntry(out->Handle, target)) {
    const Status status = LastSystemFailure("SetFileInformationByHandle");
    // The old file goes back; should that fail, it stays aside rather than
    // be removed.
    win32::RenameEntry(old, target);
    SystemCalls().CloseHandle(old);
    return status;
  }
  SystemCalls().CloseHandle(out->Handle);
  out->Handle = INVALID_HANDLE_VALUE;
  if (!win32::MarkForRemoval(old, true)) win32::MarkForRemoval(old, true);
  SystemCalls().CloseHandle(old);
  return Success();
}

}  // namespace

Status OpenInputFile(const Folder& folder, const std::string& name, InputFile* file) {
  if (!IsExactWindowsName(name)) return Failure(ErrorKind::NotFound, "CreateFileW", ERROR_INVALID_NAME);
  const std::wstring wide = WideText(name);
  // OPEN_EXISTING: a source that vanished since the scan stays vanished.
  // Others may read it meanwhile, and it may be renamed or replaced, which
  // the in-place rewrite needs while this handle is open. A link is opened
  // as itself, and then refused.
  HANDLE handle = SystemCalls().CreateFileW(win32::EntryPath(folder, wide).c_str(),
                                            GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE,
                                            nullptr,
                                            OPEN_EXISTING,
                                            FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  FileIdentity identity;
  LARGE_INTEGER size;
  Status status = Success();
  if (!win32::IdentityOf(handle, &identity)) {
    status = LastSystemFailure("GetFileInformationByHandle");
  } else if (GetFileType(handle) != FILE_TYPE_DISK || !win32::IsPlainFile(identity) ||
             !win32::IsEntryOf(handle, folder, wide)) {
    status = Failure(ErrorKind::Changed, "GetFileInformationByHandle");
  } else if (!GetFileSizeEx(handle, &size)) {
    status = LastSystemFailure("GetFileSizeEx");
  }
  if (!status.Ok()) {
    SystemCalls().CloseHandle(handle);
    return status;
  }
  file->Handle = reinterpret_cast<std::intptr_t>(handle);
  file->Size = size.QuadPart;
  file->Name = name;
  file->In = &folder;
  return Success();
}

std::int64_t ReadInputFile(const InputFile& file, std::int64_t offset, unsigned char* buffer, std::int64_t count) {
  if (file.Handle == -1 || offset < 0 || count < 0) return -1;
  std::int64_t total = 0;
  while (total < count) {
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(count - total, 1 << 30));
    DWORD got = 0;
    if (!win32::ReadAt(Handle(file), offset + total, buffer + total, want, &got)) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

void CloseInputFile(InputFile* file) {
  if (file->Handle != -1) SystemCalls().CloseHandle(Handle(*file));
  file->Handle = -1;
}

OutputName CheckOutputName(const InputFile& source, const std::string& name) {
  if (!IsExactWindowsName(name) || source.In == nullptr) return OutputName::OtherFile;
  const std::wstring wide = WideText(name);
  // No access asked for: this only looks at the entry, whoever holds it open.
  HANDLE target =
      win32::OpenEntry(win32::EntryPath(*source.In, wide), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (target == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? OutputName::Free : OutputName::OtherFile;
  FileIdentity own, other;
  const bool same = win32::IdentityOf(Handle(source), &own) && win32::IdentityOf(target, &other) &&
                    win32::SameIdentity(own, other) && win32::IsPlainFile(other) &&
                    win32::IsEntryOf(target, *source.In, wide);
  SystemCalls().CloseHandle(target);
  return same ? OutputName::SameFile : OutputName::OtherFile;
}

Status WriteFileRange(const InputFile& source,
                      std::int64_t start,
                      std::int64_t end,
                      const std::string& name,
                      OutputName expected,
                      std::uint64_t* fingerprint) {
  if (source.Handle == -1 || source.In == nullptr || !IsExactWindowsName(name) || start < 0 || end < start)
    return Failure(ErrorKind::Other, "", ERROR_INVALID_PARAMETER);
  const Folder& folder = *source.In;
  const OutputName state = CheckOutputName(source, name);
  if (state == OutputName::OtherFile) return Failure(ErrorKind::Exists, "CreateFileW", ERROR_FILE_EXISTS);
  if (state != expected) return Failure(ErrorKind::Changed, "CreateFileW");
  FileIdentity own;
  if (!win32::IdentityOf(Handle(source), &own)) return LastSystemFailure("GetFileInformationByHandle");
  const bool replacing = state == OutputName::SameFile;
  if (replacing && (own.Attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return Failure(ErrorKind::ReadOnly, "GetFileInformationByHandle", ERROR_FILE_READ_ONLY);
  Output out;
  if (const Status created = CreateOutput(folder, &out); !created.Ok()) return created;
  Fingerprinter print;
  Status status = Success();
  if (!CopyRange(Handle(source), out.Handle, start, end, fingerprint != nullptr ? &print : nullptr)) {
    status = LastSystemFailure(GetLastError() == ERROR_HANDLE_EOF ? "ReadFile" : "WriteFile");
  } else if (replacing) {
    if (!SystemCalls().FlushFileBuffers(out.Handle)) {
      status = LastSystemFailure("FlushFileBuffers");
    } else if (!CopySecurity(Handle(source), out.Handle)) {
      status = LastSystemFailure("SetSecurityInfo");
    } else {
      status = PublishOverSource(&out, folder, own, WideText(name));
    }
  } else {
    status = PublishNew(&out, win32::EntryPath(folder, WideText(name)));
  }
  DiscardOutput(&out);
  if (status.Ok() && fingerprint != nullptr) *fingerprint = print.Finish();
  return status;
}

Status RemoveLeftover(const Folder& folder, const std::string& native_name) {
  const std::wstring name = Utf8ToWide(native_name);
  HANDLE entry = win32::OpenEntry(win32::EntryPath(folder, name),
                                  DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (entry == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  Status status = Success();
  if (!win32::StampOfHandle(entry).Found || !win32::IsEntryOf(entry, folder, name) ||
      !IsLeftoverOfEndedRun(native_name)) {
    status = Failure(ErrorKind::Changed, "GetFileInformationByHandle");
  } else if (!win32::MarkForRemoval(entry, true)) {
    status = LastSystemFailure("SetFileInformationByHandle");
  }
  SystemCalls().CloseHandle(entry);
  return status;
}

}  // namespace platform
