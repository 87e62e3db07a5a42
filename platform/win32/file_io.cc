#include "platform/file_io.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/win32_names.h"

namespace platform {
namespace {

constexpr std::int64_t kCopyChunk = 1 << 20;

HANDLE Handle(const InputFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
};

bool IdentityOf(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// Reads up to count bytes at offset; a synchronous handle read at an
// explicit offset, so the handle's own position never matters.
bool ReadAt(HANDLE handle, std::int64_t offset, unsigned char* buffer, DWORD count, DWORD* got) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  if (ReadFile(handle, buffer, count, got, &at)) return true;
  *got = 0;
  return GetLastError() == ERROR_HANDLE_EOF;
}

bool WriteAll(HANDLE handle, const unsigned char* data, DWORD count) {
  while (count > 0) {
    DWORD put = 0;
    if (!WriteFile(handle, data, count, &put, nullptr) || put == 0) return false;
    data += put;
    count -= put;
  }
  return true;
}

// A name in the current directory that is free right now, of a file that
// no scan lists (it does not end in ".mp3").
std::wstring FreeTemporaryName(std::mt19937& random) {
  std::wstring wide;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".mp3tidy-%08x.tmp", static_cast<unsigned>(random()));
    wide = WideText(name);
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) break;
  }
  return wide;
}

// Creates a fresh hidden file in the current directory, never an existing
// one.
HANDLE CreateTemporary(std::wstring* temp_name) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring wide = FreeTemporaryName(random);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      *temp_name = wide;
      return handle;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

bool CopyRange(HANDLE from, HANDLE to, std::int64_t start, std::int64_t end) {
  std::vector<unsigned char> buffer(static_cast<size_t>(kCopyChunk));
  for (std::int64_t offset = start; offset < end;) {
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(end - offset, kCopyChunk));
    DWORD got = 0;
    if (!ReadAt(from, offset, buffer.data(), want, &got) || got == 0) return false;  // shrank under us
    if (!WriteAll(to, buffer.data(), got)) return false;
    offset += got;
  }
  return true;
}

// Puts the finished temporary file in place of the source file itself.
bool ReplaceSameFile(const std::wstring& temp, const std::wstring& target) {
  // One rename replacing the old content: atomic where the file system
  // allows it. NTFS refuses while the file is open elsewhere (our own source
  // handle included), so then ReplaceFileW moves the old file aside first.
  if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  // The old file goes to a name of our choosing, so that it can be put back
  // when the new one cannot be moved in.
  std::random_device seed;
  std::mt19937 random(seed());
  const std::wstring backup = FreeTemporaryName(random);
  const BOOL replaced = ReplaceFileW(target.c_str(), temp.c_str(), backup.c_str(),
                                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                                     nullptr);
  if (replaced) {
    DeleteFileW(backup.c_str());
    return true;
  }
  // The old file may have been moved aside already: put it back. Should
  // that fail too, it stays under the backup name, never deleted.
  if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(backup.c_str(), target.c_str(), 0);
  return false;
}

}  // namespace

bool OpenInputFile(const std::string& name, InputFile* file) {
  if (!IsExactWindowsName(name)) return false;
  // OPEN_EXISTING: a source that vanished since the scan stays vanished.
  // Others may read it meanwhile, and it may be renamed or replaced, which
  // the in-place rewrite needs while this handle is open.
  HANDLE handle = CreateFileW(WideText(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  LARGE_INTEGER size;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return false;
  }
  file->handle = reinterpret_cast<std::intptr_t>(handle);
  file->size = size.QuadPart;
  return true;
}

std::int64_t ReadInputFile(const InputFile& file, std::int64_t offset, unsigned char* buffer, std::int64_t count) {
  if (file.handle == -1 || offset < 0 || count < 0) return -1;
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
  if (file->handle != -1) CloseHandle(Handle(*file));
  file->handle = -1;
}

OutputName CheckOutputName(const InputFile& source, const std::string& name) {
  if (!IsExactWindowsName(name)) return OutputName::OtherFile;
  // No access asked for: this only looks at the file, whoever holds it open.
  HANDLE target = CreateFileW(WideText(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? OutputName::Free : OutputName::OtherFile;
  FileIdentity own, other;
  const bool same = IdentityOf(Handle(source), &own) && IdentityOf(target, &other) && own.volume == other.volume &&
                    own.index_high == other.index_high && own.index_low == other.index_low;
  CloseHandle(target);
  return same ? OutputName::SameFile : OutputName::OtherFile;
}

bool WriteFileRange(const InputFile& source, std::int64_t start, std::int64_t end, const std::string& name) {
  if (source.handle == -1 || !IsExactWindowsName(name) || start < 0 || end < start) return false;
  const OutputName state = CheckOutputName(source, name);
  if (state == OutputName::OtherFile) return false;
  std::wstring temp;
  HANDLE out = CreateTemporary(&temp);
  if (out == INVALID_HANDLE_VALUE) return false;
  // Replacing the source itself, the new content must be on the disk before
  // the old one goes; a new name leaves the source as it was anyway.
  const bool replacing = state == OutputName::SameFile;
  bool ok = CopyRange(Handle(source), out, start, end) && (!replacing || FlushFileBuffers(out));
  ok = CloseHandle(out) && ok;
  // The published file is an ordinary visible one.
  ok = ok && SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  const std::wstring target = WideText(name);
  if (ok) {
    ok = replacing ? ReplaceSameFile(temp, target)
                                       : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace platform
