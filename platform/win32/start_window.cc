// SPDX-License-Identifier: MIT
// The folder dialog and the command line's message box of the Windows
// program.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <shobjidl.h>

#include "platform/start.h"
#include "platform/win32/utf8_wide.h"

namespace platform {
namespace {

// The texts are wrapped for a terminal of 80 columns; a message box wraps
// by itself. A line that starts with a letter continues the line before it
// (lines that start with blanks, and empty lines, keep their breaks).
std::string Reflowed(const std::string& text) {
  std::string out;
  std::string previous;
  std::size_t at = 0;
  for (bool first = true; at < text.size(); first = false) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (!first) out += !line.empty() && line[0] != ' ' && !previous.empty() ? ' ' : '\n';
    out += line;
    previous = line;
    at = end + 1;
  }
  return out;
}

}  // namespace

std::string ChooseFolder() {
  std::string folder;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog,
                                 nullptr,
                                 CLSCTX_INPROC_SERVER,
                                 IID_IFileOpenDialog,
                                 reinterpret_cast<void**>(&dialog)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(L"mp3tidy: Ordner mit MP3-Dateien w\u00e4hlen");
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->Show(nullptr)) && SUCCEEDED(dialog->GetResult(&item))) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        folder = WideToUtf8(path);
        CoTaskMemFree(path);
      }
      item->Release();
    }
    dialog->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return folder;
}

void ShowCommandLineText(const std::string& text, bool error) {
  MessageBoxW(nullptr,
              Utf8ToWide(Reflowed(text)).c_str(),
              L"mp3tidy",
              MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace platform
