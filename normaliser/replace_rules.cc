// SPDX-License-Identifier: MIT
#include "normaliser/replace_rules.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "text/swar.h"

namespace mp3tidy {

namespace {

constexpr std::size_t kWords = kMaxRuleRows / 64;

using swar::kOnes;
using swar::Load8;
using swar::ZeroBytes;

bool MatchesAt(const char* t, const char* f, std::size_t k) {
  std::size_t j = 0;
  while (j < k && t[j] == f[j]) ++j;
  return j == k;
}

// The first row at or after `from` that belongs to the set; kMaxRuleRows if none.
std::size_t NextRow(const RuleRowSet& s, std::size_t from) {
  if (from >= kMaxRuleRows) return kMaxRuleRows;
  std::size_t w = from / 64;
  std::uint64_t bits = s.Words[w] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++w == kWords) return kMaxRuleRows;
    bits = s.Words[w];
  }
  return w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

// ReplaceAllInPlace that also tells where the text changed (the caller may
// say from where to search when it knows nothing occurs before, and that the
// search text starts right there when it knows that too): [first, last_end)
// in the new text spans every replacement (a deletion leaves an empty span at
// the join).
template <typename Buffer>
bool ReplaceAllInBuffer(Buffer& text,
                        std::string_view search,
                        std::string_view replacement,
                        Buffer& spare,
                        std::size_t& first,
                        std::size_t& last_end,
                        std::size_t from = 0,
                        bool occurs_at_from = false) {
  std::size_t q = occurs_at_from ? from : FindText(text, search, from);
  if (q == std::string_view::npos) return false;
  first = q;
  const std::size_t f = search.size();
  const std::size_t r = replacement.size();
  char* data = text.data();
  if (r == f) {
    // Same length: overwrite each occurrence where it stands; the search goes
    // on behind it, over bytes not yet touched.
    while (q != std::string_view::npos) {
      std::memcpy(data + q, replacement.data(), r);
      last_end = q + r;
      q = FindText(text, search, q + f);
    }
  } else if (r < f) {
    // Shorter: compact towards the front. The write position never passes
    // the read position, so the bytes still to be searched are the original ones.
    std::size_t write = q;
    std::size_t read = q;
    while (q != std::string_view::npos) {
      if (q > read) std::memmove(data + write, data + read, q - read);
      write += q - read;
      if (r != 0) std::memcpy(data + write, replacement.data(), r);
      write += r;
      last_end = write;
      read = q + f;
      q = FindText(text, search, read);
    }
    std::memmove(data + write, data + read, text.size() - read);
    text.resize(write + text.size() - read);
  } else {
    const std::string_view old_text = text;
    spare.assign(old_text.substr(0, q));
    std::size_t read = q;
    while (q != std::string_view::npos) {
      spare.append(old_text.substr(read, q - read));
      spare.append(replacement);
      last_end = spare.size();
      read = q + f;
      q = FindText(old_text, search, read);
    }
    spare.append(old_text.substr(read));
    using std::swap;
    swap(text, spare);
  }
  return true;
}

}  // namespace

std::size_t FindText(std::string_view text, std::string_view search, std::size_t from) {
  const std::size_t n = text.size();
  const std::size_t k = search.size();
  if (k == 0 || k > n || from > n - k) return std::string_view::npos;
  const char* t = text.data();
  const char* f = search.data();
  const std::size_t last = n - k;  // the last position where the text can start
  const std::uint64_t first = kOnes * static_cast<unsigned char>(f[0]);
  const std::uint64_t second = kOnes * static_cast<unsigned char>(k > 1 ? f[1] : f[0]);
  const std::size_t next = k > 1 ? 1 : 0;
  const std::size_t tested = next + 1;  // bytes the word test compares
  // Eight positions at a time; the last block may overlap the one before it
  // (those positions held no match, so testing them again changes nothing).
  // Each block reads bytes up to last + 8 - 1 + next, inside the text.
  std::size_t i = from;
  while (i <= last) {
    if (last - i < 7) {
      if (last < 7 || last - 7 < from) break;  // fewer than eight positions in all
      i = last - 7;
    }
    std::uint64_t fits = ZeroBytes((Load8(t + i) ^ first) | (Load8(t + i + next) ^ second));
    if constexpr (std::endian::native == std::endian::little) {
      // Byte j of the word is position i + j: visit only the ones that fit.
      for (; fits != 0; fits &= fits - 1) {
        const std::size_t j = i + static_cast<std::size_t>(std::countr_zero(fits)) / 8;
        if (MatchesAt(t + j + tested, f + tested, k - tested)) return j;
      }
    } else if (fits != 0) {
      // Big-endian processors only: no build here runs this branch (the
      // portable build is tested on x86-64 too, which is little-endian).
      for (std::size_t j = i; j < i + 8; ++j)
        if (MatchesAt(t + j, f, k)) return j;
    }
    if (i == last - 7) return std::string_view::npos;
    i += 8;
  }
  for (; i <= last; ++i)
    if (MatchesAt(t + i, f, k)) return i;
  return std::string_view::npos;
}

