// The Windows file layer against real files, run under Wine or on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_names.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using testing_support::FileExists;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

std::vector<std::string> Scan() {
  std::vector<std::string> names;
  ScanMp3Names([&](const std::string& name) { names.push_back(name); });
  std::sort(names.begin(), names.end());
  return names;
}

// Wine runs on a case-sensitive file system and keeps a name's spelling when
// a rename changes only its case; Windows takes the new spelling.
bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void SetAttributes(const std::string& name, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(WideText(name).c_str(), attributes)) << name;
}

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
  for (const Case& c : cases) EXPECT_EQ(IsExactWindowsName(c.Name), c.Exact) << c.Name;
}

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
  SetAttributes("ro.mp3", FILE_ATTRIBUTE_NORMAL);
}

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
  WriteFile("Ab.mp3", "A");
  EXPECT_EQ(Scan(), (std::vector<std::string>{"?b.mp3", "Ab.mp3", "\xC4rger.mp3"}));
  // The marked name can never address the other file.
  EXPECT_FALSE(RenameNoReplace("?b.mp3", "c.mp3"));
  InputFile file;
  EXPECT_FALSE(OpenInputFile("?b.mp3", &file));
  EXPECT_EQ(ReadFile("Ab.mp3"), "A");
}

TEST(Win32FilesTest, RenameNeverReplacesAndRefusesAlteredNames) {
  testing_support::ScopedWorkDir dir;
  WriteFile("a.mp3", "A");
  WriteFile("b.mp3", "B");
  EXPECT_FALSE(RenameNoReplace("a.mp3", "b.mp3"));
  EXPECT_FALSE(RenameNoReplace("a.mp3", "B.MP3"));  // the same name to Windows
  EXPECT_FALSE(RenameNoReplace("missing.mp3", "c.mp3"));
  for (const char* bad : {"c.mp3.", "c.mp3 ", "NUL.mp3", "c|d.mp3", "sub\\c.mp3"})
    EXPECT_FALSE(RenameNoReplace("a.mp3", bad)) << bad;
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_EQ(ReadFile("a.mp3"), "A");
  EXPECT_EQ(ReadFile("b.mp3"), "B");

  EXPECT_TRUE(RenameNoReplace("a.mp3", "M\xFCller.mp3"));
  EXPECT_EQ(GetFileAttributesW(L"M\x00FCller.mp3") != INVALID_FILE_ATTRIBUTES, true);
  // A change of case only is a rename of the file itself.
  EXPECT_TRUE(RenameNoReplace("b.mp3", "B.mp3"));
  std::vector<std::string> expected = {RunningUnderWine() ? "b.mp3" : "B.mp3", "M\xFCller.mp3"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListNames(), expected);
}

