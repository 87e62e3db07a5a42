// SPDX-License-Identifier: MIT
// The Windows file layer against real files, run under Wine or on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/fingerprint.h"
#include "platform/start.h"
#include "platform/state_files.h"
#include "platform/system.h"
#include "platform/win32/temporary_names.h"
#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_names.h"
#include "platform/win32/win32_test_support.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using testing_support::FileExists;
using testing_support::HereFolder;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;
using win32_testing::EntryExists;
using win32_testing::RunningUnderWine;
using win32_testing::ScopedLink;
using win32_testing::SetAttributes;

// Collects what ScanMp3Names hands out in the work directory and sorts it, so the expectations do
// not depend on the order the directory listing returns. The sort is by byte value, so upper-case
// names come before lower-case ones.
std::vector<std::string> Scan() {
  std::vector<std::string> names;
  EXPECT_TRUE(ScanMp3Names(HereFolder(), [&](const std::string& name) { names.push_back(name); }).Ok());
  std::sort(names.begin(), names.end());
  return names;
}

// Uses the unchecked form of RenameNoReplace, with no stamp, so only the name rules and the
// no-replace rule can make it fail.
bool Renamed(const std::string& old_name, const std::string& new_name) {
  return RenameNoReplace(HereFolder(), old_name, new_name).Ok();
}

// Succeeds only if OpenInputFile accepts the name in the work directory. The file is closed again
// at once, so a later rename or removal in the same test is not blocked.
bool Opened(const std::string& name) {
  const Folder here = HereFolder();
  InputFile file;
  if (!OpenInputFile(here, name, &file).Ok()) return false;
  CloseInputFile(&file);
  return true;
}

// A copy of [start, end of file) of from under to, announced as what the
// name is now.
Status CopyRange(const std::string& from, std::int64_t start, const std::string& to, std::int64_t end = -1) {
  // The source stays open for the whole write. CheckOutputName is asked first so that a rewrite of
  // the source under its own name, in any case, is announced as SameFile. Every other name is
  // announced as Free. An existing other file therefore reaches WriteFileRange as Free and is
  // refused there, never replaced. An end of -1 stands for the source's size, so "s.mp3", 4 on a
  // 13-byte file copies bytes 4 to 12.
  const Folder here = HereFolder();
  InputFile source;
  if (const Status opened = OpenInputFile(here, from, &source); !opened.Ok()) return opened;
  const OutputName expected =
      CheckOutputName(source, to) == OutputName::SameFile ? OutputName::SameFile : OutputName::Free;
  const Status written = WriteFileRange(source, start, end < 0 ? source.Size : end, to, expected);
  CloseInputFile(&source);
  return written;
}

