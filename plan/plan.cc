// SPDX-License-Identifier: MIT
#include "plan/plan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "text/bare_name.h"
#include "text/cp1252.h"

namespace mp3tidy {
namespace {

struct ByteOrder {
  bool operator()(const Text& a, const Text& b) const { return CompareText(a, b) == Order::Less; }
};

// The smallest names offered, at most capacity of them: a bounded max-heap,
// so the list never grows past its capacity however large the folder is.
class SmallestNames {
 public:
  explicit SmallestNames(std::size_t capacity) : capacity_(capacity) {}
  void Offer(const Text& name) {
    if (name.empty() || capacity_ == 0) return;
    if (heap_.size() < capacity_) {
      heap_.push_back(name);
      std::push_heap(heap_.begin(), heap_.end(), ByteOrder());
    } else if (CompareText(name, heap_.front()) == Order::Less) {
      std::pop_heap(heap_.begin(), heap_.end(), ByteOrder());
      heap_.back() = name;
      std::push_heap(heap_.begin(), heap_.end(), ByteOrder());
    }
  }
  // The names in byte order; the heap is left empty.
  std::vector<Text> Sorted() {
    SortNames(heap_, static_cast<long long>(heap_.size()));
    return std::move(heap_);
  }

 private:
  std::size_t capacity_;
  std::vector<Text> heap_;
};

bool HasLetter(const Text& name) {
  for (const char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

// The name with its ASCII letters in the other case.
Text OtherCase(const Text& name) {
  Text other = name;
  for (char& c : other) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return other;
}

// Bytes from..from+7 of the name as a number, the first byte highest, and
// zero for the bytes past its end.
std::uint64_t HeadWord(std::string_view name, std::size_t from) {
  std::uint64_t word = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    word = (word << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return word;
}

}  // namespace

std::vector<Text> ScanFileList(const platform::Folder& folder, std::size_t capacity) {
  SmallestNames smallest(capacity);
  platform::ScanMp3Names(folder, [&](const std::string& name) { smallest.Offer(name); });
  return smallest.Sorted();
}

bool IsRenameAllowed(const Text& old_name, const Text& new_name) {
  return IsBareName(old_name) && IsBareName(new_name) && old_name != new_name;
}

char RefusedCharacter(const Text& name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || Text("<>:\"|*?/\\").find(c) != Text::npos) return c;
  }
  return 0;
}

Text FoldedName(const Text& name) { return mp3tidy::FoldedCp1252(name); }

FolderPlan::FolderPlan(const RenameOptions& options, std::size_t capacity)
    : options_(options), pass_(options), capacity_(capacity) {}

platform::Status FolderPlan::Start(platform::Folder& folder, const std::vector<Text>* file_list) {
  folder_ = &folder;
  for (Text& name : file_list_) spare_names_.push_back(std::move(name));
  file_list_.clear();
  subfolders_.clear();
  leftovers_.clear();
  next_ = 0;
  names_.Clear();
  exact_.Clear();
  listed_.clear();
  listed_bytes_.clear();
  listed_natives_.clear();
  folds_case_ = false;

  // One walk over the folder gives both the list and every other name.
  const platform::Status scanned = platform::ScanFolderEntries(
      folder, [this](const std::string& name, platform::EntryKind kind, const std::string& native) {
        const std::size_t entry = names_.EntryFor(name);
        names_.At(entry).Entries = 1;
        if (kind == platform::EntryKind::Listed && !name.empty()) {
          listed_.push_back({{HeadWord(name, 0), HeadWord(name, 8)},
                             listed_bytes_.size(),
                             name.size(),
                             listed_natives_.size(),
                             native.size(),
                             entry});
          listed_bytes_ += name;
          listed_natives_ += native;
        }
        if (kind == platform::EntryKind::Folder) subfolders_.push_back(native);
        if (kind == platform::EntryKind::Leftover) leftovers_.push_back(native);
      });
  if (!scanned.Ok()) {
    // Nothing is known of a folder that cannot be listed: nothing is planned.
    listed_.clear();
    subfolders_.clear();
    leftovers_.clear();
    names_.Clear();
  }
  if (file_list != nullptr) {
    // The list the caller made earlier: a file gone since is planned all the
    // same, and its change fails as the system refuses it.
    file_list_ = *file_list;
    natives_.clear();
    list_entries_.clear();
  } else {
    MakeFileList();
  }
  std::sort(subfolders_.begin(), subfolders_.end());
  new_names_.resize(std::max(new_names_.size(), file_list_.size()));
  named_.assign(file_list_.size(), false);
  writable_ = file_list_.empty() ? platform::Success() : folder.CheckWritable();

  // Whether the file system ignores case: a listed name asked for in its
  // other case, where no entry is spelled so, still answers. Where it
  // answers with another file number, the file system numbers spellings
  // (and likely mounts) anew, and numbers cannot tell files apart.
  for (const Text& name : file_list_) {
    if (!HasLetter(name)) continue;
    const Text other = OtherCase(name);
    if (names_.Find(other) != nullptr) continue;
    folds_case_ = platform::NameExists(folder, other);
    if (folds_case_ && folder.StableFileNumbers()) {
      const platform::FileStamp own = platform::StampOfFile(folder, name);
      const platform::FileStamp spelled = platform::StampOfFile(folder, other);
      if (own.Found && spelled.Found && own.Identity != spelled.Identity) folder.NoteUnstableFileNumbers();
    }
    break;
  }
  if (folds_case_) {
    folded_.Clear();
    names_.ForEach([this](std::string_view name, const NameState&) {
      exact_[name] = true;
      key_.assign(name);
      mp3tidy::FoldCp1252(&key_);
      ++folded_[key_].Entries;
    });
    std::swap(names_, folded_);
  }
  // Each file of the list may give the folder one new name, about as long
  // as its old one: room for them all now, so that the tables never move
  // while the folder is planned.
  std::size_t list_bytes = 0;
  for (const Text& name : file_list_) list_bytes += name.size();
  const std::size_t room = list_bytes + list_bytes / 4;
  names_.Reserve(names_.Size() + file_list_.size(), names_.Bytes() + room);
  if (folds_case_) exact_.Reserve(exact_.Size() + file_list_.size(), exact_.Bytes() + room);
  return scanned;
}

void FolderPlan::MakeFileList() {
  const auto text_of = [this](const ListedName& listed) {
    return std::string_view(listed_bytes_).substr(listed.Offset, listed.Length);
  };
  // Byte order, as CompareText orders names: where the heads differ, they
  // tell (a byte past the end of a name counts as zero, and names hold no
  // zero byte, but a tie still goes to the whole names).
  const char* bytes = listed_bytes_.data();
  const auto less = [bytes](const ListedName& a, const ListedName& b) {
    if (a.Head[0] != b.Head[0]) return a.Head[0] < b.Head[0];
    if (a.Head[1] != b.Head[1]) return a.Head[1] < b.Head[1];
    // The first sixteen bytes are the same: the rest decides, then the
    // length (a name that ends first is the smaller).
    const std::size_t shorter = std::min(a.Length, b.Length);
    if (shorter > 16) {
      const int order = std::memcmp(bytes + a.Offset + 16, bytes + b.Offset + 16, shorter - 16);
      if (order != 0) return order < 0;
    }
    return a.Length < b.Length;
  };
  const std::size_t count = std::min(listed_.size(), capacity_);
  if (count < listed_.size())
    std::partial_sort(listed_.begin(), listed_.begin() + static_cast<std::ptrdiff_t>(count), listed_.end(), less);
  else
    std::sort(listed_.begin(), listed_.end(), less);
  // The texts of the last list are filled again, keeping their room. Most
  // folders hold only names the system spells as the program does: then
  // there are no spellings to keep.
  const bool natives = !listed_natives_.empty();
  natives_.resize(natives ? std::max(natives_.size(), count) : 0);
  list_entries_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    list_entries_[i] = listed_[i].Entry;
    if (natives)
      natives_[i].assign(std::string_view(listed_natives_).substr(listed_[i].NativeOffset, listed_[i].NativeLength));
    if (spare_names_.empty()) {
      file_list_.emplace_back(text_of(listed_[i]));
    } else {
      file_list_.push_back(std::move(spare_names_.back()));
      spare_names_.pop_back();
      file_list_.back().assign(text_of(listed_[i]));
    }
  }
}

std::string_view FolderPlan::Key(const Text& name) const {
  if (!folds_case_) return name;
  key_.assign(name);
  mp3tidy::FoldCp1252(&key_);
  return key_;
}

const FolderPlan::NameState* FolderPlan::Find(const Text& name) const { return names_.Find(Key(name)); }

int FolderPlan::Entries(const Text& name) const {
  const NameState* state = Find(name);
  return state == nullptr ? 0 : state->Entries;
}

bool FolderPlan::HasExactEntry(const Text& name) const {
  if (!folds_case_) return Entries(name) != 0;
  const bool* present = exact_.Find(name);
  return present != nullptr && *present;
}

void FolderPlan::AddEntry(const Text& name) {
  if (folds_case_) {
    bool& present = exact_[name];
    if (present) return;
    present = true;
  }
  NameState& state = names_[Key(name)];
  ++state.Entries;
  state.TakenByRun = true;
}

void FolderPlan::RemoveEntry(const Text& name) {
  if (folds_case_) {
    bool* present = exact_.Find(name);
    if (present == nullptr || !*present) return;
    *present = false;
  }
  NameState* state = names_.Find(Key(name));
  if (state != nullptr && state->Entries > 0) --state->Entries;
}

void FolderPlan::RemoveListedEntry(std::size_t index, const Text& name) {
  // The scan noted which entry holds each listed name: no search for it.
  // Where the file system ignores case, the tables were made anew.
  if (!folds_case_ && index < list_entries_.size()) {
    NameState& state = names_.At(list_entries_[index]);
    if (state.Entries > 0) --state.Entries;
    return;
  }
  RemoveEntry(name);
}

bool FolderPlan::IsOwnEntry(const Text& old_name, const Text& new_name) const {
  if (old_name == new_name) return true;
  // Another spelling of the same entry: it differs only in case, no entry
  // is spelled exactly so, and the old entry is the only one it answers to.
  return folds_case_ && FoldedName(old_name) == FoldedName(new_name) && !HasExactEntry(new_name) &&
         Entries(new_name) == 1 && HasExactEntry(old_name);
}

RefusalReason FolderPlan::TakenReason(const Text& name) const {
  const NameState* state = Find(name);
  return state != nullptr && state->TakenByRun ? RefusalReason::NameTakenByEarlierFile
                                               : RefusalReason::NameTakenByOtherFile;
}

void FolderPlan::Refuse(PlannedChange* change, RefusalReason reason, bool old_name) const {
  change->Action = PlanAction::Refused;
  change->Reason = reason;
  change->OldNameAtFault = old_name;
  if (reason == RefusalReason::InvalidName) {
    const Text& name = old_name ? change->OldName : change->NewName;
    change->BadCharacter = RefusedCharacter(name);
  }
}

RefusalReason FolderPlan::NameProblem(const Text& name) const {
  if (!IsBareName(name)) return Length(name) > kLongestName ? RefusalReason::NameTooLong : RefusalReason::InvalidName;
  if (!platform::IsStorableName(name)) return RefusalReason::InvalidName;
  return folder_->NameFits(name) ? RefusalReason::None : RefusalReason::NameTooLongForDisk;
}

void FolderPlan::PlanRename(PlannedChange* change, std::size_t index) {
  const Text& OldName = change->OldName;
  const Text& NewName = change->NewName;
  // The commit pass renames only what IsRenameAllowed lets through, and
  // the rename itself refuses names the system would change or misread.
  if (OldName == NewName) return;
  if (const RefusalReason problem = NameProblem(OldName); problem != RefusalReason::None) {
    Refuse(change, problem, true);
    return;
  }
  if (const RefusalReason problem = NameProblem(NewName); problem != RefusalReason::None) {
    Refuse(change, problem, false);
    return;
  }
  if (Entries(NewName) != 0 && !IsOwnEntry(OldName, NewName)) {
    Refuse(change, TakenReason(NewName), false);
    return;
  }
  if (!writable_.Ok()) {
    change->Failure = writable_;
    Refuse(change, RefusalReason::FolderNotWritable, false);
    return;
  }
  change->Action = PlanAction::Rename;
  RemoveListedEntry(index, OldName);
  AddEntry(NewName);
}

void FolderPlan::PlanCopy(PlannedChange* change_out, TaggedSource* out) {
  PlannedChange& change = *change_out;
  const Text& OldName = change.OldName;
  const Text& NewName = change.NewName;
  // The same steps as the commit pass: open the source and decide its cut,
  // then check the new name, then whether it is free or the source itself.
  if (!IsBareName(OldName)) {
    Refuse(&change, NameProblem(OldName), true);
    return;
  }
  TaggedSource source = OpenTaggedSource(*folder_, OldName, &change.Cuts);
  if (!source.Opened) {
    change.Failure = source.Failure;
    Refuse(&change, RefusalReason::NotReadable, true);
    return;
  }
  change.Size = source.File.Size;
  const bool cuts_nothing = source.Kept.Start == 0 && source.Kept.End == source.File.Size;
  if (const RefusalReason problem = NameProblem(NewName); problem != RefusalReason::None) {
    Refuse(&change, problem, false);
  } else if (IsOwnEntry(OldName, NewName)) {
    // The file itself: rewritten only when something is cut.
    change.Action = cuts_nothing ? PlanAction::Unchanged : PlanAction::Copy;
    change.InPlace = true;
  } else if (Entries(NewName) != 0) {
    Refuse(&change, TakenReason(NewName), false);
  } else {
    change.Action = cuts_nothing ? PlanAction::CopyUnchanged : PlanAction::Copy;
    AddEntry(NewName);
  }
  if (change.Action != PlanAction::Refused && change.Action != PlanAction::Unchanged && !writable_.Ok()) {
    if (!change.InPlace) RemoveEntry(NewName);
    change.Failure = writable_;
    Refuse(&change, RefusalReason::FolderNotWritable, false);
  }
  // The source goes to the caller also for a refused copy: the window shows
  // what it found in every file it handles.
  if (out != nullptr) {
    *out = std::move(source);
  } else {
    CloseTaggedSource(&source);
  }
}

PlannedChange FolderPlan::Next(TaggedSource* source) {
  PlannedChange change;
  Next(&change, source);
  return change;
}

void FolderPlan::Next(PlannedChange* change, TaggedSource* source) {
  const std::size_t index = next_++;
  change->OldName = file_list_[index];
  if (natives_.empty())
    change->OldNative.clear();
  else
    change->OldNative = natives_[index];
  if (!named_[index]) {
    new_names_[index].assign(pass_.ComputeNewNameView(change->OldName));
    named_[index] = true;
  }
  change->NewName = new_names_[index];
  change->Action = PlanAction::Unchanged;
  change->Reason = RefusalReason::None;
  change->OldNameAtFault = false;
  change->BadCharacter = 0;
  change->Size = 0;
  change->Cuts.clear();
  change->InPlace = false;
  change->Failure = platform::Success();
  if (options_.DeleteTag == 1)
    PlanCopy(change, source);
  else
    PlanRename(change, index);
}

void FolderPlan::Rewind(const PlannedChange& change) {
  Failed(change);
  --next_;
}

void FolderPlan::Failed(const PlannedChange& change) {
  // The model goes back to the folder as it was before the change, but
  // for the new name's mark, which no longer matters once it is free.
  if (change.Action == PlanAction::Rename) {
    RemoveEntry(change.NewName);
    AddEntry(change.OldName);
    names_[Key(change.OldName)].TakenByRun = false;
  } else if ((change.Action == PlanAction::Copy || change.Action == PlanAction::CopyUnchanged) &&
             change.OldName != change.NewName && HasExactEntry(change.NewName) &&
             !IsOwnEntry(change.OldName, change.NewName)) {
    RemoveEntry(change.NewName);
  }
}

}  // namespace mp3tidy
