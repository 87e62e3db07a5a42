#include "platform/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/posix/posix_names.h"

namespace platform {
namespace {

constexpr std::int64_t kCopyChunk = 1 << 20;
// Mapped at a time: small windows keep the resident size low and, measured,
// copy faster than large ones.
constexpr std::int64_t kMapWindow = 1 << 20;

int Fd(const InputFile& file) { return static_cast<int>(file.handle); }

// Creates a fresh hidden file in the current directory; returns its fd.
int CreateTemporary(std::string* temp_name) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".mp3tidy-%08x.tmp", static_cast<unsigned>(random()));
    const int fd = openat(AT_FDCWD, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *temp_name = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Copies [offset, end) of from to the current position of to through a
// buffer, in large pieces.
bool ReadWriteRange(int from, int to, std::int64_t offset, std::int64_t end) {
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min(kCopyChunk, end - offset)));
  while (offset < end) {
    const auto count = static_cast<size_t>(std::min<std::int64_t>(end - offset, kCopyChunk));
    const ssize_t got = pread(from, buffer.data(), count, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // a read error, or the source shrank under us
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
    offset += got;
  }
  return true;
}

enum class CopyOutcome { Done, Failed, NotPossible };

// Writes [*offset, end) of from to the current position of to, straight out
// of a read-only mapping of the source, one small window at a time. For a
// range that does not start on a page boundary this is markedly cheaper than
// the kernel's own copy, which has to split every page in two. Only write()
// ever reads the mapping, so a source that shrinks meanwhile makes the write
// fail (EFAULT) instead of raising SIGBUS. *offset tells how far it got.
CopyOutcome WriteFromMapping(int from, int to, std::int64_t* offset, std::int64_t end) {
  const std::int64_t page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return CopyOutcome::NotPossible;
  while (*offset < end) {
    const std::int64_t map_start = *offset - *offset % page;
    const std::int64_t map_length = std::min(kMapWindow, end - map_start);
    void* map = mmap(nullptr, static_cast<size_t>(map_length), PROT_READ, MAP_SHARED | MAP_POPULATE, from,
                     static_cast<off_t>(map_start));
    if (map == MAP_FAILED) return CopyOutcome::NotPossible;
    const auto* bytes = static_cast<const unsigned char*>(map);
    bool ok = true;
    for (std::int64_t at = *offset - map_start; ok && at < map_length;) {
      const ssize_t put = write(to, bytes + at, static_cast<size_t>(map_length - at));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) {
        at += put;
        *offset = map_start + at;
      }
    }
    munmap(map, static_cast<size_t>(map_length));
    if (!ok) return CopyOutcome::Failed;
  }
  return CopyOutcome::Done;
}

// Copies [start, end) of from to the start of the empty file to: by the
// kernel where it can, else through a buffer.
bool CopyRange(int from, int to, std::int64_t start, std::int64_t end) {
  std::int64_t in_offset = start;
  if (start % sysconf(_SC_PAGESIZE) != 0) {
    const CopyOutcome outcome = WriteFromMapping(from, to, &in_offset, end);
    if (outcome != CopyOutcome::NotPossible) return outcome == CopyOutcome::Done;
  }
  while (in_offset < end) {
    const auto want = static_cast<size_t>(std::min<std::int64_t>(end - in_offset, kCopyChunk * 64));
    off_t kernel_offset = static_cast<off_t>(in_offset);
    const ssize_t copied = copy_file_range(from, &kernel_offset, to, nullptr, want, 0);
    if (copied > 0) {
      in_offset += copied;
      continue;
    }
    if (copied < 0 && errno == EINTR) continue;
    // Some file systems copy nothing, or refuse, where a plain read works;
    // the read then tells a real end of the source from that.
    if (copied == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
      return ReadWriteRange(from, to, in_offset, end);
    return false;
  }
  return true;
}

// A file size limit must make the write fail, not end the program with the
// temporary file left behind.
void IgnoreFileSizeSignal() {
  static const bool ignored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

bool PublishNoReplace(const std::string& temp, const std::string& name) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (link(temp.c_str(), name.c_str()) != 0) return false;
  unlink(temp.c_str());
  return true;
}

}  // namespace

bool OpenInputFile(const std::string& name, InputFile* file) {
  if (!IsPlainEntryName(name)) return false;
  // Not blocking: a pipe that took the name since the scan must not hang the run.
  const int fd = open(NativeName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  file->handle = fd;
  file->size = st.st_size;
  return true;
}

std::int64_t ReadInputFile(const InputFile& file, std::int64_t offset, unsigned char* buffer,
                           std::int64_t count) {
  std::int64_t total = 0;
  while (total < count) {
    const ssize_t got = pread(Fd(file), buffer + total, static_cast<size_t>(count - total), offset + total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

void CloseInputFile(InputFile* file) {
  if (file->handle >= 0) close(Fd(*file));
  file->handle = -1;
}

OutputName CheckOutputName(const InputFile& source, const std::string& name) {
  if (!IsPlainEntryName(name)) return OutputName::OtherFile;
  struct stat target;
  if (fstatat(AT_FDCWD, NativeName(name).c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? OutputName::Free : OutputName::OtherFile;
  struct stat own;
  if (fstat(Fd(source), &own) != 0) return OutputName::OtherFile;
  return (own.st_dev == target.st_dev && own.st_ino == target.st_ino) ? OutputName::SameFile
                                                                       : OutputName::OtherFile;
}

bool WriteFileRange(const InputFile& source, std::int64_t start, std::int64_t end, const std::string& name) {
  if (!IsPlainEntryName(name) || start < 0 || end < start) return false;
  const OutputName state = CheckOutputName(source, name);
  if (state == OutputName::OtherFile) return false;
  IgnoreFileSizeSignal();
  std::string temp;
  const int out = CreateTemporary(&temp);
  if (out < 0) return false;
  struct stat own;
  // Replacing the file itself must survive a crash: its content reaches the
  // disk before the name moves. A new copy leaves its source in place, so it
  // is left to the system's write-back like any other copy.
  const bool replacing = state == OutputName::SameFile;
  bool ok = fstat(Fd(source), &own) == 0 && fchmod(out, own.st_mode & 0777) == 0 &&
            CopyRange(Fd(source), out, start, end) && (!replacing || fsync(out) == 0);
  ok = (close(out) == 0) && ok;
  const std::string native = NativeName(name);
  if (ok) {
    ok = replacing ? renameat(AT_FDCWD, temp.c_str(), AT_FDCWD, native.c_str()) == 0
                   : PublishNoReplace(temp, native);
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace platform
