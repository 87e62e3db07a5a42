// SPDX-License-Identifier: MIT
#include "platform/win32/temporary_names.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/file_io.h"
#include "platform/win32/utf8_wide.h"

namespace platform {
namespace win32 {
namespace {

// This machine, as a short mark: temporary files in a folder that several
// machines share name their machine, as process numbers mean nothing
// elsewhere. The system's name goes in too: the Linux program on the same
// machine (or on the same disk in another boot) counts its processes
// apart, and so each leaves the other's files alone.
const std::string& MachineMark() {
  static const std::string mark = [] {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) name[0] = 0;
    const std::string text = "windows:" + WideToUtf8(name);
    std::uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return std::string(hex);
  }();
  return mark;
}

std::string RandomTail() {
  // One source per thread: the renamer's thread and the planning thread
  // may both name files.
  thread_local std::mt19937 random{std::random_device{}()};
  char tail[16];
  std::snprintf(tail, sizeof tail, "%08x", static_cast<unsigned>(random()));
  return tail;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::uint64_t StartTimeOf(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::string TemporaryPrefixOf(DWORD process, std::uint64_t start) {
  return ".mp3tidy-" + MachineMark() + "-" + std::to_string(process) + "-" + std::to_string(start) + "-";
}

const std::string& OwnTemporaryPrefix() {
  static const std::string prefix = TemporaryPrefixOf(GetCurrentProcessId(), StartTimeOf(GetCurrentProcess()));
  return prefix;
}

std::wstring TemporaryName() { return Utf8ToWide(OwnTemporaryPrefix() + RandomTail() + ".tmp"); }

std::wstring AsideName() { return Utf8ToWide(OwnTemporaryPrefix() + RandomTail() + "-old.bak"); }

}  // namespace win32

bool IsLeftoverOfEndedRun(const std::string& native_name) {
  // .mp3tidy-<machine>-<process>-<start>-<random>.tmp
  const std::string machine_part = ".mp3tidy-" + win32::MachineMark() + "-";
  if (native_name.compare(0, machine_part.size(), machine_part) != 0)
    return false;  // another machine's, or another program's: left alone
  // Only a temporary file: the old file of a rewrite that a stop left aside
  // is the user's own content.
  if (native_name.size() < machine_part.size() + 4 || native_name.compare(native_name.size() - 4, 4, ".tmp") != 0)
    return false;
  std::string fields[2];
  std::size_t at = machine_part.size();
  for (std::string& field : fields) {
    const std::size_t dash = native_name.find('-', at);
    if (dash == std::string::npos) return false;
    field = native_name.substr(at, dash - at);
    at = dash + 1;
  }
  if (!win32::IsDigits(fields[0]) || !win32::IsDigits(fields[1])) return false;
  const std::string& own = win32::OwnTemporaryPrefix();
  if (native_name.compare(0, own.size(), own) == 0) return false;  // this very process's
  const unsigned long long number = std::strtoull(fields[0].c_str(), nullptr, 10);
  if (number > 0xFFFFFFFFull) return true;  // no process has such a number
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
  // No process with that number; any other refusal (another user's
  // process) leaves the file, as its writer may be running.
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const std::uint64_t started = win32::StartTimeOf(process);
  DWORD exit_code = 0;
  const bool running = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
  CloseHandle(process);
  if (started == 0) return false;  // no way to tell
  // Its number now belongs to a process started at another time, or the
  // process has ended (and something still holds it).
  return std::to_string(started) != fields[1] || !running;
}

}  // namespace platform
