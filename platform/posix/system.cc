// SPDX-License-Identifier: MIT
#include "platform/system.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/posix/long_date.h"
#include "platform/posix/posix_names.h"
#include "text/cp1252.h"

namespace platform {
namespace {

std::string NativeCurrentDirectory() {
  char buffer[PATH_MAX];
  // A fixed PATH_MAX buffer: a longer current directory, or any getcwd failure, gives "".
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// Mount points in /proc/self/mountinfo write blanks, tabs, newlines and
// backslashes as three-digit octal escapes.
std::string UnescapeMountPoint(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by a digit with three characters after it is decoded: "\040"
    // becomes the single byte 32, a blank, and the loop skips the three digits.
    if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1])) != 0) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool IsPathUnder(const std::string& path, const std::string& mount_point) {
  // Other mount points must match up to a separator, so the path "/mnt/ab" is not under the mount
  // point "/mnt/a".
  if (mount_point == "/") return true;
  return path.compare(0, mount_point.size(), mount_point) == 0 &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

// The longest mount point that holds the path, from the kernel's table of
// this process's mounts; "" when the table cannot be read.
std::string MountPointFromTable(const std::string& path) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line, best;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point;
    // The mount point is the fifth field, after mount ID, parent ID, device number and root; lines
    // with fewer fields are skipped.
    if (!(fields >> id >> parent >> device >> root >> mount_point)) continue;
    mount_point = UnescapeMountPoint(mount_point);
    // Using >= lets a later line of equal length win, so of mounts stacked on one point the last
    // one listed is taken.
    if (IsPathUnder(path, mount_point) && mount_point.size() >= best.size()) best = mount_point;
  }
  return best;
}

// Without the table: the highest directory above the path that is still on
// the same device.
std::string MountPointByDevice(std::string path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  const dev_t device = st.st_dev;
  // Climbs one component at a time and stops below the first parent on another device, or one that
  // cannot be examined; "/" results only when every level shares the device.
  while (path != "/") {
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    path = parent;
  }
  return path;
}

}  // namespace

std::string CurrentDirectory() { return mp3tidy::Utf8ToCp1252(NativeCurrentDirectory()); }

std::string CurrentDriveRoot() {
  const std::string path = NativeCurrentDirectory();
  if (path.empty()) return {};
  std::string root = MountPointFromTable(path);
  // The device walk is used when the table cannot be read or holds no line that matches.
  if (root.empty()) root = MountPointByDevice(path);
  return mp3tidy::Utf8ToCp1252(root);
}

std::string LongDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  return LongDateTextFor(local, UserTimeLocaleName());
}

bool FreeBytesOfVolume(const std::string& root, unsigned long long* bytes) {
  struct statvfs info;
  if (root.empty() || statvfs(NativeName(root).c_str(), &info) != 0) return false;
  *bytes = static_cast<unsigned long long>(info.f_bfree) * info.f_frsize;
  return true;
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // The length bounds the string, since readlink writes no terminating zero; the path is then
  // converted to Windows-1252.
  if (length <= 0) return {};
  return mp3tidy::Utf8ToCp1252(std::string(buffer, static_cast<size_t>(length)));
}

// Blocks only the calling thread.
void SleepMilliseconds(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace platform
