// SPDX-License-Identifier: MIT
// What a commit pass will do to each file of a folder, worked out before it
// runs: the new name, and whether the file is renamed, copied without its
// tags (and which blocks the copy loses), left as it is, or refused, and why.
//
// The window's commit pass and this plan make the same decisions in the same
// order: the file list of the scan, the checks of the rename and of the
// tag-free copy, and the folder as each earlier file of the run left it (a
// rename frees its old name and takes its new one; a copy takes its name).
// The plan keeps a model of the folder's names for that: every entry of the
// folder, spelled exactly, or, where the file system ignores case, by their
// letters in one case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "normaliser/normaliser.h"
#include "plan/name_table.h"
#include "plan/rename_options.h"
#include "platform/folder.h"
#include "platform/status.h"
#include "tags/tag_free_copy.h"
#include "tags/tag_rules.h"
#include "text/text.h"

namespace mp3tidy {

// The window's file list never holds more names than this; the
// command-line program lists every file.
constexpr std::size_t kFileListCapacity = 25000;
constexpr std::size_t kNoCapacity = static_cast<std::size_t>(-1);

// The "*.mp3" names of the folder in byte order. When there are more than
// the capacity, the first ones in byte order are kept.
std::vector<Text> ScanFileList(const platform::Folder& folder, std::size_t capacity = kFileListCapacity);

// Whether the driver may rename old_name to new_name: both bare names of at
// most 127 characters with no wildcard, path separator or zero byte, and not
// "." or "..", and different from each other.
bool IsRenameAllowed(const Text& old_name, const Text& new_name);

enum class PlanAction {
  Unchanged,      // the file keeps its name and content
  Rename,         // renamed to the new name
  Copy,           // a copy without tags under the new name (or the file rewritten without them)
  CopyUnchanged,  // a whole copy under the new name: nothing to cut
  Refused,        // left as it is, for the reason given
};

enum class RefusalReason {
  None,
  NameTakenByOtherFile,    // another entry of the folder has the new name
  NameTakenByEarlierFile,  // an earlier file of this run took the new name
  NameTooLong,             // more than 127 characters
  NameTooLongForDisk,      // longer than the folder's file system allows
  InvalidName,             // a character or form the program or the system refuses
  NotReadable,             // the file cannot be opened for reading
  FolderNotWritable,       // the user may not change the folder's entries
};

struct PlannedChange {
  Text OldName;
  Text NewName;
  // The old name as the system spells it, where OldName is not that name
  // (it has characters outside Windows-1252, shown as "?"); else empty.
  std::string OldNative;
  PlanAction Action = PlanAction::Unchanged;
  RefusalReason Reason = RefusalReason::None;
  // For NameTooLong and InvalidName: whether the old name is at fault
  // (else the new one), and for InvalidName the character (0 for a form
  // such as a trailing dot or a device name).
  bool OldNameAtFault = false;
  char BadCharacter = 0;
  // For copies: the source's size and what is cut, front first, and
  // whether the new name is the file itself (rewritten in place).
  std::int64_t Size = 0;
  std::vector<CutBlock> Cuts;
  bool InPlace = false;
  // For NotReadable and FolderNotWritable: what the system said.
  platform::Status Failure;
};

// Why the system would refuse a name the program otherwise accepts
// (Windows: <>:"| and control characters, a trailing dot or blank, device
// names); the character, or 0 for a form. Only consulted for names that
// the platform refuses.
char RefusedCharacter(const Text& name);

// The folding of letters to one case that file systems ignoring case apply
// to Windows-1252 names.
Text FoldedName(const Text& name);

// The plan of a folder under one set of options. Start() scans the
// folder; then Next() gives the change for each file of the list in order,
// assuming that every earlier planned change was made. A change that then
// fails is reported with Failed(), so that the model follows the folder as
// it is.
class FolderPlan {
 public:
  // The file list holds at most capacity names.
  explicit FolderPlan(const RenameOptions& options, std::size_t capacity = kFileListCapacity);

  // Scans the folder, which must stay open while the plan is used: the
  // file list, every entry's name, whether the file system ignores case
  // and whether the user may change it. A folder that cannot be listed
  // gives its failure (Unreadable) and an empty list. With file_list, that
  // is the list (the window's, made when it started).
  platform::Status Start(platform::Folder& folder, const std::vector<Text>* file_list = nullptr);
  const std::vector<Text>& FileList() const { return file_list_; }
  // The folder's subfolders (no links, none hidden) as the system spells
  // their names, in byte order.
  const std::vector<std::string>& Subfolders() const { return subfolders_; }
  // Temporary files that earlier runs left, as the system spells them.
  const std::vector<std::string>& Leftovers() const { return leftovers_; }
  bool FoldsCase() const { return folds_case_; }

