// SPDX-License-Identifier: MIT
#include "cli/journal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <unordered_map>

namespace mp3tidy {
namespace {

// The journal's first line; Open accepts a file only if it starts with exactly this text and a
// line break. This line has no number and no checksum.
constexpr const char* kJournalHeader = "mp3tidy-journal 2";
// Records gathered before the journal's thread syncs them unasked.
constexpr std::int64_t kSyncBytes = 32 * 1024;
// Journal files are named so that byte order is the order they were made in.
constexpr const char* kJournalPrefix = "journal-";
// Damaged records listed one by one; beyond, only counted.
constexpr std::size_t kListedDamage = 100;
// Pieces a journal is read in.
constexpr std::int64_t kReadPiece = 64 * 1024;

// Bits of JournalReader's marks, by record number.
constexpr std::uint8_t kFailedMark = 1, kUndoneMark = 2;

// Builds the byte-wise table for CRC-32C with the reflected polynomial 0x82F63B78: each entry is
// its byte after eight shift-and-xor steps.
std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0x82F63B78u : 0);
    table[byte] = crc;
  }
  return table;
}

// The time now in UTC, and with micros its microseconds.
std::tm UtcNow(long long* micros) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The microseconds come from the same clock reading as the seconds, so the two always agree.
  if (micros != nullptr)
    *micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm utc{};
#ifdef _WIN32
  // gmtime_s takes its arguments in the opposite order to POSIX gmtime_r.
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  return utc;
}

// Four tab-separated fields, in the order ReadStamp expects: the escaped identity, the size and
// the modified time in decimal, and the fingerprint as 16 lowercase hex digits (0x2a gives
// 000000000000002a).
std::string StampFields(const platform::FileStamp& stamp) {
  char fingerprint[24];
  std::snprintf(fingerprint, sizeof fingerprint, "%016llx", static_cast<unsigned long long>(stamp.Fingerprint));
  return EscapeField(stamp.Identity) + "\t" + std::to_string(stamp.Size) + "\t" + std::to_string(stamp.Modified) +
         "\t" + fingerprint;
}

// A line with n tabs gives n+1 fields; neighbouring tabs give an empty field, and an empty line
// gives one empty field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// A decimal number with an optional minus sign; false for anything else,
// and for a number too large for 64 bits (a damaged journal must not
// overflow the reader).
bool ToNumber(std::string_view text, std::int64_t* number) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // Nineteen digits is the most a 64-bit value can have. The magnitude is checked before each
  // step: for 9223372036854775808, value 922337203685477580 is already above (INT64_MAX - 8) / 10
  // = 922337203685477579, so the text is refused before it can overflow.
  if (text.empty() || text.size() > 19) return false;
  constexpr std::int64_t kLargest = INT64_MAX;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (value > (kLargest - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *number = negative ? -value : value;
  return true;
}

// Only lowercase digits are accepted, as the writer's %08x and %016llx produce. At most 16 digits
// means the value cannot overflow.
bool ToHex(std::string_view text, std::uint64_t* number) {
  if (text.empty() || text.size() > 16) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  *number = value;
  return true;
}

// The stamp must be exactly the last four fields, starting at `at`. Found is set before parsing,
// so on false the stamp is partly filled and callers throw it away.
bool ReadStamp(const std::vector<std::string_view>& fields, std::size_t at, platform::FileStamp* stamp) {
  if (fields.size() != at + 4) return false;
  stamp->Found = true;
  stamp->Identity = UnescapeField(std::string(fields[at]));
  return ToNumber(fields[at + 1], &stamp->Size) && ToNumber(fields[at + 2], &stamp->Modified) &&
         ToHex(fields[at + 3], &stamp->Fingerprint);
}

// Whether a record's fields (the kind first) are what its kind has: a
// record that passes its checksum but not this was not written by us.
bool WellFormed(const std::vector<std::string_view>& fields) {
  // Layouts after the kind: T a time; F folder number, path, identity, 0 or 1; R and C folder, old
  // name, new name, stamp; W folder, name; D change number, stamp; X and U a change number; E and
  // Z two numbers. numbers(from, to) checks fields [from, to) as decimal.
  std::int64_t number = 0;
  platform::FileStamp stamp;
  const auto numbers = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (!ToNumber(fields[i], &number)) return false;
    return true;
  };
  // Safe to index: ParseRecord has already made sure the kind is exactly one character.
  switch (fields[0][0]) {
    case 'T':
      return fields.size() == 2;
    case 'F':
      return fields.size() == 5 && numbers(1, 2) && (fields[4] == "0" || fields[4] == "1");
    case 'R':
    case 'C':
      return fields.size() == 8 && numbers(1, 2) && ReadStamp(fields, 4, &stamp);
    case 'W':
      return fields.size() == 3 && numbers(1, 2);
    case 'D':
      return fields.size() == 6 && numbers(1, 2) && ReadStamp(fields, 2, &stamp);
    case 'X':
    case 'U':
      return fields.size() == 2 && numbers(1, 2);
    case 'E':
    case 'Z':
      return fields.size() == 3 && numbers(1, 3);
    default:
      return false;
  }
}

