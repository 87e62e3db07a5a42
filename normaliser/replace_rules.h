// SPDX-License-Identifier: MIT
// Ordered replacement tables and a fast way to run them.
//
// A table is applied row by row: each row replaces every occurrence of its
// search text (ReplaceAll: one pass, left to right, no overlaps, the
// replacement never searched) in the result of the rows before it. Doing that
// literally costs one scan and one new string per row, and most rows never
// match. ApplyReplaceRules gives the same bytes while scanning the name once to
// learn which rows can occur, and rescanning only when a row that did change
// the name could have brought a later row's search text into being.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "normaliser/roomy_text.h"
#include "text/text.h"

namespace mp3tidy {

struct ReplaceRule {
  std::string_view Search;
  std::string_view Replacement;
};

// Text := ReplaceAll(Text, search, replacement), in Text's own buffer. `spare`
// is scratch space, used only when the replacement is longer than the search
// text. Returns true when the search text occurred (the text may still read
// the same when replacement equals search).
bool ReplaceAllInPlace(Text& text, std::string_view search, std::string_view replacement, Text& spare);
bool ReplaceAllInPlace(RoomyText& text, std::string_view search, std::string_view replacement, RoomyText& spare);

// The first position at or after `from` where `search` lies in `text`, or
// std::string_view::npos; an empty search text is never found. Names are
// short, so this beats the library's memchr and memcmp calls: it tests the
// first two bytes of eight positions at a time and looks closer only where
// one of them fits.
std::size_t FindText(std::string_view text, std::string_view search, std::size_t from = 0);

inline constexpr std::size_t kMaxRuleRows = 128;
// The shift-or test: eight lanes of eight bits in one 64-bit word. Eight
// bytes deep lets far fewer places through than five: the long rows share
// their first four or five bytes (" -- Cover", " -- Dance", " (Album ...").
// Both tables have at most eight groups of first two bytes.
inline constexpr std::size_t kShiftOrLanes = 8;
inline constexpr std::size_t kShiftOrLaneBits = 8;
inline constexpr std::size_t kShiftOrGroups = kShiftOrLaneBits;
// How many leading bytes of a search text the row filter looks at; longer
// search texts are compared in full once the filter lets them through.
inline constexpr std::size_t kFilterDepth = 5;
// Distinct bytes the filter can tell apart; class 0 stands for every other
// byte and for the end of the name.
inline constexpr std::size_t kMaxByteClasses = 64;

struct RuleRowSet {
  std::array<std::uint64_t, kMaxRuleRows / 64> Words{};
};

// Everything about a table that does not depend on the name, worked out at
// compile time from the table itself.
struct RuleMatcher {
  std::size_t RowCount = 0;
  // Leading rows that turn one byte into one other byte are a byte map, run
  // in the same sweep as the first scan.
  std::size_t FirstScannedRow = 0;
  std::array<std::uint8_t, 256> LeadingByteMap{};
  // Bytes with which some scanned row's search text begins.
  std::array<std::uint8_t, 256> StartsRow{};
  // A first test over eight bytes, one table look-up per byte (shift-or):
  // the rows are grouped by their first two bytes, at most 8 groups, one bit
  // each. Lane k (bits 8k to 8k+7) of ShiftOr[b] has a 0 for the groups
  // that allow b at offset k of a match; entry 256 stands for "past the
  // end", which only rows shorter than the offset allow. The test can let
  // through positions that do not match; it never turns away one that does.
  std::array<std::uint64_t, 257> ShiftOr{};
  // Lane k: the groups (as 0 bits) that accept "past the end" at every
  // offset after k, so that a start whose first k + 1 bytes fit just before
  // the end is a candidate; the last lane is all ones.
  std::uint64_t PastEndAfter = 0;
  std::array<std::uint8_t, 256> ClassOf{};
  // Level[k][c]: the rows that still match when the byte at offset k has
  // class c (rows shorter than k + 1 match any byte there).
  std::array<std::array<RuleRowSet, kMaxByteClasses>, kFilterDepth> Level{};
  // MayCreate[i]: later rows whose search text a change made by row i can
  // bring into being (it can overlap row i's replacement, agreeing with it
  // wherever they overlap, or row i deletes and the later search text is long
  // enough to span the join).
  std::array<RuleRowSet, kMaxRuleRows> MayCreate{};
  // The longest search text in MayCreate[i], less one: how far before a
  // change by row i a text it created can start.
  std::array<std::size_t, kMaxRuleRows> CreatedReach{};
};

// Applies the rows in order, with the same result as
//   for each row: text = ReplaceAll(text, row.Search, row.Replacement)
void ApplyReplaceRules(Text& text, std::span<const ReplaceRule> rules, const RuleMatcher& matcher, Text& spare);
// The same for a name with room: the spare must have the same capacity.
void ApplyReplaceRules(RoomyText& text,
                       std::span<const ReplaceRule> rules,
                       const RuleMatcher& matcher,
                       RoomyText& spare);

// For texts that all begin with the same bytes (a pass's prefix): the scan's
// state after them, and the places in them where a row may begin that a
// scan starting behind them cannot judge. Size 0 means none (the table has
// leading one-byte rows, the head is short, or too many places).
struct ScanHead {
  std::size_t Size = 0;
  std::uint64_t State = ~std::uint64_t{0};
  std::array<std::size_t, 16> Starts{};
  std::size_t StartCount = 0;
};
ScanHead PrepareScanHead(std::string_view head, std::span<const ReplaceRule> rules, const RuleMatcher& matcher);

// ApplyReplaceRules for a text that begins with the head's bytes: the scan
// starts behind them.
void ApplyReplaceRules(RoomyText& text,
                       std::span<const ReplaceRule> rules,
                       const RuleMatcher& matcher,
                       RoomyText& spare,
                       const ScanHead& head);

// The rows of `rules` whose search text occurs in `text` starting at a
// position in [from, to) (exact).
RuleRowSet FindOccurringRules(std::string_view text,
                              std::span<const ReplaceRule> rules,
                              const RuleMatcher& matcher,
                              std::size_t from = 0,
                              std::size_t to = std::string_view::npos);

namespace rule_matcher_detail {

constexpr void AddRow(RuleRowSet& set, std::size_t row) { set.Words[row / 64] |= std::uint64_t{1} << (row % 64); }

// Whether `search` can be laid over `replacement` so that they overlap in at
// least one byte and agree wherever they overlap. A text that a replacement
// brings into being overlaps it, so without such a placing it cannot be new.
constexpr bool CanOverlap(std::string_view search, std::string_view replacement) {
  const auto s = static_cast<long long>(search.size());
  const auto r = static_cast<long long>(replacement.size());
  // `search` starts at offset d from the start of `replacement`.
  for (long long d = 1 - s; d < r; ++d) {
    bool agrees = true;
    for (long long i = 0; i < s && agrees; ++i) {
      const long long at = d + i;
      if (at >= 0 && at < r) agrees = search[static_cast<std::size_t>(i)] == replacement[static_cast<std::size_t>(at)];
    }
    if (agrees) return true;
  }
  return false;
}

}  // namespace rule_matcher_detail

template <std::size_t N>
constexpr RuleMatcher BuildRuleMatcher(const std::array<ReplaceRule, N>& rules) {
  using namespace rule_matcher_detail;
  static_assert(N <= kMaxRuleRows, "too many rows for one rule table");
  RuleMatcher m;
  m.RowCount = N;
  for (std::size_t c = 0; c < 256; ++c) m.LeadingByteMap[c] = static_cast<std::uint8_t>(c);
  std::size_t first = 0;
  while (first < N && rules[first].Search.size() == 1 && rules[first].Replacement.size() == 1) {
    const auto from = static_cast<std::uint8_t>(rules[first].Search[0]);
    const auto to = static_cast<std::uint8_t>(rules[first].Replacement[0]);
    for (auto& mapped : m.LeadingByteMap)
      if (mapped == from) mapped = to;
    ++first;
  }
  m.FirstScannedRow = first;
  for (auto& entry : m.ShiftOr) entry = ~std::uint64_t{0};

  // Group the rows by their first two bytes. With more groups than the
  // test has bits, the groups of the first byte that has the most of them
  // become one, until they fit; a merged group lets more positions through.
  std::array<int, N> key{};
  for (std::size_t row = first; row < N; ++row) {
    const std::string_view search = rules[row].Search;
    if (search.empty()) throw std::logic_error("empty search text");
    key[row] =
        static_cast<std::uint8_t>(search[0]) * 257 + (search.size() < 2 ? 256 : static_cast<std::uint8_t>(search[1]));
  }
  std::array<int, N> groups{};
  std::size_t group_count = 0;
  for (;;) {
    group_count = 0;
    for (std::size_t row = first; row < N; ++row) {
      bool seen = false;
      for (std::size_t g = 0; g < group_count; ++g) seen = seen || groups[g] == key[row];
      if (!seen) groups[group_count++] = key[row];
    }
    if (group_count <= kShiftOrGroups) break;
    int widest = -1;
    std::size_t widest_count = 1;
    for (int byte = 0; byte < 256; ++byte) {
      std::size_t count = 0;
      for (std::size_t g = 0; g < group_count; ++g) count += groups[g] / 257 == byte ? 1 : 0;
      if (count > widest_count) {
        widest = byte;
        widest_count = count;
      }
    }
    if (widest < 0) throw std::logic_error("too many first bytes for the shift-or test");
    for (std::size_t row = first; row < N; ++row)
      if (key[row] / 257 == widest) key[row] = widest * 257 + 256;
  }

  std::size_t classes = 1;
  for (std::size_t row = first; row < N; ++row) {
    const std::string_view search = rules[row].Search;
    m.StartsRow[static_cast<std::uint8_t>(search[0])] = 1;
    std::size_t group = 0;
    while (groups[group] != key[row]) ++group;
    for (std::size_t k = 0; k < kShiftOrLanes; ++k) {
      const std::uint64_t bit = std::uint64_t{1} << (kShiftOrLaneBits * k + group);
      if (search.size() <= k) {
        for (auto& entry : m.ShiftOr) entry &= ~bit;
      } else {
        m.ShiftOr[static_cast<std::uint8_t>(search[k])] &= ~bit;
      }
    }
    for (std::size_t k = 0; k < search.size() && k < kFilterDepth; ++k) {
      const auto b = static_cast<std::uint8_t>(search[k]);
      if (m.ClassOf[b] == 0) {
        if (classes == kMaxByteClasses) throw std::logic_error("too many distinct bytes for the row filter");
        m.ClassOf[b] = static_cast<std::uint8_t>(classes++);
      }
    }
  }
  for (std::size_t k = 0; k < kShiftOrLanes; ++k) {
    std::uint64_t lane = (std::uint64_t{1} << kShiftOrLaneBits) - 1;
    if (k + 1 < kShiftOrLanes) {
      lane = 0;
      for (std::size_t later = k + 1; later < kShiftOrLanes; ++later)
        lane |= m.ShiftOr[256] >> (kShiftOrLaneBits * later) & ((std::uint64_t{1} << kShiftOrLaneBits) - 1);
    }
    m.PastEndAfter |= lane << (kShiftOrLaneBits * k);
  }
  for (std::size_t k = 0; k < kFilterDepth; ++k) {
    for (std::size_t row = first; row < N; ++row) {
      const std::string_view search = rules[row].Search;
      if (search.size() <= k) {
        for (auto& set : m.Level[k]) AddRow(set, row);
      } else {
        AddRow(m.Level[k][m.ClassOf[static_cast<std::uint8_t>(search[k])]], row);
      }
    }
  }
  for (std::size_t row = first; row < N; ++row) {
    const std::string_view replacement = rules[row].Replacement;
    for (std::size_t later = row + 1; later < N; ++later) {
      const std::string_view search = rules[later].Search;
      const bool may_create = replacement.empty() ? search.size() >= 2 : CanOverlap(search, replacement);
      if (may_create) {
        AddRow(m.MayCreate[row], later);
        if (search.size() - 1 > m.CreatedReach[row]) m.CreatedReach[row] = search.size() - 1;
      }
    }
  }
  return m;
}

}  // namespace mp3tidy
