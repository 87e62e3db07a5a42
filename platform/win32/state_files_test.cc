// SPDX-License-Identifier: MIT
// The command-line program's own files on Windows: its state folder and
// journals are trusted only when they are the user's own.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/start.h"
#include "platform/state_files.h"
#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_test_support.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using win32_testing::ScopedLink;

// %LOCALAPPDATA% pointed at a folder of the test's own while it lasts.
class ScopedLocalAppData {
 public:
  // old_ keeps the value %LOCALAPPDATA% had before, and stays empty when the variable was not set;
  // the new path is set only after it is saved.
  explicit ScopedLocalAppData(const std::wstring& path) {
    if (const wchar_t* old = _wgetenv(L"LOCALAPPDATA"); old != nullptr) old_ = old;
    _wputenv_s(L"LOCALAPPDATA", path.c_str());
  }
  // The destructor puts back whatever the constructor saved, so later tests see the variable as it
  // was before this object.
  ~ScopedLocalAppData() { _wputenv_s(L"LOCALAPPDATA", old_.c_str()); }
  // Copies are refused so that a single object owns the restore, and it runs once, when that
  // object ends.
  ScopedLocalAppData(const ScopedLocalAppData&) = delete;
  ScopedLocalAppData& operator=(const ScopedLocalAppData&) = delete;

 private:
  std::wstring old_;
};

// The folder the test runs in, as UTF-16, so that %LOCALAPPDATA% can be pointed at a place below
// it.
std::wstring Here() { return Utf8ToWide(CurrentFolderPath()); }

// Grants everyone the rights on path, beside what its DACL grants already.
bool GrantEveryone(const std::wstring& path, DWORD rights) {
  // dacl points into descriptor, so only descriptor is freed at the end, and dacl must not be used
  // after that.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(
          path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor) !=
      ERROR_SUCCESS)
    return false;
  // The trustee's name goes in through a non-const pointer, so it lives in a writable array rather
  // than in a string literal.
  wchar_t everyone[] = L"EVERYONE";
  EXPLICIT_ACCESS_W grant = {};
  grant.grfAccessPermissions = rights;
  grant.grfAccessMode = GRANT_ACCESS;
  // NO_INHERITANCE limits the new entry to path itself, so files made in the folder later do not
  // receive it.
  grant.grfInheritance = NO_INHERITANCE;
  grant.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  grant.Trustee.ptstrName = everyone;
  // SetEntriesInAclW builds a new ACL from the old entries plus the grant. The new ACL is written
  // back only if that merge succeeds, because && stops at the first failure.
  PACL wider = nullptr;
  bool ok = SetEntriesInAclW(1, &grant, dacl, &wider) == ERROR_SUCCESS &&
            SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()),
                                  SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION,
                                  nullptr,
                                  nullptr,
                                  wider,
                                  nullptr) == ERROR_SUCCESS;
  // wider stays null when the merge fails, and LocalFree accepts null, so both frees run on every
  // path that reached them.
  LocalFree(wider);
  LocalFree(descriptor);
  return ok;
}

// Gives path to SYSTEM; false where the system does not let the user (Wine
// reports success and keeps the owner).
bool GiveToSystem(const std::wstring& path) {
  // SECURITY_MAX_SID_SIZE fits any SID, so CreateWellKnownSid never needs a second try with a
  // larger buffer.
  unsigned char system[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof system;
  if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size) ||
      SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()),
                            SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION,
                            system,
                            nullptr,
                            nullptr,
                            nullptr) != ERROR_SUCCESS)
    return false;
  // The owner is read back rather than trusting the set call, because a reported success may leave
  // the owner as it was.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(
          path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor) !=
      ERROR_SUCCESS)
    return false;
  // owner points into descriptor, so the comparison has to happen before descriptor is freed.
  const bool given = EqualSid(owner, system);
  LocalFree(descriptor);
  return given;
}

