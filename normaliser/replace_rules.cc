#include "normaliser/replace_rules.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kWords = kMaxRuleRows / 64;

// The first row at or after `from` that belongs to the set; kMaxRuleRows if none.
std::size_t NextRow(const RuleRowSet& s, std::size_t from) {
  for (std::size_t w = from / 64; w < kWords; ++w) {
    std::uint64_t bits = s.Words[w];
    if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
    if (bits != 0) return w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  }
  return kMaxRuleRows;
}

}  // namespace

bool ReplaceAllInPlace(Text& text, std::string_view search, std::string_view replacement, Text& spare) {
  if (search.empty() || search.size() > text.size()) return false;
  std::size_t q = std::string_view(text).find(search);
  if (q == std::string_view::npos) return false;
  const std::size_t f = search.size();
  const std::size_t r = replacement.size();
  char* data = text.data();
  if (r == f) {
    // Same length: overwrite each occurrence where it stands; the search goes
    // on behind it, over bytes not yet touched.
    while (q != std::string_view::npos) {
      std::memcpy(data + q, replacement.data(), r);
      q = std::string_view(text).find(search, q + f);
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
      read = q + f;
      q = std::string_view(text).find(search, read);
    }
    std::memmove(data + write, data + read, text.size() - read);
    text.resize(write + text.size() - read);
  } else {
    spare.assign(text, 0, q);
    std::size_t read = q;
    while (q != std::string_view::npos) {
      spare.append(text, read, q - read);
      spare.append(replacement);
      read = q + f;
      q = std::string_view(text).find(search, read);
    }
    spare.append(text, read, std::string::npos);
    std::swap(text, spare);
  }
  return true;
}

RuleRowSet FindOccurringRules(std::string_view text, std::span<const ReplaceRule> rules, const RuleMatcher& m) {
  RuleRowSet found;
  const std::size_t n = text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t p = 0; p < n; ++p) {
    if (m.StartsRow[bytes[p]] == 0) continue;
    RuleRowSet candidates = m.Level[0][m.ClassOf[bytes[p]]];
    bool any = true;
    for (std::size_t k = 1; k < kFilterDepth && any; ++k) {
      const std::size_t cls = p + k < n ? m.ClassOf[bytes[p + k]] : 0;
      any = false;
      for (std::size_t w = 0; w < kWords; ++w) {
        candidates.Words[w] &= m.Level[k][cls].Words[w] & ~found.Words[w];
        any = any || candidates.Words[w] != 0;
      }
    }
    if (!any) continue;
    for (std::size_t row = NextRow(candidates, 0); row < kMaxRuleRows; row = NextRow(candidates, row + 1)) {
      const std::string_view search = rules[row].Search;
      if (search.size() > kFilterDepth &&
          (p + search.size() > n ||
           std::memcmp(bytes + p + kFilterDepth, search.data() + kFilterDepth, search.size() - kFilterDepth) != 0))
        continue;
      found.Words[row / 64] |= std::uint64_t{1} << (row % 64);
    }
  }
  return found;
}

void ApplyReplaceRules(Text& text, std::span<const ReplaceRule> rules, const RuleMatcher& m, Text& spare) {
  if (text.empty()) return;
  if (m.FirstScannedRow > 0)
    for (char& c : text) c = static_cast<char>(m.LeadingByteMap[static_cast<unsigned char>(c)]);

  // `present` holds every later row whose search text occurs in the text (and
  // perhaps a few that no longer do, which then simply find nothing).
  RuleRowSet present = FindOccurringRules(text, rules, m);
  for (std::size_t row = NextRow(present, m.FirstScannedRow); row < m.RowCount; row = NextRow(present, row + 1)) {
    if (!ReplaceAllInPlace(text, rules[row].Search, rules[row].Replacement, spare)) continue;
    bool unseen = false;
    for (std::size_t w = 0; w < kWords; ++w) unseen = unseen || (m.MayCreate[row].Words[w] & ~present.Words[w]) != 0;
    if (unseen) present = FindOccurringRules(text, rules, m);
    if (text.empty()) return;
  }
}
