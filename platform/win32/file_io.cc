// How a tag-free copy reaches its name on Windows, and why.
//
// A copy is written into a hidden temporary file that is marked for removal
// from the moment it exists (FileDispositionInfo), so that a process that
// is killed, or a machine that is shut down, leaves nothing behind: the
// system removes the file with its last handle. Only when the copy is
// complete is the mark taken back and the file renamed, through its
// handle, to its name, never replacing an existing entry. Wine hides
// dangling symbolic links from every query but an exclusive create, so the
// name is also tested that way just before.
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
// process killed right then leaves the old file under its hidden name.
#include "platform/file_io.h"

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_entries.h"
#include "platform/win32/win32_names.h"

namespace platform {
namespace {

using win32::FileIdentity;
using win32::SystemCalls;

constexpr std::int64_t kCopyChunk = 1 << 20;

HANDLE Handle(const InputFile& file) { return reinterpret_cast<HANDLE>(file.Handle); }

// Reads up to count bytes at offset; a synchronous handle read at an
// explicit offset, so the handle's own position never matters.
bool ReadAt(HANDLE handle, std::int64_t offset, unsigned char* buffer, DWORD count, DWORD* got) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  if (SystemCalls().ReadFile(handle, buffer, count, got, &at)) return true;
  *got = 0;
  return GetLastError() == ERROR_HANDLE_EOF;
}

bool WriteAll(HANDLE handle, const unsigned char* data, DWORD count) {
  while (count > 0) {
    DWORD put = 0;
    if (!SystemCalls().WriteFile(handle, data, count, &put, nullptr) || put == 0) return false;
    data += put;
    count -= put;
  }
  return true;
}

bool CopyRange(HANDLE from, HANDLE to, std::int64_t start, std::int64_t end) {
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min<std::int64_t>(kCopyChunk, end - start)) + 1);
  for (std::int64_t offset = start; offset < end;) {
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(end - offset, kCopyChunk));
    DWORD got = 0;
    if (!ReadAt(from, offset, buffer.data(), want, &got) || got == 0) return false;  // shrank under us
    if (!WriteAll(to, buffer.data(), got)) return false;
    offset += got;
  }
  return true;
}

// The temporary file: hidden, open only to us, and marked for removal.
struct Output {
  HANDLE Handle = INVALID_HANDLE_VALUE;
};

