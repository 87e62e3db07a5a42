// SPDX-License-Identifier: MIT
// What the program needs from the platform before its window: its
// arguments, the kind of a path, entering a folder, the folder dialog and the
// texts of the command line (usage, version, refusals).
// Paths are as the system spells them: bytes on Linux, UTF-8 on Windows
// (from and to the UTF-16 of the system calls).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name. Linux: argv as given. Windows: the
// UTF-16 command line split as the C runtime splits it (argc and argv, in
// the ANSI code page, are not used).
std::vector<std::string> ProgramArguments(int argc, char** argv);

enum class PathKind { Missing, Folder, File, Other };

// What the path names, following links.
PathKind KindOfPath(const std::string& path);

// The folder that holds the file the path names: the path up to its last
// separator ("." for a bare name, the root for a file in the root).
std::string FolderOfPath(const std::string& path);

// The current directory as an absolute path; "" when it cannot be found.
std::string CurrentFolderPath();

// The path of name inside folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether a path names its place without the current directory.
bool IsAbsolutePath(const std::string& path);

// Makes the folder the current directory. False when it cannot be entered.
bool EnterFolder(const std::string& path);

// The folder that holds the running program's file; "" when it cannot be
// found.
std::string ProgramFolder();

// Whether both paths name the same existing folder, however each is spelled
// (relative or absolute, through links, in another case where the file
// system ignores case).
bool IsSameFolder(const std::string& a, const std::string& b);

// Asks for a folder with the platform's folder dialog; "" when the user
// cancels or no dialog can be shown. Implemented by the window layer.
std::string ChooseFolder();

// Shows a text of the command line: Linux writes it to standard output, or
// to standard error when it reports a refused call; Windows, where a console
// is not guaranteed, shows it in a message box (the error icon for a
// refusal). Implemented by the window layer on Windows.
void ShowCommandLineText(const std::string& text, bool error);

}  // namespace platform