  // The change for the next file of the list. For copies the source, when
  // it could be opened, stays open in *source (when given) for the caller
  // to write and close, also for a refused copy; otherwise it is closed
  // here.
  PlannedChange Next(TaggedSource* source = nullptr);
  // The same into *change, whose texts keep their room from one file to the
  // next.
  void Next(PlannedChange* change, TaggedSource* source = nullptr);
  bool HasNext() const { return next_ < file_list_.size(); }

  // Where the next Next() plans: the index of its file in the list.
  std::size_t Position() const { return next_; }

  // The change last given by Next() could not be made.
  void Failed(const PlannedChange& change);
  // Takes back the change last given by Next(), not made yet, so that the
  // next Next() plans its file again. Changes planned ahead of the one
  // being made are taken back last first when that one fails.
  void Rewind(const PlannedChange& change);

 private:
  // What the model knows of a name (by its key: the name, or where the
  // file system ignores case, its folded spelling).
  struct NameState {
    int Entries = 0;          // entries that answer to it
    bool TakenByRun = false;  // this run gave it, to tell it from those found
  };
  // The name as the model keys it: the name itself or, where the file
  // system ignores case, its folded spelling (in key_, until the next call).
  std::string_view Key(const Text& name) const;
  const NameState* Find(const Text& name) const;
  int Entries(const Text& name) const;
  bool HasExactEntry(const Text& name) const;
  void AddEntry(const Text& name);
  void RemoveEntry(const Text& name);
  // RemoveEntry for the file of the list at index, under its listed name.
  void RemoveListedEntry(std::size_t index, const Text& name);
  // Whether new_name is another spelling of old_name's own entry.
  bool IsOwnEntry(const Text& old_name, const Text& new_name) const;
  RefusalReason TakenReason(const Text& name) const;
  void Refuse(PlannedChange* change, RefusalReason reason, bool old_name) const;
  // Why the program or the folder's file system refuses a name, if it does.
  RefusalReason NameProblem(const Text& name) const;
  void PlanRename(PlannedChange* change, std::size_t index);
  void PlanCopy(PlannedChange* change_out, TaggedSource* out);
  // Sorts the listed names of the scan into the file list.
  void MakeFileList();

  RenameOptions options_;
  NamePass pass_;
  std::size_t capacity_;
  platform::Folder* folder_ = nullptr;
  platform::Status writable_;  // success when the user may change the folder
  std::vector<Text> file_list_;
  // The new name of each file of the list, worked out once: a change
  // planned again after a failure takes it from here.
  std::vector<Text> new_names_;
  std::vector<bool> named_;
  std::vector<std::string> subfolders_;
  std::vector<std::string> leftovers_;
  std::size_t next_ = 0;
  bool folds_case_ = false;
  NameTable<NameState> names_;
  // Where the file system ignores case: the exact spellings of the entries
  // (true while the folder has one so spelled).
  NameTable<bool> exact_;
  // Everything below is kept from one folder to the next for its room, so
  // that planning folder after folder costs no allocation per file.
  NameTable<NameState> folded_;  // the folded table while it is made
  struct ListedName {
    // The first sixteen bytes as two numbers that order as the bytes do
    // (zeros past the end): most comparisons of the sort end there.
    std::uint64_t Head[2];
    std::size_t Offset, Length;              // in listed_bytes_
    std::size_t NativeOffset, NativeLength;  // in listed_natives_, where the name is not the system's
    std::size_t Entry;                       // its entry in names_ as the scan made it
  };
  std::vector<ListedName> listed_;  // the listed entries of the scan
  std::string listed_bytes_;        // their names, end to end
  std::string listed_natives_;      // the system's spellings that differ, end to end
  // By file list index: the entry of the name in names_ as the scan made
  // it (empty where the caller gave the list).
  std::vector<std::size_t> list_entries_;
  std::vector<std::string> natives_;  // by file list index: the system's spelling where it differs (empty: none does)
  std::vector<Text> spare_names_;     // the texts of earlier file lists
  mutable Text key_;
};

}  // namespace mp3tidy