bool ReplaceAllInPlace(Text& text, std::string_view search, std::string_view replacement, Text& spare) {
  std::size_t first = 0;
  std::size_t last_end = 0;
  return ReplaceAllInBuffer(text, search, replacement, spare, first, last_end);
}

bool ReplaceAllInPlace(RoomyText& text, std::string_view search, std::string_view replacement, RoomyText& spare) {
  std::size_t first = 0;
  std::size_t last_end = 0;
  return ReplaceAllInBuffer(text, search, replacement, spare, first, last_end);
}

namespace {

// Adds the rows whose search text starts at position p; with `first_at`, also
// notes p for each of them (the first time a row is found, since the rows
// already found are left out).
void CheckPosition(const unsigned char* bytes,
                   std::size_t n,
                   std::size_t p,
                   std::span<const ReplaceRule> rules,
                   const RuleMatcher& m,
                   RuleRowSet& found,
                   std::size_t* first_at) {
  if (m.StartsRow[bytes[p]] == 0) return;
  // All levels, then one test: cheaper than stopping early, whose branch
  // follows the name's bytes.
  RuleRowSet candidates = m.Level[0][m.ClassOf[bytes[p]]];
  for (std::size_t w = 0; w < kWords; ++w) candidates.Words[w] &= ~found.Words[w];
  for (std::size_t k = 1; k < kFilterDepth; ++k) {
    const std::size_t cls = p + k < n ? m.ClassOf[bytes[p + k]] : 0;
    for (std::size_t w = 0; w < kWords; ++w) candidates.Words[w] &= m.Level[k][cls].Words[w];
  }
  std::uint64_t any = 0;
  for (std::size_t w = 0; w < kWords; ++w) any |= candidates.Words[w];
  if (any == 0) return;
  // The set is a copy: its bits are cleared as the rows are visited.
  for (std::size_t w = 0; w < kWords; ++w) {
    for (std::uint64_t bits = candidates.Words[w]; bits != 0; bits &= bits - 1) {
      const std::size_t row = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      const std::string_view search = rules[row].Search;
      if (search.size() > kFilterDepth) {
        if (p + search.size() > n) continue;
        std::size_t j = kFilterDepth;
        while (j < search.size() && bytes[p + j] == static_cast<unsigned char>(search[j])) ++j;
        if (j < search.size()) continue;
      }
      found.Words[w] |= bits & (~bits + 1);
      if (first_at != nullptr) first_at[row] = p;
    }
  }
}

// The shift-or scan behind FindOccurringRules. With kMapBytes it also runs
// the table's leading byte map over the text, in the same sweep: each byte is
// mapped before the scan looks at it, and candidates are checked only after
// the sweep, when the bytes they reach are mapped too. With kRoomy the text
// has room behind it (RoomyText): the blocks simply run on past its end,
// reading (and mapping) bytes that do not count, instead of finishing the
// last few starts byte by byte.
// With `head` (and kRoomy), the text begins with the head's bytes and the
// scan starts behind them, from the head's state and with its starts noted.
template <bool kMapBytes, bool kRoomy = false>
RuleRowSet ScanRules(char* data,
                     std::size_t n,
                     std::span<const ReplaceRule> rules,
                     const RuleMatcher& m,
                     std::size_t from,
                     std::size_t to,
                     std::size_t* first_at = nullptr,
                     const ScanHead* head = nullptr) {
  RuleRowSet found;
  if (to > n) to = n;
  if (from >= to) return found;
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  // After the byte at index i, lane k of `state` has a 0 for the groups
  // whose first k + 1 bytes fit a match starting at i - k; a 0 in the last
  // lane marks a candidate.
  constexpr std::size_t kReach = kShiftOrLanes - 1;
  constexpr std::size_t kLaneBits = kShiftOrLaneBits;
  constexpr std::size_t kLastLane = kLaneBits * kReach;
  constexpr std::uint64_t kNoCandidate = (std::uint64_t{1} << kLaneBits) - 1;
  constexpr std::size_t kMaxCandidates = 32;
  std::array<std::size_t, kMaxCandidates> candidates;
  std::size_t candidate_count = 0;
  std::size_t check_all_from = n;  // where candidates no longer fit the list
  // In the replay, whether a start is a candidate follows the name's bytes
  // and is hard to predict: there it is noted by writing it always and
  // counting it only when it is one.
  const auto note_if = [&](bool candidate, std::size_t start) {
    candidate = candidate & (start < to);  // the block steps can reach one start past `to`
    if (candidate_count < kMaxCandidates) {
      candidates[candidate_count] = start;
      candidate_count += candidate ? 1 : 0;
    } else if (candidate && check_all_from == n) {
      check_all_from = start;
    }
  };
  const auto note = [&](std::size_t start) {
    if (start >= to) return;  // the block steps can reach one start past `to`
    if (candidate_count < kMaxCandidates)
      candidates[candidate_count++] = start;
    else if (check_all_from == n)
      check_all_from = start;
  };
  const auto next_byte = [&](std::size_t i) {
    if constexpr (kMapBytes) bytes[i] = m.LeadingByteMap[bytes[i]];
    return bytes[i];
  };

  std::uint64_t state = ~std::uint64_t{0};
  if constexpr (kRoomy) {
    if (head != nullptr) {
      state = head->State;
      for (std::size_t k = 0; k < head->StartCount; ++k) candidates[candidate_count++] = head->Starts[k];
    }
  }
  // The blocks feed every byte before `last`: the start to - 1 is judged on
  // its eighth byte, to + kReach - 1. Without room they stop at the end.
  const std::size_t last = kRoomy || to + kReach < n ? to + kReach : n;
  std::size_t i = from;
  // Eight bytes a block, two a step: the chain through `state` is one shift
  // and one or per two bytes (one byte a step needs fewer instructions but
  // waits twice as long on the chain, and measured slower). Only the states
  // after each second byte are looked at, in their last two lanes: a start
  // whose eighth byte comes first in a step is tested on its first seven
  // bytes one step earlier (a looser test; the checks after the scan are
  // exact). `seen` gathers those two lanes over the block, so the block is
  // only looked at again when it holds a candidate.
  constexpr std::size_t kBlock = 8;
  constexpr std::size_t kLastTwoLanes = kLastLane - kLaneBits;
  constexpr std::uint64_t kNoCandidateInTwo = (std::uint64_t{1} << (2 * kLaneBits)) - 1;
  for (; kRoomy ? i < last : i + kBlock <= last; i += kBlock) {
    // Written out step by step: a loop here is not reliably unrolled, and
    // its counter would cost as much as the steps.
    const std::uint64_t entry = state;
    std::uint64_t seen = ~std::uint64_t{0};
    const auto two_steps = [&](std::size_t at) {
      const std::uint64_t a = m.ShiftOr[next_byte(at)];
      const std::uint64_t b = m.ShiftOr[next_byte(at + 1)];
      state = (state << (2 * kLaneBits)) | (a << kLaneBits) | b;
      seen &= state;
    };
    two_steps(i);
    two_steps(i + 2);
    two_steps(i + 4);
    two_steps(i + 6);
    if ((seen >> kLastTwoLanes & kNoCandidateInTwo) == kNoCandidateInTwo) continue;
    // Some start in the block is a candidate: replay it to learn which.
    std::uint64_t replay = entry;
    for (std::size_t j = 0; j < kBlock; j += 2) {
      replay = (replay << (2 * kLaneBits)) | (m.ShiftOr[bytes[i + j]] << kLaneBits) | m.ShiftOr[bytes[i + j + 1]];
      // The byte i + j + 1 ends the start kReach before it (all eight
      // bytes) and the next start (seven).
      note_if((replay >> kLastLane & kNoCandidate) != kNoCandidate, i + j + 1 - kReach);
      note_if((replay >> kLastTwoLanes & kNoCandidate) != kNoCandidate, i + j + 2 - kReach);
    }
  }
  // Without room, the last starts byte by byte and against the end.
  if constexpr (!kRoomy) {
    // Whether the blocks ran up to `last` (without blocks, i is `from`, which
    // lies before `last`).
    const bool blocks_end_at_last = i == last;
    // One byte a step for the rest. The blocks have tested every start up to
    // i - kReach, so the first of these steps has nothing new to test (without
    // blocks, that start lies before `from`).
    if (i < last) {
      state = (state << kLaneBits) | m.ShiftOr[next_byte(i)];
      for (++i; i < last; ++i) {
        state = (state << kLaneBits) | m.ShiftOr[next_byte(i)];
        if ((state >> kLastLane & kNoCandidate) != kNoCandidate) note(i - kReach);
      }
    }
    // Starts near the end, tested against "past the end" all at once: lane j
    // of `state` holds the groups whose first j + 1 bytes fit at n - 1 - j,
    // and lane j of PastEndAfter those that accept the end at every offset
    // from j + 1 on. The starts still to test run from the first one the steps
    // above left (n - kReach, or one more when the blocks ran to the end) to
    // `to`: lanes top - 1 down to n - to.
    if (last == n && to + kReach > n) {
      const std::uint64_t open = ~(state | m.PastEndAfter);
      const std::size_t low_lane = n - to;
      const std::size_t top = blocks_end_at_last ? kReach - 1 : kReach;
      if (low_lane < top) {
        const std::uint64_t lanes =
            (~std::uint64_t{0} >> (64 - kLaneBits * top)) & (~std::uint64_t{0} << (kLaneBits * low_lane));
        if ((open & lanes) != 0) {
          for (std::size_t j = top; j-- > low_lane;)
            if ((open >> (kLaneBits * j) & kNoCandidate) != 0) note(n - 1 - j);
        }
      }
      i = n;
    }
    if constexpr (kMapBytes)
      for (; i < n; ++i) bytes[i] = m.LeadingByteMap[bytes[i]];
  }

  // In ascending order, so each row is first found at its first occurrence.
  for (std::size_t c = 0; c < candidate_count; ++c) CheckPosition(bytes, n, candidates[c], rules, m, found, first_at);
  for (std::size_t p = check_all_from; p < to; ++p) CheckPosition(bytes, n, p, rules, m, found, first_at);
  return found;
}

}  // namespace