TEST(Win32FileIoTest, OpenNeverCreatesAndReadsAtOffsets) {
  testing_support::ScopedWorkDir dir;
  InputFile file;
  EXPECT_FALSE(OpenInputFile("gone.mp3", &file));
  EXPECT_FALSE(FileExists("gone.mp3"));
  ASSERT_TRUE(CreateDirectoryW(L"dir.mp3", nullptr));
  EXPECT_FALSE(OpenInputFile("dir.mp3", &file));

  WriteFile("s.mp3", "0123456789");
  ASSERT_TRUE(OpenInputFile("s.mp3", &file));
  EXPECT_EQ(file.Size, 10);
  unsigned char buffer[16] = {};
  EXPECT_EQ(ReadInputFile(file, 7, buffer, 16), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "789");
  EXPECT_EQ(ReadInputFile(file, 2, buffer, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "2345");
  EXPECT_EQ(ReadInputFile(file, 10, buffer, 4), 0);
  CloseInputFile(&file);
  EXPECT_EQ(file.Handle, -1);
}

TEST(Win32FileIoTest, OutputNamesAreComparedByFileIdentity) {
  testing_support::ScopedWorkDir dir;
  WriteFile("s.mp3", "S");
  WriteFile("other.mp3", "O");
  InputFile source;
  ASSERT_TRUE(OpenInputFile("s.mp3", &source));
  EXPECT_EQ(CheckOutputName(source, "new.mp3"), OutputName::Free);
  EXPECT_EQ(CheckOutputName(source, "s.mp3"), OutputName::SameFile);
  EXPECT_EQ(CheckOutputName(source, "S.MP3"), OutputName::SameFile);
  EXPECT_EQ(CheckOutputName(source, "other.mp3"), OutputName::OtherFile);
  EXPECT_EQ(CheckOutputName(source, "bad|name.mp3"), OutputName::OtherFile);
  CloseInputFile(&source);
}

TEST(Win32FileIoTest, WriteFileRangePublishesOnlyCompleteNewFiles) {
  testing_support::ScopedWorkDir dir;
  WriteFile("s.mp3", "headAUDIOtail");
  WriteFile("taken.mp3", "keep");
  InputFile source;
  ASSERT_TRUE(OpenInputFile("s.mp3", &source));
  EXPECT_TRUE(WriteFileRange(source, 4, 9, "cut.mp3"));
  EXPECT_EQ(ReadFile("cut.mp3"), "AUDIO");
  EXPECT_EQ(GetFileAttributesW(L"cut.mp3") & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_TRUE(WriteFileRange(source, 0, 0, "empty.mp3"));
  EXPECT_EQ(ReadFile("empty.mp3"), "");

  EXPECT_FALSE(WriteFileRange(source, 0, 13, "taken.mp3"));
  EXPECT_FALSE(WriteFileRange(source, 0, 13, "bad.mp3."));
  EXPECT_FALSE(WriteFileRange(source, 0, 20, "past-end.mp3"));  // the source is shorter
  EXPECT_FALSE(WriteFileRange(source, 5, 4, "backwards.mp3"));
  CloseInputFile(&source);
  EXPECT_EQ(ReadFile("taken.mp3"), "keep");
  // No temporary file and no half-written output is left behind.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"cut.mp3", "empty.mp3", "s.mp3", "taken.mp3"}));
}

TEST(Win32FileIoTest, WriteFileRangeRewritesTheOpenSourceInPlace) {
  testing_support::ScopedWorkDir dir;
  WriteFile("s.mp3", "headAUDIOtail");
  InputFile source;
  ASSERT_TRUE(OpenInputFile("s.mp3", &source));
  EXPECT_TRUE(WriteFileRange(source, 4, 9, "S.MP3"));
  CloseInputFile(&source);
  EXPECT_EQ(ListNames().size(), 1u);
  EXPECT_EQ(ReadFile("s.mp3"), "AUDIO");
}

// The directory as Wine's Unix path, with the prefix that makes Wine take a
// name as it is spelled; "" on Windows.
std::wstring UnixPathPrefix() {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return L"";
  char* path = unix_name(L".");
  if (path == nullptr) return L"";
  std::wstring prefix = L"\\\\?\\unix";
  for (const char* c = path; *c != '\0'; ++c) prefix += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  HeapFree(GetProcessHeap(), 0, path);
  return prefix + L"/";
}

// Whether any entry stands under name: an exclusive create is the one test
// that also sees a dangling link under Wine.
bool EntryExists(const wchar_t* name) {
  HANDLE probe = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return true;
  CloseHandle(probe);
  return false;
}

// A symbolic link to a file that does not exist. Windows asks a privilege
// for it; Wine's own call makes nothing, so its Unix ln does.
bool MakeDanglingLink(const std::string& name) {
  if (RunningUnderWine()) {
    std::wstring command = L"Z:\\bin\\ln -s nowhere.bin " + WideText(name);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      WaitForSingleObject(process.hProcess, 10000);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
  } else {
    CreateSymbolicLinkW(WideText(name).c_str(), L"nowhere.bin", 0);
  }
  return EntryExists(WideText(name).c_str());
}

// Puts the real system calls back when the test ends.
struct ScopedCalls {
  ~ScopedCalls() {
    win32::SystemCalls() = win32::RealCalls();
    SetFileFaultHook(nullptr);
  }
};

bool CopyRange(const std::string& from, std::int64_t start, const std::string& to) {
  InputFile source;
  if (!OpenInputFile(from, &source)) return false;
  const bool written = WriteFileRange(source, start, source.Size, to);
  CloseInputFile(&source);
  return written;
}

int g_writes_before_kill = 0;
FileFault KillAtWrite(const char* call) {
  if (std::string(call) == "WriteFile" && g_writes_before_kill-- == 0) TerminateProcess(GetCurrentProcess(), 3);
  return FileFault::None;
}

TEST(Win32FileIoTest, KilledRunLeavesNoTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* new_name : {"new.mp3", "old.mp3"}) {
    SCOPED_TRACE(new_name);
    testing_support::ScopedWorkDir dir;
    const std::string content(3 << 20, 'a');
    WriteFile("old.mp3", content);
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
  EXPECT_FALSE(CopyRange("same.mp3", 3, "same.mp3"));
  EXPECT_EQ(ReadFile("same.mp3"), "NEWCOMER");
  EXPECT_EQ(ReadFile("same.bak"), "TAGaudio");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"same.bak", "same.mp3"}));
}