// A whole record: its number and fields (the kind first), with its
// checksum checked; false for a damaged one.
struct Record {
  // The fields are views into the parsed line, so they are valid only while that line's buffer
  // lives. Each caller uses them inside the visit that passed the line.
  std::int64_t Number = 0;
  std::vector<std::string_view> Fields;
};
// Layout: number, tab, kind, any tab-separated fields, tab, then eight hex digits of CRC-32C over
// everything before that last tab. For example, record 5 marking change 3 as failed is "5\tX\t3\t"
// and its checksum, giving Number 5 and Fields ["X", "3"].
bool ParseRecord(std::string_view line, Record* record) {
  const std::size_t last_tab = line.rfind('\t');
  if (last_tab == std::string_view::npos) return false;
  std::uint64_t crc = 0;
  if (line.size() - last_tab - 1 != 8 || !ToHex(line.substr(last_tab + 1), &crc) ||
      Crc32c(line.substr(0, last_tab)) != crc)
    return false;
  std::vector<std::string_view> fields = SplitTabs(line.substr(0, last_tab));
  // Record numbers start at 1; the number field is removed so that Fields starts with the kind.
  if (fields.size() < 2 || fields[1].size() != 1 || !ToNumber(fields[0], &record->Number) || record->Number < 1)
    return false;
  fields.erase(fields.begin());
  record->Fields = std::move(fields);
  return WellFormed(record->Fields);
}

