// SPDX-License-Identifier: MIT
// How a tag-free copy reaches its name, and why.
//
// A copy is written into a file that has no name yet (O_TMPFILE in the
// folder) and linked under its name only when complete, with
// linkat(), which never replaces an existing name. A run killed at any
// point therefore leaves nothing behind: an unnamed file vanishes with the
// process. Where the file system refuses O_TMPFILE (FUSE, network and older
// file systems), the copy goes into a hidden named file instead, which a
// handler for the signals that end a process (logout, Ctrl+C, kill) removes
// before the process ends; it is then moved to its name by MoveNoReplace.
// Only SIGKILL and a power cut leave such a file behind: its name carries
// the machine, the process number and the process's start time, so that a
// later run can tell it from the file of a run still going, and remove it.
//
// When the new name is the source itself (the rewrite of a file in place),
// three more things hold:
//  - the new content keeps the old file's owner, group, mode and extended
//    attributes (ACLs, security labels, desktop metadata), or the rewrite
//    is dropped;
//  - the content is on the disk before the name changes hands;
//  - the name is replaced only while it still holds the very file that was
//    read: the finished copy is exchanged with the name in one step
//    (renameat2 RENAME_EXCHANGE), and what came out is checked; if another
//    program saved a different file under the name meanwhile, the exchange
//    is undone and that file stays. Only where the file system cannot
//    exchange is the name checked right before a plain rename (a short
//    window, as in MoveNoReplace).
// The signals that end a process are held back during these few steps, so
// that no kill short of SIGKILL can split them.
#include "platform/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "platform/fingerprint.h"

#include "platform/posix/move_no_replace.h"
#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_names.h"

namespace platform {
namespace {

using posix::SystemCalls;

constexpr std::int64_t kCopyChunk = 1 << 20;
// Mapped at a time: small windows keep the resident size low and, measured,
// copy faster than large ones.
constexpr std::int64_t kMapWindow = 1 << 20;

int Fd(const InputFile& file) { return static_cast<int>(file.Handle); }

// ---------------------------------------------------------------------------
// Signals that end the process while a named temporary file exists.

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The one named temporary file that exists, if any, and its folder; read
// by the handler.
char g_temp_name[128];
volatile sig_atomic_t g_temp_dir = -1;
volatile sig_atomic_t g_temp_exists = 0;

void RemoveTemporaryThenEnd(int signal_number) {
  if (g_temp_exists != 0) unlinkat(g_temp_dir, g_temp_name, 0);  // the real call: nothing injected in a handler
  // SA_RESETHAND has put back the default action: the process now ends as
  // the signal meant it to.
  raise(signal_number);
}

// Installs the handler for each ending signal whose action is still the
// default one; a signal the program ignores (nohup) stays ignored.
void HandleEndingSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : kEndingSignals) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action = {};
    action.sa_handler = RemoveTemporaryThenEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal_number, &action, nullptr);
  }
}

// Holds the ending signals back for its lifetime; they arrive afterwards.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kEndingSignals) sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// ---------------------------------------------------------------------------
// The file being written.

struct Output {
  int Dir = -1;  // the folder it is written in
  int Fd = -1;
  // Empty while the file has no name.
  std::string TempName;
};