TEST(Win32FileIoTest, RewriteInPlaceKeepsAttributes) {
  testing_support::ScopedWorkDir dir;
  WriteFile("same.mp3", "TAGaudio");
  SetAttributes("same.mp3", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  EXPECT_TRUE(CopyRange("same.mp3", 3, "same.mp3"));
  EXPECT_EQ(ReadFile("same.mp3"), "audio");
  if (!RunningUnderWine()) {  // Wine keeps no such attributes on Unix files
    EXPECT_EQ(GetFileAttributesW(L"same.mp3") & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
              static_cast<DWORD>(FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
  }
  // A read-only file is left as it is.
  WriteFile("locked.mp3", "TAGaudio");
  SetAttributes("locked.mp3", FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(CopyRange("locked.mp3", 3, "locked.mp3"));
  SetAttributes("locked.mp3", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile("locked.mp3"), "TAGaudio");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"locked.mp3", "same.mp3"}));
}

TEST(Win32FileIoTest, CaseTwinsAreNeverLostToARewrite) {
  // Possible in case-sensitive directories, on network shares and under Wine.
  testing_support::ScopedWorkDir dir;
  WriteFile("abc.mp3", "TAGlower");
  // Wine finds "ABC.mp3" as "abc.mp3"; its Unix path prefix reaches past that.
  HANDLE twin = CreateFileW((UnixPathPrefix() + L"ABC.mp3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (twin == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this directory cannot hold names differing in case only";
  DWORD put = 0;
  ::WriteFile(twin, "TAGupper", 8, &put, nullptr);
  CloseHandle(twin);
  for (const char* name : {"ABC.mp3", "abc.mp3"}) {
    CopyRange(name, 3, name);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"ABC.mp3", "abc.mp3"}));
  }
  // Each name still holds its own file, rewritten or not.
  for (const auto& [name, content] : {std::pair{"ABC.mp3", "upper"}, std::pair{"abc.mp3", "lower"}}) {
    const std::string now = ReadFile(name);
    EXPECT_TRUE(now == content || now == std::string("TAG") + content) << name << ": " << now;
  }
}

TEST(Win32FilesTest, LinksAndDirectoriesAreNeverMovedOrReplaced) {
  testing_support::ScopedWorkDir dir;
  WriteFile("a.mp3", "TAGaudio");
  ASSERT_TRUE(CreateDirectoryW(L"folder.mp3", nullptr));
  EXPECT_FALSE(RenameNoReplace("folder.mp3", "moved.mp3"));
  // A dangling link at the new name is an existing entry. Making one needs
  // a privilege on Windows; Wine makes a Unix symbolic link, which it then
  // hides from every query but an exclusive create.
  if (MakeDanglingLink("dangling.mp3")) {
    EXPECT_FALSE(RenameNoReplace("a.mp3", "dangling.mp3"));
    EXPECT_FALSE(CopyRange("a.mp3", 3, "dangling.mp3"));
    EXPECT_TRUE(EntryExists(L"dangling.mp3")) << "the link was replaced";
  }
  EXPECT_EQ(ReadFile("a.mp3"), "TAGaudio");
  EXPECT_TRUE(FileExists("folder.mp3"));
  EXPECT_FALSE(FileExists("moved.mp3"));
}

TEST(Win32SystemTest, ReportsVolumeDateAndProgram) {
  const std::string root = CurrentDriveRoot();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.back(), '\\');
  EXPECT_EQ(CurrentDirectory().rfind(root.substr(0, root.size() - 1), 0), 0u);
  unsigned long long free_bytes = 0;
  EXPECT_TRUE(FreeBytesOfVolume(root, &free_bytes));
  EXPECT_FALSE(FreeBytesOfVolume("Q:\\no\\such\\volume\\", &free_bytes));
  EXPECT_FALSE(LongDateText().empty());
  const std::string program = ExecutablePath();
  ASSERT_GT(program.size(), 4u);
  EXPECT_EQ(program.substr(program.size() - 4), ".exe");
}

}  // namespace
}  // namespace platform
