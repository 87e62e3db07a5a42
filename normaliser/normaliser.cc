// SPDX-License-Identifier: MIT
#include "normaliser/normaliser.h"

#include "normaliser/prepared_options.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "normaliser/byte_classes.h"
#include "normaliser/fixed_cleanup.h"
#include "normaliser/option_edits.h"
#include "normaliser/replace_rules.h"
#include "normaliser/separator_case.h"
#include "normaliser/swap_suffix.h"

namespace mp3tidy {

namespace {

// The name with its leading characters deleted as the pass says.
std::string_view CutLeading(std::string_view name, const PreparedOptions& prepared) {
  if (prepared.Cut.Kind == LeadingCutKind::All) return {};
  if (prepared.Cut.Kind == LeadingCutKind::None) return name;
  // Substring(name, p): from position p on, or the last -p bytes.
  const auto len = static_cast<long long>(name.size());
  long long s = prepared.Cut.Position;
  if (s < 0) s = len + s + 1;
  return (s < 1 || s > len) ? std::string_view() : name.substr(static_cast<std::size_t>(s - 1));
}

// The text before the extension, and ".MP": every occurrence of the name's
// last four bytes becomes the suffix text and the extension (".MP", or those
// four bytes). `first_byte_before` says whether the first of those bytes
// occurs before them; without it (the usual case) the four at the end are
// the only occurrence. False, with the name unchanged, when the result could
// outgrow `capacity` (only the short way has a bound; the general way passes
// Text::npos).
template <typename Buffer>
bool EditTail(Buffer& work,
              const NameOptions& options,
              bool first_byte_before,
              std::size_t capacity,
              Text& insert,
              Buffer& spare) {
  const std::size_t n = work.size();
  const std::size_t four_size = n < 4 ? n : 4;
  char four[4] = {};
  std::string_view(work).substr(n - four_size).copy(four, four_size);
  const std::string_view last_four(four, four_size);
  const std::string_view extension = options.TypeMP == 1 ? std::string_view(".MP") : last_four;
  const std::string_view suffix = options.Suffix;
  if (first_byte_before && FindText(work, last_four) != n - four_size) {
    if ((n / four_size + 1) * (suffix.size() + four_size) + n > capacity) return false;
    insert.assign(suffix);
    insert.append(extension);
    ReplaceAllInPlace(work, last_four, insert, spare);
    return true;
  }
  work.resize(n - four_size + suffix.size() + extension.size());
  char* tail = work.data() + (n - four_size);
  if (!suffix.empty()) suffix.copy(tail, suffix.size());
  // Three or four bytes, the same count all pass: no library call.
  for (std::size_t k = 0; k < extension.size(); ++k) tail[suffix.size() + k] = extension[k];
  return true;
}

// ApplyOptionEdits into reused buffers: the deleted leading characters, the
// text before the extension (and ".MP"), the deleted text. The prefix is
// the pass's.
void ApplyOptionEditsInto(const Text& OldName, const PreparedOptions& prepared, NameBuffers& b) {
  const NameOptions& options = prepared.Options;
  b.WorkName.assign(CutLeading(OldName, prepared));

  if (!b.WorkName.empty() && prepared.EditsTail) {
    // An earlier copy of the last four bytes needs the first of them
    // somewhere before the end, which is seldom there (".mp3"): one memchr
    // over the name settles most names.
    const std::size_t n = b.WorkName.size();
    const std::size_t before = n < 4 ? 0 : n - 4;
    const bool first_byte_before = before > 0 && std::memchr(b.WorkName.data(), b.WorkName[before], before) != nullptr;
    EditTail(b.WorkName, options, first_byte_before, Text::npos, b.Insert, b.Spare);
  }
  if (!options.DeleteText.empty()) ReplaceAllInPlace(b.WorkName, options.DeleteText, {}, b.Spare);
}

// A suffix text longer than this sends the name the general way (the
// short-name way keeps every text within kShortResultCapacity).
constexpr std::size_t kShortSuffixMax = 256;

// The whole chain the short-name way, for a name of at most kShortNameMax
// bytes (after the option edits) in working space with room: no library
// calls to copy a few bytes, scans in whole blocks. False, with NewName
// untouched, when the name must go the general way from the start.
bool ComputeShortNewName(const Text& OldName,
                         const PreparedOptions& prepared,
                         NameBuffers& b,
                         std::string_view& NewName) {
  const NameOptions& options = prepared.Options;
  if (OldName.size() > kShortNameMax || options.Suffix.size() > kShortSuffixMax) return false;
  const std::string_view name = CutLeading(OldName, prepared);
  RoomyText& work = b.Work;
  if (name.size() >= 16) {
    // In the chunks the later steps read (see byte_classes::ChunkStart).
    work.resize(name.size());
    byte_classes::CopyChunks(work.data(), name.data(), name.size());
  } else {
    work.assign(name);
  }
  // Two questions asked of the name where it lies (its copy is only just
  // written, and a load over fresh smaller stores waits): where the first of
  // its last four bytes occurs, and whether it holds a "[". Only the name
  // and the suffix text can bring a "[" (deleting text brings none).
  const std::size_t n0 = name.size();
  const char last_four_first = n0 >= 4 ? name[n0 - 4] : (n0 > 0 ? name[0] : 0);
  byte_classes::PositionSet last_four_first_at;
  bool may_hold_bracket = prepared.SuffixHasBracket;
  if (n0 >= 16) {
    using namespace byte_classes;
    const auto [first_at, bracket] = Classify<2>(name.data(), n0, [last_four_first](Chunk x) {
      return std::array<Answer, 2>{Equal(x, static_cast<unsigned char>(last_four_first)), Equal(x, '[')};
    });
    last_four_first_at = first_at;
    may_hold_bracket = may_hold_bracket || bracket.Any();
  } else {
    may_hold_bracket = may_hold_bracket || name.find('[') != std::string_view::npos;
  }
  if (!work.empty() && prepared.EditsTail) {
    const std::size_t n = work.size();
    const std::size_t before = n < 4 ? 0 : n - 4;
    const bool first_byte_before =
        n >= 16 ? last_four_first_at.Before(before).Any()
                : std::string_view(work.data(), before).find(last_four_first) != std::string_view::npos;
    if (!EditTail(work, options, first_byte_before, work.capacity(), b.Insert, b.WorkSpare)) return false;
  }
  if (!options.DeleteText.empty()) ReplaceAllInPlace(work, options.DeleteText, {}, b.WorkSpare);
  if (work.size() > kShortNameMax) return false;

  ApplyFixedCleanup(work, b.WorkSpare, may_hold_bracket);
  if (!ApplySeparatorAndCaseRulesShort(work, prepared.Category, b.Result)) {
    // A shape the short-name way leaves to the general one.
    b.WorkName.assign(work);
    ApplySeparatorAndCaseRules(b.WorkName, prepared.Category, b.NewName, b.Spare);
    ApplySwapAndSuffixRules(b.NewName, std::string_view(options.CategoryCode), options.SwapArtistTitle, b.Spare);
    NewName = b.NewName;
    return true;
  }
  ApplySwapAndSuffixRules(b.Result,
                          std::string_view(options.CategoryCode),
                          options.SwapArtistTitle,
                          b.ResultSpare,
                          prepared.SuffixHead.Size > 0 ? &prepared.SuffixHead : nullptr);
  NewName = b.Result;
  return true;
}

}  // namespace

PreparedOptions PrepareOptions(const NameOptions& options) {
  PreparedOptions prepared;
  prepared.Options = options;
  prepared.CategoryPrefix = MakeCategoryPrefix(options);
  prepared.Category = PrepareCategory(prepared.CategoryPrefix, options.CategoryCode);
  prepared.Cut = ReadLeadingCut(options.DeleteCount);
  prepared.EditsTail = !options.Suffix.empty() || options.TypeMP == 1;
  prepared.SuffixHasBracket = options.Suffix.find('[') != Text::npos;
  if (prepared.Category.PrefixSeparator != std::string_view::npos) {
    // The cased prefix is the result for an empty name: its case depends on
    // nothing after it once it holds the separator.
    RoomyText empty(kShortNameMax);
    RoomyText cased(kShortResultCapacity);
    if (ApplySeparatorAndCaseRulesShort(empty, prepared.Category, cased))
      prepared.SuffixHead = PrepareSuffixHead(cased);
  }
  return prepared;
}

std::string_view ComputeNewNameView(const Text& OldName, const PreparedOptions& options, NameBuffers& buffers) {
  std::string_view NewName;
  if (ComputeShortNewName(OldName, options, buffers, NewName)) return NewName;
  ApplyOptionEditsInto(OldName, options, buffers);
  ApplyFixedCleanup(buffers.WorkName, buffers.Spare);
  ApplySeparatorAndCaseRules(buffers.WorkName, options.Category, buffers.NewName, buffers.Spare);
  ApplySwapAndSuffixRules(
      buffers.NewName, std::string_view(options.Options.CategoryCode), options.Options.SwapArtistTitle, buffers.Spare);
  return buffers.NewName;
}

struct NamePass::State {
  PreparedOptions prepared;
  NameBuffers buffers;
};

NamePass::NamePass() : state_(std::make_unique<State>()) {}
NamePass::NamePass(const NameOptions& options) : NamePass() { Restart(options); }
NamePass::~NamePass() = default;
NamePass::NamePass(NamePass&&) noexcept = default;
NamePass& NamePass::operator=(NamePass&&) noexcept = default;

void NamePass::Restart(const NameOptions& options) { state_->prepared = PrepareOptions(options); }

std::string_view NamePass::ComputeNewNameView(const Text& OldName) {
  return mp3tidy::ComputeNewNameView(OldName, state_->prepared, state_->buffers);
}

Text ComputeNewName(const Text& OldName, const NameOptions& options) {
  // Working space kept between calls, so that only the returned text is
  // allocated; nothing in it carries over to a later call.
  thread_local NameBuffers buffers;
  return Text(ComputeNewNameView(OldName, PrepareOptions(options), buffers));
}

}  // namespace mp3tidy