// Reads a file a line at a time, forwards or backwards, in pieces.
class LineReader {
 public:
  // Keeps a reference only, so the file must outlive the reader.
  explicit LineReader(const platform::InputFile& file) : file_(file) {}
  // Forwards from offset: each line without its line break, and the
  // offset after it; a last line without one is reported by cut.
  bool Forwards(std::int64_t offset,
                const std::function<void(std::string_view line, std::int64_t end)>& visit,
                bool* cut) {
    // carry holds the start of a line that began in an earlier piece and has no line break yet.
    std::string carry;
    std::vector<unsigned char> piece(static_cast<std::size_t>(kReadPiece));
    std::int64_t at = offset;
    while (at < file_.Size) {
      const std::int64_t got =
          platform::ReadInputFile(file_, at, piece.data(), std::min<std::int64_t>(kReadPiece, file_.Size - at));
      // A failed or empty read stops with false; lines already visited stay visited.
      if (got <= 0) return false;
      std::string_view chunk(reinterpret_cast<const char*>(piece.data()), static_cast<std::size_t>(got));
      std::int64_t chunk_start = at;
      at += got;
      while (!chunk.empty()) {
        const std::size_t end = chunk.find('\n');
        if (end == std::string_view::npos) {
          carry.append(chunk);
          break;
        }
        // line_end is the absolute offset just past the line break. Check keeps it as the length
        // up to the last whole line.
        const std::int64_t line_end = chunk_start + static_cast<std::int64_t>(end) + 1;
        if (carry.empty()) {
          visit(chunk.substr(0, end), line_end);
        } else {
          carry.append(chunk.substr(0, end));
          visit(carry, line_end);
          carry.clear();
        }
        chunk.remove_prefix(end + 1);
        chunk_start = line_end;
      }
    }
    *cut = !carry.empty();
    return true;
  }
  // Backwards over the whole lines of [start, end) (end follows a line
  // break); stops when visit returns false.
  bool Backwards(std::int64_t start, std::int64_t end, const std::function<bool(std::string_view line)>& visit) {
    if (end <= start) return true;
    std::string tail;  // the end of a line that began in a piece not read yet
    std::vector<unsigned char> piece(static_cast<std::size_t>(kReadPiece));
    // Starting before the final line break keeps it from being taken as an empty line after the
    // last one. Example: for "a\nb\n" over [0, 4), the piece read is "a\nb"; the break at index 1
    // yields "b", and the loop's end yields "a".
    std::int64_t at = end - 1;  // the last line break closes the last line
    while (at > start) {
      const std::int64_t size = std::min<std::int64_t>(kReadPiece, at - start);
      at -= size;
      // A short read stops with false, unlike the stop asked for by visit, which still returns
      // true.
      if (platform::ReadInputFile(file_, at, piece.data(), size) != size) return false;
      const std::string_view chunk(reinterpret_cast<const char*>(piece.data()), static_cast<std::size_t>(size));
      std::size_t line_end = chunk.size();
      for (std::size_t i = chunk.size(); i-- > 0;) {
        if (chunk[i] != '\n') continue;
        const std::string_view part = chunk.substr(i + 1, line_end - i - 1);
        bool more = true;
        if (tail.empty()) {
          more = visit(part);
        } else {
          tail.insert(0, part);
          more = visit(tail);
          tail.clear();
        }
        if (!more) return true;
        line_end = i;
      }
      // The piece's part before its first line break belongs to a line that starts in an earlier
      // piece, so it is put in front of tail.
      tail.insert(0, chunk.substr(0, line_end));
    }
    // Its visit result is ignored, since nothing is left to read. A range that holds only one line
    // break visits one empty line here.
    visit(tail);  // the first line
    return true;
  }

 private:
  const platform::InputFile& file_;
};

// Keeps damage listings short: at most 160 bytes of the line, marked with "..." when cut.
std::string ShortText(std::string_view line) {
  std::string text(line.substr(0, 160));
  if (line.size() > 160) text += "...";
  return text;
}

}  // namespace

std::uint32_t Crc32c(std::string_view bytes) {
  // Built once, on the first call; a function-local static is set up safely even when several
  // threads call at once.
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) crc = (crc >> 8) ^ table[(crc ^ static_cast<unsigned char>(c)) & 0xFF];
  return crc ^ 0xFFFFFFFFu;
}

