/*
 * Windows side of the command-line program's file and console helpers. It stamps plain files by
 * volume serial and file index, lists and reads files, finds the state folder, keeps an
 * append-only handle for records, and writes UTF-8 text to standard output or error. Names arrive
 * as UTF-8 and are widened before each system call. An AppendFile holds one handle: Open closes
 * any earlier one, and Write, Sync and Close all use it.
 */
#include "platform/cli_files.h"

#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_entries.h"
#include "platform/win32/win32_names.h"

namespace platform {
namespace {

// Stream 2 selects standard error; any other value, 1 included, selects standard output.
HANDLE StandardHandle(int stream) { return GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

// True only for a real console: GetConsoleMode fails on a handle redirected to a file or pipe, and
// a process without standard handles gets null or INVALID_HANDLE_VALUE.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// Joins the two 32-bit halves into the single count of 100-nanosecond intervals that FILETIME
// holds.
std::uint64_t FileTimeValue(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

FileStamp StampOfFile(const std::string& name) {
  FileStamp stamp;
  // A name IsExactWindowsName rejects yields the empty stamp, with Found false, just like a
  // missing file.
  if (!IsExactWindowsName(name)) return stamp;
  // Asks only for attributes and shares everything, so a file other programs hold open can still
  // be stamped.
  HANDLE handle =
      win32::OpenEntry(WideText(name), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return stamp;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  // Folders, reparse points (links included) and devices count as not found.
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (!ok || (info.dwFileAttributes & kNotPlain) != 0) return stamp;
  stamp.Found = true;
  // Identity is "volume:index"; for example, serial 1234 with index high 1 and low 5 gives
  // "1234:4294967301". Equal identities mean the same file, whatever name reaches it.
  stamp.Identity = std::to_string(info.dwVolumeSerialNumber) + ":" +
                   std::to_string((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
  stamp.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // The raw FILETIME count, comparable only with other stamps.
  stamp.Modified = static_cast<std::int64_t>(FileTimeValue(info.ftLastWriteTime));
  return stamp;
}

bool RemovePlainFile(const std::string& name) {
  // Only a plain file is deleted: the stamp refuses folders, links and devices before DeleteFileW
  // is reached.
  return StampOfFile(name).Found && DeleteFileW(WideText(name).c_str()) != 0;
}

std::string CurrentFolderPath() {
  // With no buffer the call returns the length needed, including the terminating null. The second
  // call returns the length without it, so a result of needed or more means the buffer proved too
  // small and "" is returned.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::vector<wchar_t> buffer(needed + 1);
  const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return {};
  return WideToUtf8(buffer.data());
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, and a folder ending in either separator gets none added:
  // "C:\" with "a.mp3" gives "C:\a.mp3", and "D:\music" gives "D:\music\a.mp3".
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

bool IsAbsolutePath(const std::string& path) {
  // "\\server\share", "\\?\...", "C:\..."; not "C:x", which is relative to
  // that drive's current folder.
  if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) return true;
  return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool FolderVolume(const std::string& path, std::uint64_t* volume) {
  // BACKUP_SEMANTICS is needed to open a folder at all. OPEN_REPARSE_POINT opens a link or
  // junction itself, so the volume is that of the entry named, not its target.
  HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(),
                              FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  // Any failure, or an entry that is not a folder, returns false; *volume is written only on
  // success.
  if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  *volume = info.dwVolumeSerialNumber;
  return true;
}

std::string StateFolder() {
  std::wstring base;
  // LOCALAPPDATA wins when it is set and non-empty; otherwise the shell is asked for the folder
  // and creates it when missing.
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != 0) {
    base = local;
  } else {
    wchar_t buffer[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer) != S_OK) return {};
    base = buffer;
  }
  const std::wstring folder = base + L"\\mp3tidy";
  // An mp3tidy folder that already exists is accepted; any other failure to create it gives "".
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  return WideToUtf8(folder.c_str());
}

// Folders and reparse points are skipped, so "." and ".." never appear. A folder that cannot be
// searched gives an empty list.
std::vector<std::string> ListFileNames(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(Utf8ToWide(JoinPath(path, "*")).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
      names.push_back(WideToUtf8(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

AppendFile::~AppendFile() { Close(); }

// A handle already held is closed first, so a failed open leaves the object closed. CREATE_NEW
// fails when the name exists, while OPEN_EXISTING fails when it does not. FILE_APPEND_DATA alone
// makes every write land at the end, and others may only read the file while it is open.
bool AppendFile::Open(const std::string& path, bool create_new) {
  Close();
  HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(),
                              FILE_APPEND_DATA,
                              FILE_SHARE_READ,
                              nullptr,
                              create_new ? CREATE_NEW : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

bool AppendFile::Write(std::string_view bytes) {
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    DWORD put = 0;
    // Each WriteFile call is capped at 1 MiB, so 2.5 MiB goes out in three calls. A call that
    // writes nothing returns false rather than looping forever.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(handle, bytes.data(), want, &put, nullptr) || put == 0) return false;
    bytes.remove_prefix(put);
  }
  return true;
}

// Through the call table, so that tests can make the disk refuse it.
bool AppendFile::Sync() { return win32::SystemCalls().FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)) != 0; }

void AppendFile::Close() {
  // handle_ of -1 marks the object closed, so closing twice, as the destructor may, does nothing.
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

// Reads in 64 KiB pieces until ReadFile reports zero bytes. content is cleared only once the file
// opens, so a failed open leaves it as it was, and a read error returns false with it partly
// filled.
bool ReadWholeFile(const std::string& path, std::string* content) {
  HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(),
                              GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  content->clear();
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
      CloseHandle(handle);
      return false;
    }
    if (got == 0) break;
    content->append(buffer, got);
  }
  CloseHandle(handle);
  return true;
}

bool IsTerminal(int stream) { return IsConsole(StandardHandle(stream)); }

int TerminalColumns(int stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(StandardHandle(stream), &info)) return 0;
  // Right and Left are inclusive columns of the visible window, so 0..119 gives 120; 0 when the
  // stream is no console.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void WriteText(int stream, std::string_view utf8) {
  HANDLE handle = StandardHandle(stream);
  // Nothing is reported: a missing handle or empty text just returns, and so does any failed write
  // below.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || utf8.empty()) return;
  if (IsConsole(handle)) {
    // The console shows UTF-16 whatever its code page is.
    const std::wstring wide = Utf8ToWide(std::string(utf8));
    DWORD put = 0;
    // The whole text goes to WriteConsoleW in one call, and the count it put is not looked at.
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr);
    return;
  }
  // Redirected: UTF-8 bytes, as on Linux.
  while (!utf8.empty()) {
    DWORD put = 0;
    // Loops over partial writes; a failure or a zero write drops the rest.
    if (!WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &put, nullptr) || put == 0) return;
    utf8.remove_prefix(put);
  }
}

double MonotonicSeconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  // Ticks divided by ticks per second give seconds from an unspecified start, so only differences
  // mean anything.
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Windows has one current directory for the whole process.
bool TakeOwnCurrentFolder() { return false; }

}  // namespace platform
