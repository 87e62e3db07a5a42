// SPDX-License-Identifier: MIT
// Test helper: runs a folder's entry of Explorer's menu as Explorer runs it.
// It reads the command of HKEY_CLASSES_ROOT\Directory\shell\VERB\command
// (with "background": Directory\Background\shell\VERB\command, the menu of
// a folder's empty space), puts the folder in for %1, %L and %V, starts
// that command line, waits for the program and returns its exit status.
//
//   explorer_verb.exe VERB FOLDER [background]
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputws(L"usage: explorer_verb.exe VERB FOLDER [background]\n", stderr);
    return 2;
  }
  const std::wstring verb = argv[1];
  const std::wstring folder = argv[2];
  const bool background = argc > 3 && std::wstring(argv[3]) == L"background";
  const std::wstring key =
      std::wstring(background ? L"Directory\\Background\\shell\\" : L"Directory\\shell\\") + verb + L"\\command";
  // The command as Windows' HKEY_CLASSES_ROOT shows it: the user's classes
  // over the machine's (Wine's shows only the machine's).
  const std::wstring classes_key = L"Software\\Classes\\" + key;
  HKEY root = HKEY_CURRENT_USER;
  DWORD bytes = 0;
  if (RegGetValueW(root, classes_key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    root = HKEY_LOCAL_MACHINE;
    if (RegGetValueW(root, classes_key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
      std::fwprintf(stderr, L"explorer_verb: no command under HKEY_CLASSES_ROOT\\%ls\n", key.c_str());
      return 3;
    }
  }
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
  RegGetValueW(root, classes_key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &bytes);
  const std::wstring command_template = text.data();
  std::wstring command;
  for (size_t i = 0; i < command_template.size(); ++i) {
    const wchar_t next = i + 1 < command_template.size() ? command_template[i + 1] : L'\0';
    if (command_template[i] == L'%' && (next == L'1' || next == L'L' || next == L'V')) {
      command += folder;
      ++i;
    } else if (command_template[i] == L'%' && next == L'%') {
      command += L'%';
      ++i;
    } else {
      command += command_template[i];
    }
  }
  std::fwprintf(stdout, L"%ls\n", command.c_str());
  std::fflush(stdout);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fwprintf(stderr, L"explorer_verb: cannot start %ls (error %lu)\n", command.c_str(), GetLastError());
    return 4;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