// Control bytes, DEL and '%' become %XX with uppercase hex, so a field never holds a raw tab or
// line break, which would break SplitTabs and the reading of lines. For example, "a\tb%" becomes
// "a%09b%25". Bytes from 0x80 up pass unchanged.
std::string EscapeField(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Reverses EscapeField and also accepts lowercase hex; a '%' that is not followed by two hex
// digits is kept as it is.
std::string UnescapeField(const std::string& text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Writing.

JournalWriter::~JournalWriter() {
  // With no syncer thread there is nothing to stop. Otherwise stopping_ wakes SyncLoop, which
  // syncs whatever is still unsynced before it returns, so join waits for that last sync.
  if (!syncer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  syncer_.join();
}

// The file is locked before anything is written. A lock failure closes it again. The result is
// failure_ after the header and the T record, so a failed first write shows at once.
platform::Status JournalWriter::Start(const platform::Status& created, const std::string& path) {
  path_ = path;
  if (!created.Ok()) {
    failure_ = created;
    return created;
  }
  if (const platform::Status locked = file_.Lock(); !locked.Ok()) {
    failure_ = locked;
    file_.Close();
    return locked;
  }
  // Written directly rather than through Record, so the header has no number or checksum.
  Write(std::string(kJournalHeader) + "\n");
  const std::tm utc = UtcNow(nullptr);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
  Record('T', time);
  return failure_;
}

platform::Status JournalWriter::Create(const platform::Folder& folder,
                                       const std::string& native_name,
                                       const std::string& path) {
  return Start(file_.Create(folder, native_name), path);
}

platform::Status JournalWriter::Create(const std::string& path) { return Start(file_.Create(path), path); }

// next_record continues the numbering, and length, which Check gives as the end of the last whole
// line, drops a cut-off tail. Opening, locking and truncating run in that order; the first failure
// closes the file.
platform::Status JournalWriter::Continue(const std::string& path, std::int64_t next_record, std::int64_t length) {
  path_ = path;
  next_ = next_record;
  platform::Status status = file_.Continue(path);
  if (status.Ok()) status = file_.Lock();
  // A record cut off by a crash would swallow the first mark.
  if (status.Ok()) status = file_.Truncate(length);
  if (!status.Ok()) {
    failure_ = status;
    file_.Close();
  }
  return status;
}

// Returns 0, without using up a number, when the file is not open. The checksum covers only this
// record's number, kind and fields, just as ParseRecord checks it: record 12 with Record('X', "7")
// appends "12\tX\t7\t", eight hex digits and a line break. While held_ is set, records wait in
// pending_.
std::int64_t JournalWriter::Record(char kind, const std::string& fields) {
  if (!file_.IsOpen()) return 0;
  const std::int64_t number = next_++;
  const std::size_t start = pending_.size();
  pending_ += std::to_string(number);
  pending_ += '\t';
  pending_ += kind;
  if (!fields.empty()) {
    pending_ += '\t';
    pending_ += fields;
  }
  char crc[16];
  std::snprintf(crc, sizeof crc, "\t%08x\n", Crc32c(std::string_view(pending_).substr(start)));
  pending_ += crc;
  if (!held_) Release();
  return number;
}

// Clears held_ and hands everything pending to the file in one write.
void JournalWriter::Release() {
  held_ = false;
  if (pending_.empty() || !file_.IsOpen()) return;
  Write(pending_);
  pending_.clear();
}

// The file write runs outside the lock. Under it, only the first failure is kept and written_
// grows by the bytes handed over. The syncer is woken to weigh kSyncBytes and any waiters.
void JournalWriter::Write(const std::string& bytes) {
  const platform::Status written = file_.Write(bytes);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!written.Ok() && failure_.Ok()) failure_ = written;
    written_ += static_cast<std::int64_t>(bytes.size());
  }
  if (syncer_.joinable()) changed_.notify_all();
}

// Starts at most one thread, and only while the file is open.
void JournalWriter::SyncInBackground() {
  if (syncer_.joinable() || !file_.IsOpen()) return;
  syncer_ = std::thread([this] { SyncLoop(); });
}

// Each sync takes whatever was written by the time it starts: while the
// disk is busy with one, the records of the next changes gather for the
// next, so a slow disk means fewer syncs, not more waiting per change. A
// sync starts when someone waits for one, or once kSyncBytes of records
// are waiting: a sync per folder's records commits the file system's
// journal so often that the renames themselves slow down (measured on
// ext4: apply 1.26 times a plain rename loop with a sync per folder, 1.14
// with 32 KiB, 1.29 with 128 KiB, where the renamer waits more often).
void JournalWriter::SyncLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return stopping_ || (written_ > synced_ && (waiting_ > 0 || written_ - synced_ >= kSyncBytes));
    });
    if (written_ <= synced_) return;  // stopping, nothing left to sync
    // Taken before unlocking, so bytes written while Sync runs are left for the next round rather
    // than counted as synced.
    const std::int64_t target = written_;
    lock.unlock();
    const platform::Status synced = file_.Sync();
    lock.lock();
    if (!synced.Ok() && failure_.Ok()) failure_ = synced;
    synced_ = target;
    changed_.notify_all();
  }
}

