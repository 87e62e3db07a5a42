#include "platform/system.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/encoding.h"
#include "platform/posix/posix_names.h"

namespace platform {
namespace {

std::string NativeCurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

bool IsGermanLocale(const char* locale) {
  return locale != nullptr && std::strncmp(locale, "de", 2) == 0;
}

}  // namespace

std::string CurrentDirectory() { return Utf8ToCp1252(NativeCurrentDirectory()); }

std::string CurrentDriveRoot() {
  // The mount point: the highest directory above the current one that is
  // still on the same device.
  std::string path = NativeCurrentDirectory();
  if (path.empty()) return {};
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  const dev_t device = st.st_dev;
  while (path != "/") {
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    path = parent;
  }
  return Utf8ToCp1252(path);
}

std::string LongDateText() {
  const char* locale = std::setlocale(LC_TIME, "");
  if (locale == nullptr) locale = std::setlocale(LC_TIME, nullptr);
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return {};
  const char* format = IsGermanLocale(locale) ? "%A, %-d. %B %Y" : "%A, %B %-d, %Y";
  char buffer[256];
  const size_t length = std::strftime(buffer, sizeof buffer, format, local);
  std::setlocale(LC_TIME, "C");
  if (length == 0) return {};
  // The locale's text is UTF-8 under a UTF-8 locale, else Latin-1-like bytes.
  const std::string text(buffer, length);
  return Utf8ToCp1252(text);
}

bool FreeBytesOfVolume(const std::string& root, unsigned long long* bytes) {
  struct statvfs info;
  if (root.empty() || statvfs(NativeName(root).c_str(), &info) != 0) return false;
  *bytes = static_cast<unsigned long long>(info.f_bfree) * info.f_frsize;
  return true;
}

std::string ProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0) return {};
  return Utf8ToCp1252(std::string(buffer, static_cast<size_t>(length)));
}

void SleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
