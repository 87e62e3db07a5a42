// SPDX-License-Identifier: MIT
// For the Windows tests: what they need to set up files, links and
// processes under Wine as on Windows.
#pragma once

#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/folder.h"
#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_entries.h"
#include "platform/win32/win32_names.h"

namespace platform::win32_testing {

// Wine runs on a case-sensitive file system and keeps a name's spelling when
// a rename changes only its case; Windows takes the new spelling.
inline bool RunningUnderWine() { return win32::RunningUnderWine(); }

inline void SetAttributes(const std::string& name, DWORD attributes) {
  if (!SetFileAttributesW(WideText(name).c_str(), attributes)) ADD_FAILURE() << "attributes of " << name;
}

// Whether any entry stands under name: an exclusive create is the one test
// that also sees a dangling link under Wine.
inline bool EntryExists(const std::wstring& name) {
  HANDLE probe = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return true;
  CloseHandle(probe);
  return false;
}

// Starts a Unix program under Wine (which starts Linux programs too), in
// the current directory: "/bin/mv a b". Wine gives no handle to wait for
// such a program: whoever starts one waits for what it does (WaitUntil).
inline bool StartUnixCommand(const std::string& command) {
  std::wstring line = L"Z:" + Utf8ToWide(command);
  for (wchar_t& c : line) {
    if (c == L' ') break;
    if (c == L'/') c = L'\\';
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

// Whether done() comes true within ten seconds.
template <typename Done>
bool WaitUntil(const Done& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

// A symbolic link name (in the current directory, "\" between folders)
// leading to target ("/" between folders), for as long as it lasts. Windows
// asks a privilege or developer mode for it; Wine's own call makes nothing,
// so its Unix ln does. The link goes again before the test's folder does:
// the C++ runtime's removal of a folder loops on a link that Wine hides
// once its target is gone.
class ScopedLink {
 public:
  ScopedLink(const std::string& target, const std::string& name, bool to_folder = false) : name_(name) {
    if (RunningUnderWine()) {
      if (StartUnixCommand("/bin/ln -s " + target + " " + UnixName()))
        WaitUntil([&] { return EntryExists(Utf8ToWide(name)); });
    } else {
      std::string windows_target = target;
      for (char& c : windows_target)
        if (c == '/') c = '\\';
      constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
      const DWORD folder = to_folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
      CreateSymbolicLinkW(Utf8ToWide(name).c_str(), Utf8ToWide(windows_target).c_str(), kUnprivileged | folder);
    }
    made_ = EntryExists(Utf8ToWide(name));
  }
  ~ScopedLink() {
    if (!made_) return;
    if (RunningUnderWine()) {
      if (StartUnixCommand("/bin/rm -f " + UnixName())) WaitUntil([&] { return !EntryExists(Utf8ToWide(name_)); });
    } else if (!DeleteFileW(Utf8ToWide(name_).c_str())) {
      RemoveDirectoryW(Utf8ToWide(name_).c_str());
    }
  }
  ScopedLink(const ScopedLink&) = delete;
  ScopedLink& operator=(const ScopedLink&) = delete;
  // False where no link could be made.
  bool Made() const { return made_; }

 private:
  std::string UnixName() const {
    std::string unix_name = name_;
    for (char& c : unix_name)
      if (c == '\\') c = '/';
    return unix_name;
  }

  std::string name_;
  bool made_ = false;
};

// A folder (of the current directory) that the user may read but not
// write into, for as long as it lasts: by its DACL on Windows, by its Unix
// mode under Wine, which makes a folder's DACL of that.
class ScopedReadOnlyFolder {
 public:
  explicit ScopedReadOnlyFolder(const std::string& name) : name_(name) {
    if (RunningUnderWine()) {
      made_ = StartUnixCommand("/bin/chmod 555 " + name) && WaitUntil([&] { return !Writable(); });
      return;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    LPWSTR user = nullptr;
    HANDLE token = nullptr;
    std::vector<unsigned char> buffer(256);
    DWORD size = 0;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
        GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &user)) {
      // Reading, entering, and changing the rights back.
      const std::wstring text = std::wstring(L"D:P(A;;0x1e00a9;;;") + user + L")";
      if (ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
        made_ = SetNamedSecurityInfoW(Utf8ToWide(name).data(),
                                      SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                      nullptr,
                                      nullptr,
                                      dacl,
                                      nullptr) == ERROR_SUCCESS;
      }
    }
    LocalFree(user);
    LocalFree(descriptor);
    if (token != nullptr) CloseHandle(token);
  }
  ~ScopedReadOnlyFolder() {
    if (!made_) return;
    if (RunningUnderWine()) {
      if (StartUnixCommand("/bin/chmod 755 " + name_)) WaitUntil([&] { return Writable(); });
      return;
    }
    // The folder's rights as inherited again.
    ACL empty;
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SetNamedSecurityInfoW(Utf8ToWide(name_).data(),
                          SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                          nullptr,
                          nullptr,
                          &empty,
                          nullptr);
  }
  ScopedReadOnlyFolder(const ScopedReadOnlyFolder&) = delete;
  ScopedReadOnlyFolder& operator=(const ScopedReadOnlyFolder&) = delete;
  bool Made() const { return made_; }

 private:
  bool Writable() const {
    Folder folder;
    return folder.Open(name_).Ok() && folder.CheckWritable().Ok();
  }

  std::string name_;
  bool made_ = false;
};

// The current directory as Wine's Unix path, with the prefix that makes
// Wine take a name as it is spelled; "" on Windows.
inline std::wstring UnixPathPrefix() {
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

// Another process of this machine that exists until End(): this test
// program once more, suspended before it runs a single line.
class SuspendedChild {
 public:
  SuspendedChild() {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(program) + L"\" --gtest_list_tests";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(
        nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup, &process_);
  }
  ~SuspendedChild() { End(); }
  SuspendedChild(const SuspendedChild&) = delete;
  SuspendedChild& operator=(const SuspendedChild&) = delete;

  bool Started() const { return started_; }
  HANDLE Process() const { return process_.hProcess; }
  DWORD Id() const { return process_.dwProcessId; }
  // Ends the process and lets go of it, so that its number is free.
  void End() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    started_ = false;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_ = {};
};

}  // namespace platform::win32_testing