// mark is compared with synced_, the count of bytes known to be on disk. With a syncer, the waiter
// count makes SyncLoop start a sync below kSyncBytes, and the wait also ends on any failure.
// Without one, the sync runs here under the lock. The result is false if the journal is closed or
// anything has failed so far.
bool JournalWriter::WaitOnDisk(std::int64_t mark) {
  if (!file_.IsOpen()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  if (syncer_.joinable()) {
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return synced_ >= mark || !failure_.Ok(); });
    --waiting_;
  } else if (synced_ < mark) {
    const std::int64_t target = written_;
    const platform::Status synced = file_.Sync();
    if (!synced.Ok() && failure_.Ok()) failure_ = synced;
    synced_ = target;
  }
  return failure_.Ok();
}

// Locked because the syncer thread may set failure_ at any time.
bool JournalWriter::Ok() {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_.IsOpen() && failure_.Ok();
}

platform::Status JournalWriter::Failure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

// Folders are known by identity, not path, and searched from the newest. A folder's number is its
// position plus one, so numbers start at 1. Only the first sight of an identity writes an F
// record.
std::int64_t JournalWriter::FolderNumber(const platform::Folder& folder) {
  for (std::size_t i = folders_.size(); i > 0; --i)
    if (folders_[i - 1] == folder.Identity()) return static_cast<std::int64_t>(i);
  folders_.push_back(folder.Identity());
  const auto number = static_cast<std::int64_t>(folders_.size());
  Record('F',
         std::to_string(number) + "\t" + EscapeField(folder.Path()) + "\t" + EscapeField(folder.Identity()) + "\t" +
             (folder.StableFileNumbers() ? "1" : "0"));
  return number;
}

// The returned record number is the change number that later X, U and D records name. The reader
// takes this stamp as the rename's result.
std::int64_t JournalWriter::WillRename(std::int64_t folder,
                                       const Text& old_name,
                                       const Text& new_name,
                                       const platform::FileStamp& stamp) {
  return Record(
      'R',
      std::to_string(folder) + "\t" + EscapeField(old_name) + "\t" + EscapeField(new_name) + "\t" + StampFields(stamp));
}

// The stamp here is the source's. The copy's own stamp follows later in a D record from Copied.
std::int64_t JournalWriter::WillCopy(std::int64_t folder,
                                     const Text& old_name,
                                     const Text& new_name,
                                     const platform::FileStamp& source) {
  return Record('C',
                std::to_string(folder) + "\t" + EscapeField(old_name) + "\t" + EscapeField(new_name) + "\t" +
                    StampFields(source));
}

std::int64_t JournalWriter::WillRewrite(std::int64_t folder, const Text& old_name) {
  return Record('W', std::to_string(folder) + "\t" + EscapeField(old_name));
}

// Pairs with the C record numbered change; ForEachChangeBackwards attaches this stamp to that copy
// as its result.
void JournalWriter::Copied(std::int64_t change, const platform::FileStamp& stamp) {
  Record('D', std::to_string(change) + "\t" + StampFields(stamp));
}

void JournalWriter::ChangeFailed(std::int64_t change) { Record('X', std::to_string(change)); }

void JournalWriter::Undone(std::int64_t change) { Record('U', std::to_string(change)); }

// SummarizeJournal reads these two counts back as Changes and Folders.
void JournalWriter::RunEnded(std::int64_t changes, std::int64_t folders) {
  Record('E', std::to_string(changes) + "\t" + std::to_string(folders));
}

void JournalWriter::UndoEnded(std::int64_t undone, std::int64_t kept) {
  Record('Z', std::to_string(undone) + "\t" + std::to_string(kept));
}