TEST(Win32StateFolderTest, IsMadeForTheUserAndRefusedWhenOthersMayWriteIntoIt) {
  testing_support::ScopedWorkDir dir;
  const ScopedLocalAppData local(Here() + L"\\local");
  Folder state;
  // Without creation the folder is NotFound. With creation it is made as <LOCALAPPDATA>\mp3tidy,
  // which here is .\local\mp3tidy, and it then opens without creating.
  EXPECT_EQ(OpenStateFolder(false, &state).Kind, ErrorKind::NotFound);
  ASSERT_TRUE(OpenStateFolder(true, &state).Ok());
  EXPECT_EQ(state.Path(), CurrentFolderPath() + "\\local\\mp3tidy");
  state.Close();
  ASSERT_TRUE(OpenStateFolder(false, &state).Ok());
  state.Close();
  // Reading is no one's danger; adding files is.
  ASSERT_TRUE(GrantEveryone(L"local\\mp3tidy", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE));
  EXPECT_TRUE(OpenStateFolder(false, &state).Ok());
  state.Close();
  // Once everyone may add files, the folder is refused even when creation is asked for. Because it
  // already exists, asking to create it does not make it acceptable.
  ASSERT_TRUE(GrantEveryone(L"local\\mp3tidy", FILE_ADD_FILE));
  EXPECT_EQ(OpenStateFolder(false, &state).Kind, ErrorKind::NotOwn);
  EXPECT_EQ(OpenStateFolder(true, &state).Kind, ErrorKind::NotOwn);
  state.Close();

  // A link in its place leads elsewhere, wherever that is.
  ASSERT_TRUE(MoveFileW(L"local\\mp3tidy", L"elsewhere"));
  // Made() is false where the system refuses to make links, and then the link checks are skipped
  // rather than failed.
  const ScopedLink link("../elsewhere", "local\\mp3tidy", true);
  if (link.Made()) {
    EXPECT_EQ(OpenStateFolder(false, &state).Kind, ErrorKind::NotOwn);
    EXPECT_EQ(OpenStateFolder(true, &state).Kind, ErrorKind::NotOwn);
  }
}

TEST(Win32StateFolderTest, AJournalIsTakenOnlyWhileItIsTheUsersOwn) {
  testing_support::ScopedWorkDir dir;
  // With %LOCALAPPDATA% set to the work folder itself, the state folder is .\mp3tidy, which is why
  // the paths below begin with mp3tidy.
  const ScopedLocalAppData local(Here());
  Folder state;
  ASSERT_TRUE(OpenStateFolder(true, &state).Ok());
  // Each journal holds "records of <name>", so a read that succeeds also shows which file was
  // actually opened.
  for (const char* name : {"mine.journal", "readable.journal", "writable.journal", "given.journal"}) {
    AppendFile journal;
    ASSERT_TRUE(journal.Create(state, name).Ok()) << name;
    ASSERT_TRUE(journal.Write(std::string("records of ") + name).Ok());
  }
  ASSERT_TRUE(GrantEveryone(L"mp3tidy\\readable.journal", FILE_GENERIC_READ));
  ASSERT_TRUE(GrantEveryone(L"mp3tidy\\writable.journal", FILE_APPEND_DATA));
  // given is false where the owner cannot be changed, and that case's Tried flag then drops it
  // from the checks.
  const bool given = GiveToSystem(L"mp3tidy\\given.journal");
  // The link leads to mine.journal, which is the user's own, yet the link is expected to be
  // refused as NotOwn anyway.
  const ScopedLink link("mine.journal", "mp3tidy\\link.journal");
  const bool linked = link.Made();
  // Own is the expected verdict for the file. Tried says whether the setup for that case
  // succeeded, so the case is checked at all.
  struct Case {
    const char* Name;
    bool Own;
    bool Tried;
  };
  const Case cases[] = {{"mine.journal", true, true},
                        {"readable.journal", true, true},
                        {"writable.journal", false, true},
                        {"given.journal", false, given},
                        {"link.journal", false, linked}};
  for (const Case& c : cases) {
    if (!c.Tried) continue;
    SCOPED_TRACE(c.Name);
    const std::string path = JoinPath(state.Path(), c.Name);
    InputFile file;
    // The file is opened three ways: inside the folder, by full path, and by Continue for
    // appending. All three must give the same ErrorKind.
    const Status in_folder = OpenOwnFileIn(state, c.Name, &file);
    EXPECT_EQ(in_folder.Ok(), c.Own);
    if (!c.Own) {
      EXPECT_EQ(in_folder.Kind, ErrorKind::NotOwn);
    }
    if (in_folder.Ok()) {
      // The read starts at offset 0 and asks for file.Size bytes, so it returns the whole file
      // exactly when the open sized it right.
      std::string content(static_cast<std::size_t>(file.Size), '\0');
      EXPECT_EQ(ReadInputFile(file, 0, reinterpret_cast<unsigned char*>(content.data()), file.Size), file.Size);
      EXPECT_EQ(content, std::string("records of ") + c.Name);
      CloseInputFile(&file);
    }
    const Status by_path = OpenOwnFile(path, &file);
    EXPECT_EQ(by_path.Kind, in_folder.Kind);
    if (by_path.Ok()) CloseInputFile(&file);
    AppendFile more;
    EXPECT_EQ(more.Continue(path).Kind, in_folder.Kind);
  }
}