// The start of this process, in the system's clock ticks since boot (the
// 22nd field of /proc/<pid>/stat); "" when it cannot be read.
std::string StartTimeOf(const std::string& pid) {
  std::ifstream stat_file("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat_file, line)) return {};
  // The command name in parentheses may hold blanks: fields are counted
  // from its closing parenthesis, which is the third field's start.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::size_t at = close + 2;
  for (int field = 3; field < 22; ++field) {
    at = line.find(' ', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  return line.substr(at, line.find(' ', at) - at);
}

// This machine, as a short mark: temporary files in a folder that several
// machines share name their machine, as process numbers mean nothing
// elsewhere.
std::string MachineMark() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::uint32_t hash = 2166136261u;
  for (const char* c = host; *c != 0; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
  char mark[16];
  std::snprintf(mark, sizeof mark, "%08x", hash);
  return mark;
}

// ".mp3tidy-<machine>-<process>-<start>-" of this process (made again in
// a child of a fork, which is another process).
const std::string& OwnLeftoverPrefix() {
  static pid_t made_for = 0;
  static std::string prefix;
  if (made_for != getpid()) {
    made_for = getpid();
    const std::string pid = std::to_string(made_for);
    const std::string start = StartTimeOf(pid);
    prefix = ".mp3tidy-" + MachineMark() + "-" + pid + "-" + (start.empty() ? "0" : start) + "-";
  }
  return prefix;
}

std::string RandomTemporaryName() {
  static std::mt19937 random{std::random_device{}()};
  char tail[16];
  std::snprintf(tail, sizeof tail, "%08x.tmp", static_cast<unsigned>(random()));
  return OwnLeftoverPrefix() + tail;
}

// Gives the name to the handler (or takes it back, with "").
void NoteTemporaryName(int dir, const std::string& name) {
  g_temp_exists = 0;
  std::snprintf(g_temp_name, sizeof g_temp_name, "%s", name.c_str());
  g_temp_dir = dir;
  g_temp_exists = name.empty() ? 0 : 1;
}

bool CreateUnnamedOutput(Output* out) {
  out->Fd = SystemCalls().openat(out->Dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  return out->Fd >= 0;
}

bool CreateNamedOutput(Output* out) {
  HandleEndingSignals();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomTemporaryName();
    // Held back so that the handler knows the name from the moment it exists.
    HeldSignals held;
    const int fd = SystemCalls().openat(out->Dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      out->Fd = fd;
      out->TempName = name;
      NoteTemporaryName(out->Dir, name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Gives the unnamed output the name name; never replaces an existing one.
// Through /proc first, which needs no privilege; AT_EMPTY_PATH, which needs
// one, serves where /proc is missing.
bool LinkUnnamedOutput(const Output& out, const char* name) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", out.Fd);
  if (SystemCalls().linkat(AT_FDCWD, path, out.Dir, name, AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return SystemCalls().linkat(out.Fd, "", out.Dir, name, AT_EMPTY_PATH) == 0;
}

// Closes the output and removes its temporary name, if it has one.
void DiscardOutput(Output* out) {
  if (out->Fd >= 0) SystemCalls().close(out->Fd);
  out->Fd = -1;
  if (!out->TempName.empty()) {
    const int error = errno;
    HeldSignals held;
    posix::RemoveName(out->Dir, out->TempName.c_str());
    NoteTemporaryName(-1, "");
    out->TempName.clear();
    errno = error;
  }
}

// ---------------------------------------------------------------------------
// Copying.

// Copies [offset, end) of from to the current position of to through a
// buffer, in large pieces, and fingerprints what passes when asked.
bool ReadWriteRange(int from, int to, std::int64_t offset, std::int64_t end, Fingerprinter* fingerprint = nullptr) {
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min(kCopyChunk, end - offset)));
  while (offset < end) {
    const auto count = static_cast<size_t>(std::min<std::int64_t>(end - offset, kCopyChunk));
    const ssize_t got = SystemCalls().pread(from, buffer.data(), count, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = ENODATA;  // the source shrank under us
    if (got <= 0) return false;
    if (fingerprint != nullptr) fingerprint->Add(buffer.data(), static_cast<std::size_t>(got));
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = SystemCalls().write(to, buffer.data() + done, static_cast<size_t>(got - done));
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
    void* map = SystemCalls().mmap(nullptr,
                                   static_cast<size_t>(map_length),
                                   PROT_READ,
                                   MAP_SHARED | MAP_POPULATE,
                                   from,
                                   static_cast<off_t>(map_start));
    if (map == MAP_FAILED) return CopyOutcome::NotPossible;
    const auto* bytes = static_cast<const unsigned char*>(map);
    bool ok = true;
    for (std::int64_t at = *offset - map_start; ok && at < map_length;) {
      const ssize_t put = SystemCalls().write(to, bytes + at, static_cast<size_t>(map_length - at));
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
    const ssize_t copied = SystemCalls().copy_file_range(from, &kernel_offset, to, nullptr, want, 0);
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

// Gives to the extended attributes of from (ACLs and security labels among
// them). A file system without extended attributes has none to give.
bool CopyExtendedAttributes(int from, int to) {
  const posix::Calls& sys = SystemCalls();
  const ssize_t list_size = sys.flistxattr(from, nullptr, 0);
  if (list_size < 0) return errno == ENOTSUP;
  std::vector<char> names(static_cast<size_t>(list_size) + 1, '\0');
  const ssize_t listed = sys.flistxattr(from, names.data(), static_cast<size_t>(list_size));
  if (listed < 0 || listed > list_size) return false;
  std::vector<char> value;
  for (ssize_t at = 0; at < listed;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::char_traits<char>::length(name)) + 1;
    const ssize_t size = sys.fgetxattr(from, name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<size_t>(size) + 1);
    const ssize_t got = sys.fgetxattr(from, name, value.data(), static_cast<size_t>(size));
    if (got < 0 || sys.fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0) != 0) return false;
  }
  return true;
}

// A file size limit must make the write fail, not end the program with the
// temporary file left behind.
void IgnoreFileSizeSignal() {
  static const bool ignored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

// Fills the output with [start, end) of the source and the metadata the
// result is to carry. A copy that is fingerprinted passes through the
// program (the kernel's own copy never shows its bytes); no mapping is read
// by the program itself, so a source that shrinks meanwhile fails the read
// instead of raising SIGBUS.
bool FillOutput(const Output& out,
                int source,
                const struct stat& own,
                std::int64_t start,
                std::int64_t end,
                bool replacing,
                Fingerprinter* fingerprint) {
  const posix::Calls& sys = SystemCalls();
  if (replacing) {
    // The file stays the owner's, with its rights and attributes, or it is
    // not rewritten at all. The owner first: a change of owner clears the
    // set-id bits, which the mode then puts back.
    if (sys.fchown(out.Fd, own.st_uid, own.st_gid) != 0 || sys.fchmod(out.Fd, own.st_mode & 07777) != 0 ||
        !CopyExtendedAttributes(source, out.Fd))
      return false;
  } else if (sys.fchmod(out.Fd, own.st_mode & 0777) != 0) {
    return false;
  }
  // Replacing the file itself must survive a crash: its content reaches the
  // disk before the name moves. A new copy leaves its source in place, so it
  // is left to the system's write-back like any other copy.
  const bool copied = fingerprint != nullptr ? ReadWriteRange(source, out.Fd, start, end, fingerprint)
                                             : CopyRange(source, out.Fd, start, end);
  return copied && (!replacing || sys.fsync(out.Fd) == 0);
}

// ---------------------------------------------------------------------------
// Publishing.

enum class Published { Yes, No, TryNamed };

// A new name: never replaces anything.
Published PublishNew(Output* out, const char* name) {
  if (out->TempName.empty()) {
    if (LinkUnnamedOutput(*out, name)) {
      // The content is complete and named; close() on the local file
      // systems that offer O_TMPFILE reports nothing that write() did not.
      SystemCalls().close(out->Fd);
      out->Fd = -1;
      return Published::Yes;
    }
    // Taken names stay taken; other refusals (no /proc, no privilege for
    // AT_EMPTY_PATH) leave the named way.
    return errno == EEXIST ? Published::No : Published::TryNamed;
  }
  const int fd = out->Fd;
  out->Fd = -1;
  if (SystemCalls().close(fd) != 0) return Published::No;
  HeldSignals held;
  if (!posix::MoveNoReplace(out->Dir, out->TempName.c_str(), name)) return Published::No;
  NoteTemporaryName(-1, "");
  out->TempName.clear();
  return Published::Yes;
}

// Whether name (or, for the check after an exchange, the temporary name)
// holds the source file.
bool HoldsSource(int dir, const char* name, const struct stat& own) {
  struct stat now;
  return SystemCalls().fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
         posix::SameFile(now, own);
}

// The same, where name may be another spelling of the source's own name on
// a case-insensitive file system that numbers each spelling anew (FUSE).
bool NameHoldsSource(int dir, const char* name, const InputFile& source, const struct stat& own) {
  if (HoldsSource(dir, name, own)) return true;
  const std::string source_name = NativeName(source.Name);
  return HoldsSource(dir, source_name.c_str(), own) && posix::SpellingsOfOneEntry(dir, source_name.c_str(), name);
}

// The source's own name: replaced only while it holds the source.
Published PublishOverSource(Output* out, const char* name, const InputFile& source, const struct stat& own) {
  const int dir = out->Dir;
  const posix::Calls& sys = SystemCalls();
  HeldSignals held;
  if (out->TempName.empty()) {
    // The exchange needs the new content under a name of its own.
    std::string temp;
    bool linked = false;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
      temp = RandomTemporaryName();
      linked = LinkUnnamedOutput(*out, temp.c_str());
      if (!linked && errno != EEXIST) return Published::TryNamed;
    }
    if (!linked) return Published::No;
    out->TempName = temp;
    NoteTemporaryName(dir, temp);
  }
  const int fd = out->Fd;
  out->Fd = -1;
  if (sys.close(fd) != 0) return Published::No;
  const char* temp = out->TempName.c_str();

  if (sys.renameat2(dir, temp, dir, name, RENAME_EXCHANGE) == 0) {
    if (HoldsSource(dir, temp, own)) {
      // The old content now stands under the temporary name.
      posix::RemoveName(dir, temp);
      NoteTemporaryName(-1, "");
      out->TempName.clear();
      return Published::Yes;
    }
    // Another program's file was swapped out: it goes back under its name.
    // Should the second exchange fail, a plain rename puts it back over our
    // copy, which is only a copy. Should that fail too, the file stays
    // under the temporary name rather than be removed with it.
    if (sys.renameat2(dir, temp, dir, name, RENAME_EXCHANGE) != 0 && sys.renameat(dir, temp, dir, name) != 0) {
      NoteTemporaryName(-1, "");
      out->TempName.clear();
    }
    errno = EAGAIN;  // another program holds the name: in use
    return Published::No;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Published::No;
  // No exchange on this file system: the name is checked right before it is
  // replaced. Where it is another spelling of the source's name, the
  // replaced spelling is the one the source was opened by: exfat-fuse loses
  // its connection (and the whole mount) when a rename replaces an open file
  // under another spelling of its name.
  if (!NameHoldsSource(dir, name, source, own)) {
    errno = EAGAIN;
    return Published::No;
  }
  const std::string opened = NativeName(source.Name);
  if (sys.renameat(dir, temp, dir, HoldsSource(dir, name, own) ? name : opened.c_str()) != 0) return Published::No;
  NoteTemporaryName(-1, "");
  out->TempName.clear();
  return Published::Yes;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

Status OpenInputFile(const Folder& folder, const std::string& name, InputFile* file) {
  if (!IsPlainEntryName(name)) return Failure(ErrorKind::NotFound, "openat", EINVAL);
  // Not blocking: a pipe that took the name since the scan must not hang the run.
  const int fd = SystemCalls().openat(
      static_cast<int>(folder.Handle()), NativeName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) return LastSystemFailure("openat");
  struct stat st;
  if (SystemCalls().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const Status status = S_ISREG(st.st_mode) ? LastSystemFailure("fstat") : Failure(ErrorKind::Changed, "fstat");
    SystemCalls().close(fd);
    return status;
  }
  file->Handle = fd;
  file->Size = st.st_size;
  file->Name = name;
  file->In = &folder;
  return Success();
}

std::int64_t ReadInputFile(const InputFile& file, std::int64_t offset, unsigned char* buffer, std::int64_t count) {
  std::int64_t total = 0;
  while (total < count) {
    const ssize_t got =
        SystemCalls().pread(Fd(file), buffer + total, static_cast<size_t>(count - total), offset + total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

void CloseInputFile(InputFile* file) {
  if (file->Handle >= 0) SystemCalls().close(Fd(*file));
  file->Handle = -1;
}

OutputName CheckOutputName(const InputFile& source, const std::string& name) {
  if (!IsPlainEntryName(name) || source.In == nullptr) return OutputName::OtherFile;
  const int dir = static_cast<int>(source.In->Handle());
  const std::string native = NativeName(name);
  struct stat target;
  if (SystemCalls().fstatat(dir, native.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? OutputName::Free : OutputName::OtherFile;
  struct stat own;
  if (SystemCalls().fstat(Fd(source), &own) != 0) return OutputName::OtherFile;
  return NameHoldsSource(dir, native.c_str(), source, own) ? OutputName::SameFile : OutputName::OtherFile;
}

Status WriteFileRange(const InputFile& source,
                      std::int64_t start,
                      std::int64_t end,
                      const std::string& name,
                      OutputName expected,
                      std::uint64_t* fingerprint) {
  if (!IsPlainEntryName(name) || start < 0 || end < start || source.In == nullptr)
    return Failure(ErrorKind::Other, "", EINVAL);
  const OutputName state = CheckOutputName(source, name);
  if (state == OutputName::OtherFile) return Failure(ErrorKind::Exists, "fstatat", EEXIST);
  if (state != expected) return Failure(ErrorKind::Changed, "fstatat");
  struct stat own;
  if (SystemCalls().fstat(Fd(source), &own) != 0) return LastSystemFailure("fstat");
  IgnoreFileSizeSignal();
  const bool replacing = state == OutputName::SameFile;
  const std::string native = NativeName(name);
  Status failure = Failure(ErrorKind::Other, "openat");
  // An unnamed file first; a named one where the file system refuses it.
  for (const bool unnamed : {true, false}) {
    Output out;
    out.Dir = static_cast<int>(source.In->Handle());
    if (!(unnamed ? CreateUnnamedOutput(&out) : CreateNamedOutput(&out))) {
      failure = LastSystemFailure("openat");
      if (unnamed) continue;
      return failure;
    }
    Fingerprinter print;
    Published published = Published::No;
    const char* stage = "write";
    if (FillOutput(out, Fd(source), own, start, end, replacing, fingerprint != nullptr ? &print : nullptr)) {
      stage = replacing ? "renameat2" : "linkat";
      published = replacing ? PublishOverSource(&out, native.c_str(), source, own) : PublishNew(&out, native.c_str());
    }
    if (published != Published::Yes) failure = LastSystemFailure(stage);
    DiscardOutput(&out);
    if (published == Published::Yes) {
      if (fingerprint != nullptr) *fingerprint = print.Finish();
      return Success();
    }
    if (published != Published::TryNamed) return failure;
  }
  return failure;
}

bool IsLeftoverOfEndedRun(const std::string& native_name) {
  // .mp3tidy-<machine>-<process>-<start>-<random>.tmp
  const std::string& own = OwnLeftoverPrefix();
  const std::string machine_part = own.substr(0, 17);  // ".mp3tidy-" and the machine's 8 hex digits
  if (native_name.compare(0, machine_part.size(), machine_part) != 0 || native_name.size() < machine_part.size() + 1 ||
      native_name[machine_part.size()] != '-')
    return false;  // another machine's, or another program's: left alone
  std::vector<std::string> fields;
  std::size_t at = machine_part.size() + 1;
  for (int i = 0; i < 2; ++i) {
    const std::size_t dash = native_name.find('-', at);
    if (dash == std::string::npos) return false;
    fields.push_back(native_name.substr(at, dash - at));
    at = dash + 1;
  }
  const std::string& pid = fields[0];
  const std::string& start = fields[1];
  if (!IsDigits(pid) || !IsDigits(start)) return false;
  if (native_name.compare(0, own.size(), own) == 0) return false;  // this very process's
  if (access("/proc/self/stat", R_OK) != 0) return false;          // no way to tell
  const std::string running_since = StartTimeOf(pid);
  if (running_since.empty()) {
    // No process with that number, unless one is hidden from us.
    errno = 0;
    const bool exists = kill(static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10)), 0) == 0 || errno == EPERM;
    return !exists;
  }
  // Its number now belongs to a process started at another time.
  return running_since != start;
}

Status RemoveLeftover(const Folder& folder, const std::string& native_name) {
  const int dir = static_cast<int>(folder.Handle());
  struct stat st;
  if (fstatat(dir, native_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastSystemFailure("fstatat");
  if (!S_ISREG(st.st_mode) || !IsLeftoverOfEndedRun(native_name)) return Failure(ErrorKind::Changed, "fstatat");
  if (SystemCalls().unlinkat(dir, native_name.c_str(), 0) != 0) return LastSystemFailure("unlinkat");
  return Success();
}

}  // namespace platform