// ---------------------------------------------------------------------------
// Reading.

platform::Status JournalReader::Open(const std::string& path) {
  const platform::Status opened = platform::OpenOwnFile(path, &file_);
  if (!opened.Ok()) return opened;
  // The header and its line break, 18 bytes; the first form's header has the same length, so one
  // read tells the two forms apart.
  const std::size_t header = std::string_view(kJournalHeader).size() + 1;
  std::string start(header, '\0');
  if (platform::ReadInputFile(
          file_, 0, reinterpret_cast<unsigned char*>(start.data()), static_cast<std::int64_t>(header)) !=
          static_cast<std::int64_t>(header) ||
      start != std::string(kJournalHeader) + "\n") {
    platform::CloseInputFile(&file_);
    // The first form of the journal had no numbered, checked records and no
    // fingerprints: nothing in it proves what a copy was, so it is not used.
    const bool earlier_form = start.rfind("mp3tidy-journal 1\n", 0) == 0;
    return platform::Failure(earlier_form ? platform::ErrorKind::NotSupported : platform::ErrorKind::Damaged, "read");
  }
  header_length_ = static_cast<std::int64_t>(header);
  return platform::Success();
}

// folders_ is indexed by folder number and its slot 0 is unused. Numbers out of range give one
// shared, default JournalFolder.
const JournalFolder& JournalReader::FolderOf(std::int64_t folder) const {
  static const JournalFolder unknown;
  if (folder < 1 || folder >= static_cast<std::int64_t>(folders_.size())) return unknown;
  return folders_[static_cast<std::size_t>(folder)];
}

// One forward pass. It checks that numbers rise by one, records damaged and missing ranges, fills
// marks_ by record number and folders_ by folder number, and finds the whole length. It returns
// false only when reading failed.
bool JournalReader::Check() {
  std::int64_t expected = 1;
  const auto note_damage = [&](std::int64_t first, std::int64_t last, bool missing, std::string_view text) {
    damaged_records_ += last - first + 1;
    if (damage_.size() < kListedDamage) damage_.push_back({first, last, missing, ShortText(text)});
  };
  const auto mark = [&](std::int64_t change, std::uint8_t bit) {
    if (change >= 1 && change < static_cast<std::int64_t>(marks_.size()))
      marks_[static_cast<std::size_t>(change)] |= bit;
  };
  LineReader reader(file_);
  Record record;
  const bool read = reader.Forwards(
      header_length_,
      [&](std::string_view line, std::int64_t end) {
        // Moved on for every line that ends in a line break, damaged or not, so Continue truncates
        // only a cut-off tail.
        whole_length_ = end;
        if (!ParseRecord(line, &record)) {
          // A damaged record stands in for the number that was due.
          note_damage(expected, expected, false, line);
          ++expected;
          marks_.resize(static_cast<std::size_t>(expected), 0);
          return;
        }
        if (record.Number < expected) {
          note_damage(expected, expected, false, line);  // a number given twice: not ours
          return;
        }
        // Skipped numbers count as missing. With 5 due and record 8 read, 5 to 7 are listed as one
        // range, three records are counted, and 9 is due next.
        if (record.Number > expected) note_damage(expected, record.Number - 1, true, {});
        expected = record.Number + 1;
        last_record_ = record.Number;
        marks_.resize(static_cast<std::size_t>(expected), 0);
        const std::vector<std::string_view>& fields = record.Fields;
        std::int64_t number = 0;
        switch (fields[0][0]) {
          case 'T':
            if (fields.size() == 2) start_time_ = std::string(fields[1]);
            break;
          case 'F':
            // The upper bound keeps a checksummed but odd folder number from making folders_ huge;
            // numbers below 1 or from 2^30 up are ignored.
            if (fields.size() == 5 && ToNumber(fields[1], &number) && number >= 1 && number < (1 << 30)) {
              if (static_cast<std::size_t>(number) >= folders_.size())
                folders_.resize(static_cast<std::size_t>(number) + 1);
              JournalFolder& folder = folders_[static_cast<std::size_t>(number)];
              folder.Path = UnescapeField(std::string(fields[2]));
              folder.Identity = UnescapeField(std::string(fields[3]));
              folder.StableNumbers = fields[4] == "1";
              folder.Known = true;
            }
            break;
          case 'R':
          case 'C':
          case 'W':
            // Every announced change is counted, whether or not it was later marked failed or
            // undone.
            ++changes_;
            break;
          case 'X':
            // mark ignores numbers outside marks_, which only covers records already read, so a
            // mark naming a later record is lost.
            if (fields.size() == 2 && ToNumber(fields[1], &number)) mark(number, kFailedMark);
            break;
          case 'U':
            if (fields.size() == 2 && ToNumber(fields[1], &number)) mark(number, kUndoneMark);
            break;
          case 'E':
            run_ended_ = true;
            break;
          case 'Z':
            undo_ended_ = true;
            break;
          default:
            break;
        }
      },
      &cut_off_);
  // With no records after the header, the whole length is just the header.
  if (whole_length_ == 0) whole_length_ = header_length_;
  return read;
}

