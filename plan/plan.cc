#include "plan/plan.h"

#include <queue>

#include "platform/files.h"
#include "text/bare_name.h"

namespace mp3tidy {
namespace {

struct ByteOrder {
  bool operator()(const Text& a, const Text& b) const { return CompareText(a, b) == Order::Less; }
};

// Keeps the smallest names in byte order, never more than the capacity,
// however large the directory is: a bounded max-heap.
class SmallestNames {
 public:
  explicit SmallestNames(std::size_t capacity) : capacity_(capacity) {}
  void Offer(const Text& name) {
    if (name.empty() || capacity_ == 0) return;
    if (heap_.size() < capacity_) {
      heap_.push(name);
    } else if (CompareText(name, heap_.top()) == Order::Less) {
      heap_.pop();
      heap_.push(name);
    }
  }
  std::vector<Text> Sorted() {
    std::vector<Text> list;
    list.reserve(heap_.size());
    while (!heap_.empty()) {
      list.push_back(heap_.top());
      heap_.pop();
    }
    SortNames(list, static_cast<long long>(list.size()));
    return list;
  }

 private:
  std::size_t capacity_;
  std::priority_queue<Text, std::vector<Text>, ByteOrder> heap_;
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

}  // namespace

std::vector<Text> ScanFileList(std::size_t capacity) {
  SmallestNames smallest(capacity);
  platform::ScanMp3Names([&](const std::string& name) { smallest.Offer(name); });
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

Text FoldedName(const Text& name) {
  Text folded = name;
  for (char& c : folded) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
      c = static_cast<char>(byte - 0x20);
    else if (byte == 0x9A || byte == 0x9C || byte == 0x9E)
      c = static_cast<char>(byte - 0x10);
    else if (byte == 0xFF)
      c = static_cast<char>(0x9F);
  }
  return folded;
}

FolderPlan::FolderPlan(const RenameOptions& options) : options_(options), pass_(options) {}

void FolderPlan::Start() {
  file_list_.clear();
  next_ = 0;
  exact_.clear();
  folded_.clear();
  taken_by_run_.clear();
  folds_case_ = false;

  // One walk over the folder gives both the list and every other name.
  SmallestNames smallest(kFileListCapacity);
  platform::ScanFolderEntries([&](const std::string& name, bool listed) {
    if (listed) smallest.Offer(name);
    exact_.insert(name);
  });
  file_list_ = smallest.Sorted();

  // Whether the file system ignores case: a listed name asked for in its
  // other case, where no entry is spelled so, still answers.
  for (const Text& name : file_list_) {
    if (!HasLetter(name)) continue;
    const Text other = OtherCase(name);
    if (exact_.count(other) != 0) continue;
    folds_case_ = platform::NameExists(other);
    break;
  }
  if (folds_case_)
    for (const Text& name : exact_) ++folded_[FoldedName(name)];
}

Text FolderPlan::Key(const Text& name) const { return folds_case_ ? FoldedName(name) : name; }

int FolderPlan::Entries(const Text& name) const {
  if (!folds_case_) return HasExactEntry(name) ? 1 : 0;
  const auto found = folded_.find(FoldedName(name));
  return found == folded_.end() ? 0 : found->second;
}

void FolderPlan::AddEntry(const Text& name) {
  if (exact_.insert(name).second && folds_case_) ++folded_[FoldedName(name)];
  taken_by_run_.insert(Key(name));
}

void FolderPlan::RemoveEntry(const Text& name) {
  if (exact_.erase(name) == 0 || !folds_case_) return;
  const auto found = folded_.find(FoldedName(name));
  if (found != folded_.end() && --found->second == 0) folded_.erase(found);
}

bool FolderPlan::IsOwnEntry(const Text& old_name, const Text& new_name) const {
  if (old_name == new_name) return true;
  // Another spelling of the same entry: it differs only in case, no entry
  // is spelled exactly so, and the old entry is the only one it answers to.
  return folds_case_ && FoldedName(old_name) == FoldedName(new_name) && !HasExactEntry(new_name) &&
         Entries(new_name) == 1 && HasExactEntry(old_name);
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

namespace {

// Why the program refuses a name for a rename or a copy, if it does.
RefusalReason BareNameProblem(const Text& name) {
  if (IsBareName(name)) return platform::IsStorableName(name) ? RefusalReason::None : RefusalReason::InvalidName;
  return Length(name) > kLongestName ? RefusalReason::NameTooLong : RefusalReason::InvalidName;
}

}  // namespace

PlannedChange FolderPlan::PlanRename(const Text& OldName, const Text& NewName) {
  PlannedChange change;
  change.OldName = OldName;
  change.NewName = NewName;
  // The commit pass renames only what IsRenameAllowed lets through, and
  // the rename itself refuses names the system would change or misread.
  if (OldName == NewName) return change;
  if (const RefusalReason problem = BareNameProblem(OldName); problem != RefusalReason::None) {
    Refuse(&change, problem, true);
    return change;
  }
  if (const RefusalReason problem = BareNameProblem(NewName); problem != RefusalReason::None) {
    Refuse(&change, problem, false);
    return change;
  }
  if (Entries(NewName) != 0 && !IsOwnEntry(OldName, NewName)) {
    Refuse(&change,
           taken_by_run_.count(Key(NewName)) != 0 ? RefusalReason::NameTakenByEarlierFile
                                                 : RefusalReason::NameTakenByOtherFile,
           false);
    return change;
  }
  change.Action = PlanAction::Rename;
  RemoveEntry(OldName);
  AddEntry(NewName);
  return change;
}

PlannedChange FolderPlan::PlanCopy(const Text& OldName, const Text& NewName, TaggedSource* out) {
  PlannedChange change;
  change.OldName = OldName;
  change.NewName = NewName;
  // The same steps as the commit pass: open the source and decide its cut,
  // then check the new name, then whether it is free or the source itself.
  if (!IsBareName(OldName)) {
    Refuse(&change, BareNameProblem(OldName), true);
    return change;
  }
  TaggedSource source;
  source.Opened = platform::OpenInputFile(OldName, &source.File);
  if (!source.Opened) {
    Refuse(&change, RefusalReason::NotReadable, true);
    return change;
  }
  change.Size = source.File.size;
  source.Kept = KeptRange{0, source.File.size, false};
  {
    const platform::InputFile& file = source.File;
    const ReadBytes read = [&file](std::int64_t offset, unsigned char* buffer, std::int64_t count) {
      return platform::ReadInputFile(file, offset, buffer, count);
    };
    if (!FindKeptRange(file.size, read, &source.Kept, kLeadingScanChunk, &change.Cuts)) {
      // A read error that hides the tags gives a whole copy.
      source.Kept = KeptRange{0, file.size, false};
      change.Cuts.clear();
    }
  }
  const bool cuts_nothing = source.Kept.start == 0 && source.Kept.end == source.File.size;
  if (const RefusalReason problem = BareNameProblem(NewName); problem != RefusalReason::None) {
    Refuse(&change, problem, false);
  } else if (IsOwnEntry(OldName, NewName)) {
    // The file itself: rewritten only when something is cut.
    change.Action = cuts_nothing ? PlanAction::Unchanged : PlanAction::Copy;
  } else if (Entries(NewName) != 0) {
    Refuse(&change,
           taken_by_run_.count(Key(NewName)) != 0 ? RefusalReason::NameTakenByEarlierFile
                                                 : RefusalReason::NameTakenByOtherFile,
           false);
  } else {
    change.Action = cuts_nothing ? PlanAction::CopyUnchanged : PlanAction::Copy;
    AddEntry(NewName);
  }
  if (out != nullptr && change.Action != PlanAction::Refused) {
    *out = std::move(source);
  } else {
    CloseTaggedSource(&source);
  }
  return change;
}

PlannedChange FolderPlan::Next(TaggedSource* source) {
  const Text& OldName = file_list_[next_++];
  const Text NewName(pass_.ComputeNewNameView(OldName));
  return options_.DeleteTag == 1 ? PlanCopy(OldName, NewName, source) : PlanRename(OldName, NewName);
}

void FolderPlan::Failed(const PlannedChange& change) {
  if (change.Action == PlanAction::Rename) {
    RemoveEntry(change.NewName);
    taken_by_run_.erase(Key(change.NewName));
    AddEntry(change.OldName);
    taken_by_run_.erase(Key(change.OldName));
  } else if ((change.Action == PlanAction::Copy || change.Action == PlanAction::CopyUnchanged) &&
             change.OldName != change.NewName && !IsOwnEntry(change.OldName, change.NewName)) {
    RemoveEntry(change.NewName);
    taken_by_run_.erase(Key(change.NewName));
  }
}

}  // namespace mp3tidy