bool CreateOutput(Output* out) {
  constexpr DWORD kAccess = GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = win32::RandomTemporaryName();
    HANDLE handle = SystemCalls().CreateFileW(
        name.c_str(), kAccess, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      out->Handle = handle;
      // Should the mark fail, the file is still removed below on any failure;
      // only a kill would then leave it.
      win32::MarkForRemoval(handle, true);
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// Removes the temporary file, unless it has been published.
void DiscardOutput(Output* out) {
  if (out->Handle == INVALID_HANDLE_VALUE) return;
  // A mark that fails is tried once more: whatever is left stays in the
  // user's folder.
  if (!win32::MarkForRemoval(out->Handle, true)) win32::MarkForRemoval(out->Handle, true);
  SystemCalls().CloseHandle(out->Handle);
  out->Handle = INVALID_HANDLE_VALUE;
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

bool PublishNew(Output* out, const std::wstring& target) {
  if (!win32::NameIsFree(target) || !KeepOutput(*out, FILE_ATTRIBUTE_NORMAL) ||
      !win32::RenameEntry(out->Handle, target))
    return false;
  // Complete and named: what the close reports no longer matters.
  SystemCalls().CloseHandle(out->Handle);
  out->Handle = INVALID_HANDLE_VALUE;
  return true;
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
  if (GetSecurityInfo(source,
                      SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &source_owner,
                      nullptr,
                      &dacl,
                      nullptr,
                      &source_descriptor) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(source_descriptor, &control, &revision);
  const SECURITY_INFORMATION dacl_kind =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
  bool ok = SetSecurityInfo(output, SE_FILE_OBJECT, dacl_kind, nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
  PSID own_owner = nullptr;
  PSECURITY_DESCRIPTOR own_descriptor = nullptr;
  if (ok &&
      GetSecurityInfo(
          output, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &own_owner, nullptr, nullptr, nullptr, &own_descriptor) ==
          ERROR_SUCCESS) {
    if (source_owner != nullptr && own_owner != nullptr && !EqualSid(source_owner, own_owner))
      ok = SetSecurityInfo(
               output, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, source_owner, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
    LocalFree(own_descriptor);
  }
  LocalFree(source_descriptor);
  return ok;
}

bool PublishOverSource(Output* out, const FileIdentity& own, const std::wstring& target) {
  if (win32::HasCaseTwin(target) || !KeepOutput(*out, own.Attributes)) return false;
  // Others may read and write the file meanwhile, but not delete or rename
  // it: what is checked here is what is moved below.
  HANDLE old =
      win32::OpenEntry(target, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (old == INVALID_HANDLE_VALUE) return false;
  FileIdentity now;
  const std::wstring aside = win32::RandomTemporaryName();
  if (!win32::IdentityOf(old, &now) || !win32::SameIdentity(now, own) || !win32::IsPlainFile(now) ||
      !win32::RenameEntry(old, aside)) {
    SystemCalls().CloseHandle(old);
    return false;
  }
  if (!win32::RenameEntry(out->Handle, target)) {
    // The old file goes back; should that fail, it stays aside rather than
    // be removed.
    win32::RenameEntry(old, target);
    SystemCalls().CloseHandle(old);
    return false;
  }
  SystemCalls().CloseHandle(out->Handle);
  out->Handle = INVALID_HANDLE_VALUE;
  if (!win32::MarkForRemoval(old, true)) win32::MarkForRemoval(old, true);
  SystemCalls().CloseHandle(old);
  return true;
}

}  // namespace

bool OpenInputFile(const std::string& name, InputFile* file) {
  if (!IsExactWindowsName(name)) return false;
  // OPEN_EXISTING: a source that vanished since the scan stays vanished.
  // Others may read it meanwhile, and it may be renamed or replaced, which
  // the in-place rewrite needs while this handle is open. A link is opened
  // as itself, and then refused.
  HANDLE handle = SystemCalls().CreateFileW(WideText(name).c_str(),
                                            GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE,
                                            nullptr,
                                            OPEN_EXISTING,
                                            FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FileIdentity identity;
  LARGE_INTEGER size;
  if (GetFileType(handle) != FILE_TYPE_DISK || !win32::IdentityOf(handle, &identity) || !win32::IsPlainFile(identity) ||
      !GetFileSizeEx(handle, &size)) {
    SystemCalls().CloseHandle(handle);
    return false;
  }
  file->Handle = reinterpret_cast<std::intptr_t>(handle);
  file->Size = size.QuadPart;
  file->Name = name;
  return true;
}

std::int64_t ReadInputFile(const InputFile& file, std::int64_t offset, unsigned char* buffer, std::int64_t count) {
  if (file.Handle == -1 || offset < 0 || count < 0) return -1;
  std::int64_t total = 0;
  while (total < count) {
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(count - total, 1 << 30));
    DWORD got = 0;
    if (!ReadAt(Handle(file), offset + total, buffer + total, want, &got)) return -1;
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
  if (!IsExactWindowsName(name)) return OutputName::OtherFile;
  // No access asked for: this only looks at the entry, whoever holds it open.
  HANDLE target = win32::OpenEntry(WideText(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (target == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? OutputName::Free : OutputName::OtherFile;
  FileIdentity own, other;
  const bool same = win32::IdentityOf(Handle(source), &own) && win32::IdentityOf(target, &other) &&
                    win32::SameIdentity(own, other) && win32::IsPlainFile(other);
  SystemCalls().CloseHandle(target);
  return same ? OutputName::SameFile : OutputName::OtherFile;
}

bool WriteFileRange(const InputFile& source, std::int64_t start, std::int64_t end, const std::string& name) {
  if (source.Handle == -1 || !IsExactWindowsName(name) || start < 0 || end < start) return false;
  const OutputName state = CheckOutputName(source, name);
  if (state == OutputName::OtherFile) return false;
  FileIdentity own;
  if (!win32::IdentityOf(Handle(source), &own)) return false;
  const bool replacing = state == OutputName::SameFile;
  if (replacing && (own.Attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  Output out;
  if (!CreateOutput(&out)) return false;
  bool ok = CopyRange(Handle(source), out.Handle, start, end);
  if (replacing) {
    ok = ok && SystemCalls().FlushFileBuffers(out.Handle) && CopySecurity(Handle(source), out.Handle) &&
         PublishOverSource(&out, own, WideText(name));
  } else {
    ok = ok && PublishNew(&out, WideText(name));
  }
  DiscardOutput(&out);
  return ok;
}

}  // namespace platform