// Each name is checked on its own, so a failure reports the offending name through the streamed
// message.
TEST(Win32NamesTest, RefusesNamesWindowsWouldAlterOrTreatAsDevices) {
  struct Case {
    const char* Name;
    bool Exact;
  };
  const Case cases[] = {
      {"a.mp3", true},
      {"EN  M\xFCller -- Titel.mp3", true},
      {" leading blank.mp3", true},
      {"CONSOLE.mp3", true},
      {"COM10.mp3", true},
      {"nul-song.mp3", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a.mp3.", false},
      {"a.mp3 ", false},
      {"a<b.mp3", false},
      {"a>b.mp3", false},
      {"a:b.mp3", false},
      {"a\"b.mp3", false},
      {"a|b.mp3", false},
      {"a?b.mp3", false},
      {"a*b.mp3", false},
      {"sub/a.mp3", false},
      {"sub\\a.mp3", false},
      {"tab\there.mp3", false},
      {"NUL.mp3", false},
      {"nul", false},
      {"Con .mp3", false},
      {"aux.tar.mp3", false},
      {"COM1.mp3", false},
      {"lpt9", false},
      {"COM\xB9.mp3", false},
      {"CONOUT$.mp3", false},
  };
  // Accepted names show that a device name counts only when the part before the first dot, with
  // trailing blanks dropped, is the device itself. "CONSOLE", "COM10" and "nul-song" pass, while
  // "Con .mp3" and "aux.tar.mp3" do not. Names Windows would silently alter are refused: a
  // trailing dot or blank, a reserved character, a path separator, or a control character.
  for (const Case& c : cases) EXPECT_EQ(IsExactWindowsName(c.Name), c.Exact) << c.Name;
}

// The names cover each rule in IsListed. Case does not matter in the extension, "x.mp3x" and
// "x.mp3.txt" fail the four-character tail test, and hidden or system files are dropped. A
// read-only file is still listed, and a directory named like an mp3 is not.
TEST(Win32FilesTest, ScanListsPlainVisibleMp3FilesByTheirLongNames) {
  testing_support::ScopedWorkDir dir;
  for (const char* name :
       {"a.mp3", "B.MP3", "c.Mp3", "ro.mp3", "x.mp3x", "x.mp3.txt", "y.mp4", "hidden.mp3", "system.mp3"})
    WriteFile(name, "");
  ASSERT_TRUE(CreateDirectoryW(L"folder.mp3", nullptr));
  SetAttributes("ro.mp3", FILE_ATTRIBUTE_READONLY);
  SetAttributes("hidden.mp3", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes("system.mp3", FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(Scan(), (std::vector<std::string>{"B.MP3", "a.mp3", "c.Mp3", "ro.mp3"}));
  // Clears read-only again, so the work directory can be removed when the test ends.
  SetAttributes("ro.mp3", FILE_ATTRIBUTE_NORMAL);
}

// The expected kinds follow the order of checks in ScanFolderEntries. The "-old.bak" name fails
// the ".tmp" tail and comes out as other. A dotted or hidden folder is other too. Only a folder or
// leftover carries its native UTF-8 name; a listed name that lost no character carries an empty
// one.
TEST(Win32FilesTest, FolderEntriesAreSortedIntoTheirKinds) {
  testing_support::ScopedWorkDir dir;
  const std::string leftover = win32::OwnTemporaryPrefix() + "0000abcd.tmp";
  const std::string aside = win32::OwnTemporaryPrefix() + "0000abcd-old.bak";
  for (const std::string& name : {std::string("a.mp3"), std::string("b.txt"), leftover, aside}) WriteFile(name, "");
  SetAttributes(leftover, FILE_ATTRIBUTE_HIDDEN);  // as the program makes them
  for (const wchar_t* folder : {L"sub", L".dotted", L"hidden"}) ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
  SetAttributes("hidden", FILE_ATTRIBUTE_HIDDEN);
  std::vector<std::string> seen;
  ASSERT_TRUE(ScanFolderEntries(HereFolder(), [&](const std::string& name, EntryKind kind, const std::string& native) {
                // Indexes by the enum's value, so the array must follow the numbering of Listed,
                // Folder, Leftover and Other.
                const char* kinds[] = {"listed", "folder", "leftover", "other"};
                seen.push_back(name + " " + kinds[static_cast<int>(kind)] + " " + native);
              }).Ok());
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> expected = {".dotted other ",
                                       aside + " other ",
                                       leftover + " leftover " + leftover,
                                       "a.mp3 listed ",
                                       "b.txt other ",
                                       "hidden other ",
                                       "sub folder sub"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

// The three names sort as "?", "A", then the byte 0xC4, because strings compare their characters
// as unsigned bytes.
TEST(Win32FilesTest, ScanGivesWindows1252NamesAndMarksForeignCharacters) {
  testing_support::ScopedWorkDir dir;
  WriteFile("\xC4rger.mp3", "");  // Ärger
  // "Ă" has no Windows-1252 byte; the ANSI calls would turn it into "A".
  CloseHandle(
      CreateFileW(L"\x0102"
                  L"b.mp3",
                  GENERIC_WRITE,
                  0,
                  nullptr,
                  CREATE_NEW,
                  0,
                  nullptr));
  // A second file whose narrowed name would clash with the "?" spelling if the marked name were
  // ever widened back carelessly.
  WriteFile("Ab.mp3", "A");
  EXPECT_EQ(Scan(), (std::vector<std::string>{"?b.mp3", "Ab.mp3", "\xC4rger.mp3"}));
  // The marked name can never address the other file.
  EXPECT_FALSE(Renamed("?b.mp3", "c.mp3"));
  EXPECT_FALSE(Opened("?b.mp3"));
  // Confirms that neither refused call touched the neighbouring file.
  EXPECT_EQ(ReadFile("Ab.mp3"), "A");
}

// On a case-insensitive folder, "B.MP3" is the same entry as "b.mp3". The target is not free and
// belongs to another file, so RenameNoReplace reports Exists rather than letting the rename
// replace it.
TEST(Win32FilesTest, RenameNeverReplacesAndRefusesAlteredNames) {
  testing_support::ScopedWorkDir dir;
  WriteFile("a.mp3", "A");
  WriteFile("b.mp3", "B");
  const Folder here = HereFolder();
  EXPECT_EQ(RenameNoReplace(here, "a.mp3", "b.mp3").Kind, ErrorKind::Exists);
  EXPECT_EQ(RenameNoReplace(here, "a.mp3", "B.MP3").Kind, ErrorKind::Exists);  // the same name to Windows
  // A missing source fails in OpenCheckedEntry, before the target is looked at, and comes back as
  // NotFound.
  EXPECT_EQ(RenameNoReplace(here, "missing.mp3", "c.mp3").Kind, ErrorKind::NotFound);
  for (const char* bad : {"c.mp3.", "c.mp3 ", "NUL.mp3", "c|d.mp3", "sub\\c.mp3"})
    EXPECT_FALSE(Renamed("a.mp3", bad)) << bad;
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_EQ(ReadFile("a.mp3"), "A");
  EXPECT_EQ(ReadFile("b.mp3"), "B");

  // A rename to a name outside ASCII must reach the system in UTF-16. The wide lookup that follows
  // proves the name was not stored through a code page.
  EXPECT_TRUE(Renamed("a.mp3", "M\xFCller.mp3"));
  EXPECT_EQ(GetFileAttributesW(L"M\x00FCller.mp3") != INVALID_FILE_ATTRIBUTES, true);
  // A change of case only is a rename of the file itself.
  EXPECT_TRUE(Renamed("b.mp3", "B.mp3"));
  std::vector<std::string> expected = {RunningUnderWine() ? "b.mp3" : "B.mp3", "M\xFCller.mp3"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListNames(), expected);
}

// Each case changes a.mp3 after its stamp was taken, and both the checked rename and the checked
// removal must then fail as Changed, leaving the name in place. Rewriting the content changes the
// size; a same-size replacement changes the identity; a folder is not a plain file.
// OpenCheckedEntry zeroes the fingerprint before comparing, so size and identity carry the check.
TEST(Win32FilesTest, ARenameOrRemovalOfAFileChangedSinceItsStampIsRefused) {
  struct Case {
    const char* What;
    void (*Change)();
  };
  const Case cases[] = {
      {"content rewritten", [] { WriteFile("a.mp3", "longer content"); }},
      {"replaced by another file of the same size",
       [] {
         ASSERT_TRUE(MoveFileW(L"a.mp3", L"old.mp3"));
         WriteFile("a.mp3", "A");
       }},
      {"replaced by a folder",
       [] {
         ASSERT_TRUE(DeleteFileW(L"a.mp3"));
         ASSERT_TRUE(CreateDirectoryW(L"a.mp3", nullptr));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case gets its own work directory, so a folder or "old.mp3" left by one change cannot
    // affect the next.
    testing_support::ScopedWorkDir dir;
    WriteFile("a.mp3", "A");
    const Folder here = HereFolder();
    const FileStamp stamp = StampOfFile(here, "a.mp3");
    ASSERT_TRUE(stamp.Found);
    c.Change();
    EXPECT_EQ(RenameNoReplace(here, "a.mp3", "b.mp3", &stamp).Kind, ErrorKind::Changed);
    EXPECT_EQ(RemovePlainFile(here, "a.mp3", stamp).Kind, ErrorKind::Changed);
    EXPECT_TRUE(FileExists("a.mp3"));
    EXPECT_FALSE(FileExists("b.mp3"));
  }
  // Unchanged, it goes.
  testing_support::ScopedWorkDir dir;
  WriteFile("a.mp3", "A");
  const Folder here = HereFolder();
  FileStamp stamp = StampOfFile(here, "a.mp3");
  EXPECT_TRUE(RenameNoReplace(here, "a.mp3", "b.mp3", &stamp).Ok());
  stamp = StampOfFile(here, "b.mp3");
  EXPECT_TRUE(RemovePlainFile(here, "b.mp3", stamp).Ok());
  EXPECT_EQ(ListNames(), std::vector<std::string>{});
}

// The two files have the same size and differ in one byte at 150 KiB. A Sample stamp, which sees
// the ends only, cannot tell them apart, while WholeContent can.
TEST(Win32FilesTest, StampsTellFilesApartAndFingerprintTheirContent) {
  testing_support::ScopedWorkDir dir;
  const std::string big(300 * 1024, 'x');
  std::string changed_in_the_middle = big;
  changed_in_the_middle[150 * 1024] = 'y';
  WriteFile("a.mp3", big);
  WriteFile("b.mp3", changed_in_the_middle);
  ASSERT_TRUE(CreateDirectoryW(L"dir.mp3", nullptr));
  const Folder here = HereFolder();
  const FileStamp a = StampOfFile(here, "a.mp3", StampDepth::Sample);
  const FileStamp b = StampOfFile(here, "b.mp3", StampDepth::Sample);
  ASSERT_TRUE(a.Found && b.Found);
  EXPECT_NE(a.Identity, b.Identity);
  EXPECT_EQ(a.Size, 300 * 1024);
  // A sample sees the ends only; the whole content sees the middle too.
  EXPECT_EQ(a.Fingerprint, b.Fingerprint);
  Fingerprinter whole;
  whole.Add(reinterpret_cast<const unsigned char*>(big.data()), big.size());
  // A WholeContent fingerprint must equal a Fingerprinter fed the whole file in one Add. Files and
  // buffers therefore hash the same way.
  EXPECT_EQ(StampOfFile(here, "a.mp3", StampDepth::WholeContent).Fingerprint, whole.Finish());
  EXPECT_NE(StampOfFile(here, "b.mp3", StampDepth::WholeContent).Fingerprint, whole.Finish());
  // The default depth reads no content and leaves the fingerprint at 0.
  EXPECT_EQ(StampOfFile(here, "a.mp3").Fingerprint, 0u);
  // A case-only different spelling finds the same file identity, as lookups on this folder ignore
  // case.
  EXPECT_EQ(StampOfFile(here, "A.MP3").Identity, a.Identity);
  EXPECT_TRUE(SameFile(here, a, StampOfFile(here, "a.mp3", StampDepth::Sample)));
  EXPECT_FALSE(SameFile(here, a, b));
  // A folder, a missing name and a name Windows would refuse all give a stamp with Found false,
  // not an error.
  for (const char* not_a_file : {"dir.mp3", "missing.mp3", "bad|name.mp3"})
    EXPECT_FALSE(StampOfFile(here, not_a_file).Found) << not_a_file;
}

// The limit is counted in UTF-16 units. 251 letters plus ".mp3" make 255 units and fit, while 252
// make 256 and do not. 251 euro signs also fit, though they take 753 bytes in UTF-8.
TEST(Win32FilesTest, NamesFitByTheirUtf16Length) {
  testing_support::ScopedWorkDir dir;
  const Folder here = HereFolder();
  // The euro sign is one UTF-16 unit (and three UTF-8 bytes).
  struct Case {
    std::string Name;
    bool Fits;
  };
  const Case cases[] = {{std::string(251, 'a') + ".mp3", true},
                        {std::string(252, 'a') + ".mp3", false},
                        {std::string(251, '\x80') + ".mp3", true}};
  for (const Case& c : cases) EXPECT_EQ(here.NameFits(c.Name), c.Fits) << c.Name.size();
}

// A Folder is held open through its handle. Its identity, volume and writability are asked of that
// handle, and Duplicate gives a copy that keeps working after the original is closed.
TEST(Win32FolderTest, AFolderIsKnownByItsIdentityAndHeldInPlace) {
  testing_support::ScopedWorkDir dir;
  ASSERT_TRUE(CreateDirectoryW(L"music", nullptr));
  WriteFile("music\\a.mp3", "A");
  Folder top = HereFolder();
  Folder music;
  ASSERT_TRUE(music.OpenChild(top, "music").Ok());
  EXPECT_EQ(music.Path(), top.Path() + "\\music");
  EXPECT_TRUE(IsAbsolutePath(music.Path())) << music.Path();
  EXPECT_NE(music.Identity(), top.Identity());
  EXPECT_EQ(music.Volume(), top.Volume());
  EXPECT_TRUE(music.CheckStillAtPath().Ok());
  EXPECT_TRUE(music.CheckWritable().Ok());
  Folder again;
  ASSERT_TRUE(again.Open(music.Path()).Ok());
  EXPECT_EQ(again.Identity(), music.Identity());
  Folder copy;
  ASSERT_TRUE(copy.Duplicate(music).Ok());
  music.Close();
  EXPECT_EQ(copy.Identity(), again.Identity());
  // A rename through the duplicate lands in the same directory, which proves the copy addresses
  // the folder itself and not a stale path.
  EXPECT_TRUE(RenameNoReplace(copy, "a.mp3", "b.mp3").Ok());
  EXPECT_EQ(ReadFile("music\\b.mp3"), "A");
  // OpenChild takes folders only. A file, a missing name and ".." are all refused, so it never
  // climbs above the parent.
  for (const char* not_a_folder : {"music\\b.mp3", "missing", ".."}) {
    Folder child;
    EXPECT_FALSE(child.OpenChild(top, not_a_folder).Ok()) << not_a_folder;
  }
  // While held, the folder keeps its name: Windows (and Wine) refuse to
  // move it.
  EXPECT_FALSE(MoveFileW(L"music", L"moved"));
  EXPECT_TRUE(copy.CheckStillAtPath().Ok());
}

// The folder is opened before its rights are taken away. CheckWritable must therefore look at the
// rights when it is called, not when the Folder was opened.
TEST(Win32FolderTest, AFolderTheUserMayNotAddFilesToIsNotWritable) {
  testing_support::ScopedWorkDir dir;
  ASSERT_TRUE(CreateDirectoryW(L"locked", nullptr));
  Folder locked;
  ASSERT_TRUE(locked.Open("locked").Ok());
  // Windows keeps the rights in the folder's DACL; Wine makes its DACLs
  // of the Unix mode.
  win32_testing::ScopedReadOnlyFolder read_only("locked");
  ASSERT_TRUE(read_only.Made());
  EXPECT_EQ(locked.CheckWritable().Kind, ErrorKind::AccessDenied);
}

// The folder is swapped from the Unix side while it is held. The new "music" folder holds a file
// under the same name with other content.
TEST(Win32FolderTest, AFolderSwappedMeanwhileIsNoLongerAtItsPath) {
  // Windows lets no one move a held folder; under Wine the Unix side can.
  if (!RunningUnderWine()) GTEST_SKIP() << "a held folder cannot be moved here";
  testing_support::ScopedWorkDir dir;
  ASSERT_TRUE(CreateDirectoryW(L"music", nullptr));
  WriteFile("music\\a.mp3", "mine");
  Folder music;
  ASSERT_TRUE(music.Open("music").Ok());
  const FileStamp stamp = StampOfFile(music, "a.mp3");
  ASSERT_TRUE(win32_testing::StartUnixCommand("/bin/mv music elsewhere"));
  // mv runs as a separate process, so the test waits for its result before building the
  // replacement folder.
  ASSERT_TRUE(win32_testing::WaitUntil([] { return FileExists("elsewhere\\a.mp3"); }));
  ASSERT_TRUE(CreateDirectoryW(L"music", nullptr));
  WriteFile("music\\a.mp3", "else");
  EXPECT_EQ(music.CheckStillAtPath().Kind, ErrorKind::Changed);
  // Neither a scan nor a checked rename takes the other folder's file for
  // the one planned.
  EXPECT_EQ(ScanMp3Names(music, [](const std::string&) {}).Kind, ErrorKind::Changed);
  EXPECT_EQ(RenameNoReplace(music, "a.mp3", "b.mp3", &stamp).Kind, ErrorKind::Changed);
  EXPECT_EQ(ReadFile("music\\a.mp3"), "else");
  EXPECT_EQ(ReadFile("elsewhere\\a.mp3"), "mine");
}

// OpenInputFile must not create a missing file and must refuse a directory.
TEST(Win32FileIoTest, OpenNeverCreatesAndReadsAtOffsets) {
  testing_support::ScopedWorkDir dir;
  const Folder here = HereFolder();
  InputFile file;
  EXPECT_EQ(OpenInputFile(here, "gone.mp3", &file).Kind, ErrorKind::NotFound);
  EXPECT_FALSE(FileExists("gone.mp3"));
  ASSERT_TRUE(CreateDirectoryW(L"dir.mp3", nullptr));
  EXPECT_FALSE(OpenInputFile(here, "dir.mp3", &file).Ok());

  WriteFile("s.mp3", "0123456789");
  ASSERT_TRUE(OpenInputFile(here, "s.mp3", &file).Ok());
  EXPECT_EQ(file.Size, 10);
  EXPECT_EQ(file.In, &here);
  unsigned char buffer[16] = {};
  // Reads at an offset are clipped to the end of the file. From offset 7 of a 10-byte file, 16
  // wanted gives 3, and at offset 10 a read gives 0 rather than an error.
  EXPECT_EQ(ReadInputFile(file, 7, buffer, 16), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "789");
  EXPECT_EQ(ReadInputFile(file, 2, buffer, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "2345");
  EXPECT_EQ(ReadInputFile(file, 10, buffer, 4), 0);
  CloseInputFile(&file);
  // CloseInputFile resets the handle to -1, so a closed file cannot be mistaken for an open one.
  EXPECT_EQ(file.Handle, -1);
}

// The answer comes from comparing the file behind the name with the open source, not from
// comparing names. So "S.MP3" is SameFile, and a name Windows would refuse is treated as
// OtherFile, never as Free.
TEST(Win32FileIoTest, OutputNamesAreComparedByFileIdentity) {
  testing_support::ScopedWorkDir dir;
  WriteFile("s.mp3", "S");
  WriteFile("other.mp3", "O");
  const Folder here = HereFolder();
  InputFile source;
  ASSERT_TRUE(OpenInputFile(here, "s.mp3", &source).Ok());
  EXPECT_EQ(CheckOutputName(source, "new.mp3"), OutputName::Free);
  EXPECT_EQ(CheckOutputName(source, "s.mp3"), OutputName::SameFile);
  EXPECT_EQ(CheckOutputName(source, "S.MP3"), OutputName::SameFile);
  EXPECT_EQ(CheckOutputName(source, "other.mp3"), OutputName::OtherFile);
  EXPECT_EQ(CheckOutputName(source, "bad|name.mp3"), OutputName::OtherFile);
  CloseInputFile(&source);
}

// The optional fingerprint argument receives the fingerprint of exactly the bytes written. The
// published file must not keep the hidden attribute that temporary files carry.
TEST(Win32FileIoTest, WriteFileRangePublishesOnlyCompleteNewFiles) {
  testing_support::ScopedWorkDir dir;
  WriteFile("s.mp3", "headAUDIOtail");
  WriteFile("taken.mp3", "keep");
  const Folder here = HereFolder();
  InputFile source;
  ASSERT_TRUE(OpenInputFile(here, "s.mp3", &source).Ok());
  std::uint64_t fingerprint = 0;
  EXPECT_TRUE(WriteFileRange(source, 4, 9, "cut.mp3", OutputName::Free, &fingerprint).Ok());
  EXPECT_EQ(ReadFile("cut.mp3"), "AUDIO");
  Fingerprinter expected;
  expected.Add(reinterpret_cast<const unsigned char*>("AUDIO"), 5);
  EXPECT_EQ(fingerprint, expected.Finish());
  EXPECT_EQ(GetFileAttributesW(L"cut.mp3") & FILE_ATTRIBUTE_HIDDEN, 0u);
  // A zero-length range is valid and publishes an empty file.
  EXPECT_TRUE(WriteFileRange(source, 0, 0, "empty.mp3", OutputName::Free).Ok());
  EXPECT_EQ(ReadFile("empty.mp3"), "");

  struct Case {
    std::int64_t Start, End;
    const char* Name;
    OutputName Expected;
    ErrorKind Kind;
  };
  // Each refusal must happen before anything is published. Range faults, an end past the source's
  // 13 bytes or a start after the end, are Other; a name that is taken is Exists. An announcement
  // that does not match what the name now is comes back as Changed.
  const Case refused[] = {
      {0, 13, "taken.mp3", OutputName::Free, ErrorKind::Exists},
      {0, 13, "bad.mp3.", OutputName::Free, ErrorKind::Other},
      {0, 20, "past-end.mp3", OutputName::Free, ErrorKind::Other},  // the source is shorter
      {5, 4, "backwards.mp3", OutputName::Free, ErrorKind::Other},
      // Announced as a new file, the name is the source itself: a copy that
      // undo would delete must never replace its source.
      {4, 9, "S.MP3", OutputName::Free, ErrorKind::Changed},
      {4, 9, "new.mp3", OutputName::SameFile, ErrorKind::Changed},
  };
  for (const Case& c : refused)
    EXPECT_EQ(WriteFileRange(source, c.Start, c.End, c.Name, c.Expected).Kind, c.Kind) << c.Name;
  CloseInputFile(&source);
  EXPECT_EQ(ReadFile("taken.mp3"), "keep");
  EXPECT_EQ(ReadFile("s.mp3"), "headAUDIOtail");
  // No temporary file and no half-written output is left behind.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"cut.mp3", "empty.mp3", "s.mp3", "taken.mp3"}));
}

// "S.MP3" names the source itself, so CopyRange announces SameFile. The source is then rewritten
// to bytes 4 to 8 under its existing name, and no second entry in another case appears.
TEST(Win32FileIoTest, WriteFileRangeRewritesTheOpenSourceInPlace) {
  testing_support::ScopedWorkDir dir;
  WriteFile("s.mp3", "headAUDIOtail");
  EXPECT_TRUE(CopyRange("s.mp3", 4, "S.MP3", 9).Ok());
  EXPECT_EQ(ListNames().size(), 1u);
  EXPECT_EQ(ReadFile("s.mp3"), "AUDIO");
}

// The post-decrement lets one WriteFile call through, starting at 1, and terminates the process at
// the second, when the counter is 0. Exit code 3 tells this kill apart from a normal exit.
int g_writes_before_kill = 0;
FileFault KillAtWrite(const char* call) {
  if (std::string(call) == "WriteFile" && g_writes_before_kill-- == 0) TerminateProcess(GetCurrentProcess(), 3);
  return FileFault::None;
}

// Both a new name and an in-place rewrite of the source are tried. Either way, a process killed in
// the middle of writing must leave only the original, with its content unchanged.
TEST(Win32FileIoTest, KilledRunLeavesNoTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* new_name : {"new.mp3", "old.mp3"}) {
    SCOPED_TRACE(new_name);
    testing_support::ScopedWorkDir dir;
    const std::string content(3 << 20, 'a');
    WriteFile("old.mp3", content);
    // The counter and the hook are set inside the death statement, so only the child process runs
    // with them; the parent checks the folder afterwards with the real calls.
    EXPECT_EXIT(
        {
          g_writes_before_kill = 1;
          SetFileFaultHook(KillAtWrite);
          CopyRange("old.mp3", 100, new_name);
          exit(0);
        },
        ::testing::ExitedWithCode(3),
        "");
    EXPECT_EQ(ListNames(), std::vector<std::string>{"old.mp3"});
    EXPECT_EQ(ReadFile("old.mp3"), content);
  }
}

// Puts the real system calls back when the test ends.
struct ScopedCalls {
  // Resetting both the call table and the fault hook keeps a replaced call from leaking into later
  // tests, even when an assertion ends the test early.
  ~ScopedCalls() {
    win32::SystemCalls() = win32::RealCalls();
    SetFileFaultHook(nullptr);
  }
};

// The call table entry is replaced before the work directory exists. The hook uses relative names,
// so it acts in whatever directory is current when the flush happens, which is the work directory.
TEST(Win32FileIoTest, RewriteInPlaceNeverReplacesAFileSavedMeanwhile) {
  ScopedCalls calls;
  // Another program saves its own file under the name while the copy is
  // written, the way editors save: the old file renamed to a backup, the
  // new one written under the name.
  win32::SystemCalls().FlushFileBuffers = [](HANDLE handle) -> BOOL {
    MoveFileW(L"same.mp3", L"same.bak");
    WriteFile("same.mp3", "NEWCOMER");
    return win32::RealCalls().FlushFileBuffers(handle);
  };
  testing_support::ScopedWorkDir dir;
  WriteFile("same.mp3", "TAGaudio");
  // After the flush the name holds another file, so the rewrite must fail as Changed. The newcomer
  // keeps the name, the backup keeps the original content, and no temporary file is left.
  EXPECT_EQ(CopyRange("same.mp3", 3, "same.mp3").Kind, ErrorKind::Changed);
  EXPECT_EQ(ReadFile("same.mp3"), "NEWCOMER");
  EXPECT_EQ(ReadFile("same.bak"), "TAGaudio");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"same.bak", "same.mp3"}));
}

// A rewrite in place must carry the source's attributes over to the file that replaces it.
TEST(Win32FileIoTest, RewriteInPlaceKeepsAttributes) {
  testing_support::ScopedWorkDir dir;
  WriteFile("same.mp3", "TAGaudio");
  SetAttributes("same.mp3", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  EXPECT_TRUE(CopyRange("same.mp3", 3, "same.mp3").Ok());
  EXPECT_EQ(ReadFile("same.mp3"), "audio");
  if (!RunningUnderWine()) {  // Wine keeps no such attributes on Unix files
    EXPECT_EQ(GetFileAttributesW(L"same.mp3") & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
              static_cast<DWORD>(FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
  }
  // A read-only file is left as it is.
  WriteFile("locked.mp3", "TAGaudio");
  SetAttributes("locked.mp3", FILE_ATTRIBUTE_READONLY);
  // A read-only source is refused as ReadOnly instead of being replaced, and its content stays as
  // it was.
  EXPECT_EQ(CopyRange("locked.mp3", 3, "locked.mp3").Kind, ErrorKind::ReadOnly);
  SetAttributes("locked.mp3", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile("locked.mp3"), "TAGaudio");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"locked.mp3", "same.mp3"}));
}

// Two entries whose names differ only in case are real, separate files here. A rewrite of either
// must keep both names and must never write one file's content under the other's name.
TEST(Win32FileIoTest, CaseTwinsAreNeverLostToARewrite) {
  // Possible in case-sensitive directories, on network shares and under Wine.
  testing_support::ScopedWorkDir dir;
  WriteFile("abc.mp3", "TAGlower");
  // Wine finds "ABC.mp3" as "abc.mp3"; its Unix path prefix reaches past that.
  HANDLE twin = CreateFileW(
      (win32_testing::UnixPathPrefix() + L"ABC.mp3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (twin == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this directory cannot hold names differing in case only";
  DWORD put = 0;
  ::WriteFile(twin, "TAGupper", 8, &put, nullptr);
  CloseHandle(twin);
  for (const char* name : {"ABC.mp3", "abc.mp3"}) {
    // The result is not checked, since the rewrite may be refused. Whatever happens, the listing
    // must still show both twins.
    CopyRange(name, 3, name);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"ABC.mp3", "abc.mp3"}));
  }
  // Each name still holds its own file, rewritten or not.
  for (const auto& [name, content] : {std::pair{"ABC.mp3", "upper"}, std::pair{"abc.mp3", "lower"}}) {
    const std::string now = ReadFile(name);
    EXPECT_TRUE(now == content || now == std::string("TAG") + content) << name << ": " << now;
  }
}

// Renaming a folder is refused, because the checked open takes plain files only.
TEST(Win32FilesTest, LinksAndDirectoriesAreNeverMovedOrReplaced) {
  testing_support::ScopedWorkDir dir;
  WriteFile("a.mp3", "TAGaudio");
  ASSERT_TRUE(CreateDirectoryW(L"folder.mp3", nullptr));
  EXPECT_FALSE(Renamed("folder.mp3", "moved.mp3"));
  // A dangling link at the new name is an existing entry. Making one needs
  // a privilege on Windows; Wine makes a Unix symbolic link, which it then
  // hides from every query but an exclusive create.
  const ScopedLink dangling("nowhere.bin", "dangling.mp3");
  if (dangling.Made()) {
    // NameExists must see the dangling link, and both the rename and the copy must treat its name
    // as taken.
    EXPECT_TRUE(NameExists(HereFolder(), "dangling.mp3"));
    EXPECT_FALSE(Renamed("a.mp3", "dangling.mp3"));
    EXPECT_FALSE(CopyRange("a.mp3", 3, "dangling.mp3").Ok());
    EXPECT_TRUE(EntryExists(L"dangling.mp3")) << "the link was replaced";
  }
  EXPECT_EQ(ReadFile("a.mp3"), "TAGaudio");
  EXPECT_TRUE(FileExists("folder.mp3"));
  EXPECT_FALSE(FileExists("moved.mp3"));
}

// Both links, one to a file outside the folder and one to a sibling inside it, must be refused by
// every operation. None of them may fall through to the file the link points at.
TEST(Win32FilesTest, ALinkToAFileIsNeitherRenamedNorReadNorRemoved) {
  // Wine shows a symbolic link to a file as that file, and opens the file
  // even when asked for the link; Windows opens the link itself.
  testing_support::ScopedWorkDir dir;
  ASSERT_TRUE(CreateDirectoryW(L"elsewhere", nullptr));
  ASSERT_TRUE(CreateDirectoryW(L"music", nullptr));
  WriteFile("elsewhere\\target.mp3", "TAGtarget");
  WriteFile("music\\sibling.mp3", "TAGsibling");
  const ScopedLink away("../elsewhere/target.mp3", "music\\away.mp3");
  const ScopedLink nearby("sibling.mp3", "music\\near.mp3");
  if (!away.Made() || !nearby.Made()) GTEST_SKIP() << "no symbolic links here";
  Folder music;
  ASSERT_TRUE(music.Open("music").Ok());
  for (const char* link : {"away.mp3", "near.mp3"}) {
    SCOPED_TRACE(link);
    const FileStamp stamp = StampOfFile(music, link);
    EXPECT_FALSE(stamp.Found);
    EXPECT_FALSE(RenameNoReplace(music, link, "renamed.mp3").Ok());
    // The removal is given the sibling's stamp. For "near.mp3" that stamp describes the very file
    // the link resolves to, so only the refusal of links keeps the sibling alive.
    EXPECT_FALSE(RemovePlainFile(music, link, StampOfFile(music, "sibling.mp3")).Ok());
    InputFile file;
    EXPECT_FALSE(OpenInputFile(music, link, &file).Ok());
  }
  EXPECT_EQ(ReadFile("elsewhere\\target.mp3"), "TAGtarget");
  EXPECT_EQ(ReadFile("music\\sibling.mp3"), "TAGsibling");
  EXPECT_FALSE(FileExists("music\\renamed.mp3"));
  EXPECT_FALSE(FileExists("renamed.mp3"));
  EXPECT_FALSE(FileExists("elsewhere\\renamed.mp3"));
}

// A leftover's name carries the process number and start time of the run that made it. The name is
// removable only when no process with that number and start time is running on this machine.
TEST(Win32FileIoTest, OnlyLeftoversOfEndedProcessesAreRemoved) {
  testing_support::ScopedWorkDir dir;
  // A process of this machine that is still there, then ended.
  win32_testing::SuspendedChild child;
  ASSERT_TRUE(child.Started());
  const std::uint64_t start = win32::StartTimeOf(child.Process());
  const std::string live = win32::TemporaryPrefixOf(child.Id(), start) + "00000001.tmp";
  // Same process number, different start time: the number was reused, so the run that made the
  // file has ended.
  const std::string reused = win32::TemporaryPrefixOf(child.Id(), start + 1) + "00000002.tmp";
  const std::string own = win32::OwnTemporaryPrefix() + "00000003.tmp";
  // The "-old.bak" form is kept even though its run has ended, since it is the user's original set
  // aside.
  const std::string aside = win32::TemporaryPrefixOf(child.Id(), start + 1) + "00000004-old.bak";
  // The "zzzzzzzz" part does not match this machine, so the file is kept whatever its process
  // fields say.
  const std::string other_machine = ".mp3tidy-zzzzzzzz-1-1-00000005.tmp";
  for (const std::string& name : {live, reused, own, aside, other_machine}) WriteFile(name, "");
  struct Case {
    const std::string& Name;
    bool Removed;
  };
  const Case while_running[] = {{live, false},
                                {reused, true},  // its number belongs to a process started at another time
                                {own, false},
                                {aside, false},  // the user's original, never removed
                                {other_machine, false}};
  const Folder here = HereFolder();
  for (const Case& c : while_running) {
    EXPECT_EQ(IsLeftoverOfEndedRun(c.Name), c.Removed) << c.Name;
    // RemoveLeftover must succeed exactly when IsLeftoverOfEndedRun says yes, and the file's
    // presence afterwards must agree.
    EXPECT_EQ(RemoveLeftover(here, c.Name).Ok(), c.Removed) << c.Name;
    EXPECT_EQ(FileExists(c.Name), !c.Removed) << c.Name;
  }
  // Once the child is gone, the same name counts as a leftover of an ended run and is removed.
  child.End();
  EXPECT_TRUE(IsLeftoverOfEndedRun(live));
  EXPECT_TRUE(RemoveLeftover(here, live).Ok());
  std::vector<std::string> kept = {aside, other_machine, own};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(ListNames(), kept);
}

TEST(Win32SystemTest, ReportsVolumeDateAndProgram) {
  // The drive root must end in a backslash and be a prefix, without that backslash, of the current
  // directory.
  const std::string root = CurrentDriveRoot();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.back(), '\\');
  EXPECT_EQ(CurrentDirectory().rfind(root.substr(0, root.size() - 1), 0), 0u);
  unsigned long long free_bytes = 0;
  EXPECT_TRUE(FreeBytesOfVolume(root, &free_bytes));
  // A volume that cannot be queried gives false instead of a free-space figure.
  EXPECT_FALSE(FreeBytesOfVolume("Q:\\no\\such\\volume\\", &free_bytes));
  EXPECT_FALSE(LongDateText().empty());
  const std::string program = ExecutablePath();
  ASSERT_GT(program.size(), 4u);
  EXPECT_EQ(program.substr(program.size() - 4), ".exe");
}

}  // namespace
}  // namespace platform