RuleRowSet FindOccurringRules(
    std::string_view text, std::span<const ReplaceRule> rules, const RuleMatcher& m, std::size_t from, std::size_t to) {
  // The scan only writes when it maps bytes.
  return ScanRules<false>(const_cast<char*>(text.data()), text.size(), rules, m, from, to);
}

namespace {

// The rows in order once the first look has found which occur: `present`
// holds every row whose search text occurs in the text, and first_at[row]
// where it occurs first.
template <typename Buffer>
void ApplyPresentRows(Buffer& text,
                      std::span<const ReplaceRule> rules,
                      const RuleMatcher& m,
                      Buffer& spare,
                      RuleRowSet present,
                      const std::array<std::size_t, kMaxRuleRows>& first_at);

// With a head (a text with room that begins with its bytes, and a table
// without leading one-byte rows), the first scan starts behind the head.
template <typename Buffer>
void ApplyReplaceRulesTo(Buffer& text,
                         std::span<const ReplaceRule> rules,
                         const RuleMatcher& m,
                         Buffer& spare,
                         const ScanHead* head = nullptr) {
  constexpr bool kRoomy = std::is_same_v<Buffer, RoomyText>;
  if (text.empty()) return;
  const std::size_t from = head != nullptr ? head->Size : 0;
  // first_at[row] is read only for rows found.
  std::array<std::size_t, kMaxRuleRows> first_at;
  const RuleRowSet present =
      m.FirstScannedRow > 0
          ? ScanRules<true, kRoomy>(text.data(), text.size(), rules, m, from, text.size(), first_at.data(), head)
          : ScanRules<false, kRoomy>(text.data(), text.size(), rules, m, from, text.size(), first_at.data(), head);
  ApplyPresentRows(text, rules, m, spare, present, first_at);
}

template <typename Buffer>
void ApplyPresentRows(Buffer& text,
                      std::span<const ReplaceRule> rules,
                      const RuleMatcher& m,
                      Buffer& spare,
                      RuleRowSet present,
                      const std::array<std::size_t, kMaxRuleRows>& first_at) {
  constexpr bool kRoomy = std::is_same_v<Buffer, RoomyText>;
  // From here on, `present` holds every later row whose search text occurs
  // in the text (and perhaps a few that no longer do, which then simply
  // find nothing).
  std::uint64_t any_present = 0;
  for (std::size_t w = 0; w < kWords; ++w) any_present |= present.Words[w];
  if (any_present == 0) return;  // the usual case: no row occurs
  const RuleRowSet initial = present;
  std::size_t unchanged_before = text.size();  // the text before this is as the first scan saw it
  for (std::size_t row = NextRow(present, m.FirstScannedRow); row < m.RowCount; row = NextRow(present, row + 1)) {
    // A row of the first scan cannot occur before its first place then, nor
    // anywhere that still lies wholly in the unchanged part.
    // Where the first scan's place still lies wholly in that part, the row
    // occurs there first and need not be searched for.
    std::size_t from = 0;
    bool occurs_at_from = false;
    if ((initial.Words[row / 64] >> (row % 64) & 1) != 0) {
      const std::size_t length = rules[row].Search.size();
      const std::size_t clean = unchanged_before + 1 >= length ? unchanged_before + 1 - length : 0;
      occurs_at_from = first_at[row] < clean;
      from = occurs_at_from ? first_at[row] : clean;
    }
    std::size_t first = 0;
    std::size_t last_end = 0;
    if (!ReplaceAllInBuffer(
            text, rules[row].Search, rules[row].Replacement, spare, first, last_end, from, occurs_at_from))
      continue;
    if (first < unchanged_before) unchanged_before = first;
    bool unseen = false;
    for (std::size_t w = 0; w < kWords; ++w) unseen = unseen || (m.MayCreate[row].Words[w] & ~present.Words[w]) != 0;
    if (!unseen) continue;
    // A search text that the change brought into being overlaps a
    // replacement (or, for a deletion, the join), so it starts no earlier
    // than the longest such text before the first one and before the end of
    // the last one. Rows outside MayCreate found there were present before.
    const std::size_t reach = m.CreatedReach[row];
    const RuleRowSet fresh =
        ScanRules<false, kRoomy>(text.data(), text.size(), rules, m, first > reach ? first - reach : 0, last_end);
    for (std::size_t w = 0; w < kWords; ++w) present.Words[w] |= fresh.Words[w];
  }
}

}  // namespace