// Needs Check first for marks_ and whole_length_. Changes are visited newest first, and visit
// returning false stops the walk. Lines that fail their checksum are skipped silently here, since
// Check has already counted them.
bool JournalReader::ForEachChangeBackwards(const std::function<bool(const JournalEntry&)>& visit) {
  // Results of copies, met before (further back than) their announcement.
  std::unordered_map<std::int64_t, platform::FileStamp> written;
  LineReader reader(file_);
  Record record;
  JournalEntry entry;
  return reader.Backwards(header_length_, whole_length_, [&](std::string_view line) {
    if (!ParseRecord(line, &record)) return true;
    const std::vector<std::string_view>& fields = record.Fields;
    const char kind = fields[0][0];
    std::int64_t number = 0;
    if (kind == 'D') {
      platform::FileStamp stamp;
      if (fields.size() == 6 && ToNumber(fields[1], &number) && ReadStamp(fields, 2, &stamp)) written[number] = stamp;
      return true;
    }
    // Only announced changes are visited; T, F, X, U, E and Z records only pass by.
    if (kind != 'R' && kind != 'C' && kind != 'W') return true;
    entry = JournalEntry();
    entry.Number = record.Number;
    entry.Kind = kind == 'R' ? JournalKind::Rename : kind == 'C' ? JournalKind::Copy : JournalKind::Rewrite;
    const std::size_t wanted = kind == 'W' ? 3 : 8;
    if (fields.size() != wanted || !ToNumber(fields[1], &entry.Folder)) return true;
    entry.OldName = UnescapeField(std::string(fields[2]));
    entry.NewName = kind == 'W' ? entry.OldName : UnescapeField(std::string(fields[3]));
    if (kind == 'R') {
      if (!ReadStamp(fields, 4, &entry.Result)) return true;
      // Announced and not reported failed: it may have been made.
      entry.Completed = true;
    } else if (kind == 'C' && !ReadStamp(fields, 4, &entry.Source)) {
      return true;
    } else if (const auto done = written.find(record.Number); done != written.end()) {
      entry.Result = done->second;
      entry.Completed = true;
      written.erase(done);
    }
    const std::uint8_t marks =
        record.Number < static_cast<std::int64_t>(marks_.size()) ? marks_[static_cast<std::size_t>(record.Number)] : 0;
    entry.Failed = (marks & kFailedMark) != 0;
    entry.Undone = (marks & kUndoneMark) != 0;
    // A failure mark overrides completion, including a rename's.
    if (entry.Failed) entry.Completed = false;
    return visit(entry);
  });
}