TEST(Win32StateFolderTest, AJournalHasOneWriterAtATimeAndStaysReadable) {
  testing_support::ScopedWorkDir dir;
  const Folder here = testing_support::HereFolder();
  const std::string path = JoinPath(here.Path(), "run.journal");
  AppendFile created;
  // The file is written with 11 bytes ("one\ntwo\nthr"), locked, and synced. It stays locked until
  // Close.
  ASSERT_TRUE(created.Create(here, "run.journal").Ok());
  ASSERT_TRUE(created.Lock().Ok());
  ASSERT_TRUE(created.Write("one\ntwo\nthr").Ok());
  ASSERT_TRUE(created.Sync().Ok());
  AppendFile again;
  EXPECT_EQ(again.Create(here, "run.journal").Kind, ErrorKind::Exists);
  EXPECT_EQ(again.Continue(path).Kind, ErrorKind::InUse);  // while it is being written
  created.Close();

  // After the creator closes, two writers can both open the file with Continue, but only the first
  // to Lock gets it.
  AppendFile first, second;
  ASSERT_TRUE(first.Continue(path).Ok());
  ASSERT_TRUE(first.Lock().Ok());
  ASSERT_TRUE(second.Continue(path).Ok());
  EXPECT_EQ(second.Lock().Kind, ErrorKind::InUse);
  // The lock keeps writers out, not readers.
  InputFile reader;
  ASSERT_TRUE(OpenOwnFile(path, &reader).Ok());
  unsigned char bytes[16];
  // The buffer has room for 16 bytes but only 11 come back, which shows that reading is not
  // blocked while the file is locked.
  EXPECT_EQ(ReadInputFile(reader, 0, bytes, sizeof bytes), 11);
  first.Close();
  // A record cut off by a crash goes before the next one is written.
  ASSERT_TRUE(second.Lock().Ok());
  // The length 8 keeps "one\ntwo\n" and drops the cut-off "thr". Appending "three\n" then yields
  // the expected final text.
  ASSERT_TRUE(second.Truncate(8).Ok());
  ASSERT_TRUE(second.Write("three\n").Ok());
  second.Close();
  // The reader stays open across the truncate and the write, so neither one depends on readers
  // being gone.
  CloseInputFile(&reader);
  EXPECT_EQ(ReadFile("run.journal"), "one\ntwo\nthree\n");
  // A new file never takes an existing name, a link's included.
  WriteFile("taken.journal", "someone's");
  AppendFile taken;
  // This is the Create overload that takes a full path. It must report Exists and leave the other
  // file's bytes untouched.
  EXPECT_EQ(taken.Create(JoinPath(here.Path(), "taken.journal")).Kind, ErrorKind::Exists);
  EXPECT_EQ(ReadFile("taken.journal"), "someone's");
  // The link's target does not exist. Create must still answer Exists, rather than follow the link
  // and make nowhere.journal.
  const ScopedLink dangling("nowhere.journal", "dangling.journal");
  if (dangling.Made()) {
    EXPECT_EQ(taken.Create(here, "dangling.journal").Kind, ErrorKind::Exists);
  }
}

}  // namespace
}  // namespace platform