void ApplyReplaceRules(Text& text, std::span<const ReplaceRule> rules, const RuleMatcher& m, Text& spare) {
  ApplyReplaceRulesTo(text, rules, m, spare);
}

void ApplyReplaceRules(RoomyText& text, std::span<const ReplaceRule> rules, const RuleMatcher& m, RoomyText& spare) {
  ApplyReplaceRulesTo(text, rules, m, spare);
}

ScanHead PrepareScanHead(std::string_view head, std::span<const ReplaceRule> rules, const RuleMatcher& m) {
  ScanHead prepared;
  const std::size_t p = head.size();
  constexpr std::size_t kReach = kShiftOrLanes - 1;
  if (m.FirstScannedRow != 0 || p <= kReach) return prepared;
  for (const char c : head)
    prepared.State = (prepared.State << kShiftOrLaneBits) | m.ShiftOr[static_cast<unsigned char>(c)];
  // The scan from p judges every start from p - kReach + 1 on (its first
  // look covers two of them); earlier ones are noted here wherever some row
  // begins as the head goes on from there.
  for (std::size_t start = 0; start + kReach <= p; ++start) {
    bool may_start = false;
    for (std::size_t row = 0; row < rules.size() && !may_start; ++row) {
      const std::string_view search = rules[row].Search;
      const std::size_t k = search.size() < p - start ? search.size() : p - start;
      may_start = head.substr(start, k) == search.substr(0, k);
    }
    if (!may_start) continue;
    if (prepared.StartCount == prepared.Starts.size()) return ScanHead{};  // too many: no head
    prepared.Starts[prepared.StartCount++] = start;
  }
  prepared.Size = p;
  return prepared;
}

void ApplyReplaceRules(
    RoomyText& text, std::span<const ReplaceRule> rules, const RuleMatcher& m, RoomyText& spare, const ScanHead& head) {
  const bool usable = head.Size > 0 && text.size() > head.Size && m.FirstScannedRow == 0;
  ApplyReplaceRulesTo(text, rules, m, spare, usable ? &head : nullptr);
}

}  // namespace mp3tidy