// Reads at most the last kReadPiece bytes. The run counts as ended only if its E record is met
// going backwards with nothing but U and Z records after it. Otherwise Changes and Folders are -1.
// A first-form journal is only flagged.
JournalSummary SummarizeJournal(const platform::InputFile& file, const std::string& native_name) {
  JournalSummary summary;
  summary.StartTime = JournalNameTime(native_name);
  char first[18] = {};
  if (platform::ReadInputFile(file, 0, reinterpret_cast<unsigned char*>(first), sizeof first) == sizeof first &&
      std::string_view(first, sizeof first) == "mp3tidy-journal 1\n") {
    summary.EarlierForm = true;
    return summary;
  }
  LineReader reader(file);
  Record record;
  // A line that crosses this start is read without its beginning, so its checksum fails and it is
  // skipped.
  const std::int64_t start = std::max<std::int64_t>(0, file.Size - kReadPiece);
  // The end of the last whole line.
  std::int64_t end = file.Size;
  {
    unsigned char last = 0;
    while (end > start && platform::ReadInputFile(file, end - 1, &last, 1) == 1 && last != '\n') --end;
  }
  bool seen_end = false;
  reader.Backwards(start, end, [&](std::string_view line) {
    if (!ParseRecord(line, &record)) return true;
    const char kind = record.Fields[0][0];
    if (kind == 'Z') {
      // Read backwards: the first end of an undo met is the last one.
      if (!summary.Undone && record.Fields.size() == 3 && !ToNumber(record.Fields[2], &summary.Kept)) summary.Kept = 0;
      summary.Undone = true;
    }
    // Meeting an E record stops the walk, whether or not its counts parse.
    if (kind == 'E' && !seen_end && record.Fields.size() == 3) {
      seen_end = ToNumber(record.Fields[1], &summary.Changes) && ToNumber(record.Fields[2], &summary.Folders);
      return false;
    }
    // Marks of undo follow the end of the run; anything else means it did
    // not end.
    return kind == 'U' || kind == 'Z';
  });
  if (!seen_end) summary.Changes = summary.Folders = -1;
  return summary;
}

// UTC time down to microseconds, each part zero-padded to a fixed width, 34 characters in all, so
// byte order of names is time order.
std::string NewJournalName() {
  long long micros = 0;
  const std::tm utc = UtcNow(&micros);
  char name[64];
  std::snprintf(name,
                sizeof name,
                "%s%04d%02d%02d-%02d%02d%02d-%06lld.txt",
                kJournalPrefix,
                utc.tm_year + 1900,
                utc.tm_mon + 1,
                utc.tm_mday,
                utc.tm_hour,
                utc.tm_min,
                utc.tm_sec,
                micros);
  return name;
}

// Checks the layout only: 34 characters, the prefix, digits at 8 to 15, 17 to 22 and 24 to 29,
// dashes at 16 and 23, and .txt at 30. Digit ranges such as month 13 are not checked.
bool IsJournalName(const std::string& native_name) {
  // journal-YYYYMMDD-HHMMSS-uuuuuu.txt
  if (native_name.size() != 34 || native_name.rfind(kJournalPrefix, 0) != 0 || native_name.compare(30, 4, ".txt") != 0)
    return false;
  for (const std::size_t at : {16u, 23u})
    if (native_name[at] != '-') return false;
  for (std::size_t i = 8; i < 30; ++i)
    if (i != 16 && i != 23 && (native_name[i] < '0' || native_name[i] > '9')) return false;
  return true;
}

// Reformats the name's date and time as YYYY-MM-DD HH:MM:SS UTC, dropping the microseconds; other
// names give an empty text.
std::string JournalNameTime(const std::string& native_name) {
  if (!IsJournalName(native_name)) return {};
  const std::string& n = native_name;
  return n.substr(8, 4) + "-" + n.substr(12, 2) + "-" + n.substr(14, 2) + " " + n.substr(17, 2) + ":" +
         n.substr(19, 2) + ":" + n.substr(21, 2) + " UTC";
}

}  // namespace mp3tidy
