#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The desktop integration of an installed tree, as file managers read it.

    tools/desktop_actions.py check ROOT
        ROOT is an installed tree (an unpacked .deb). Fails when an
        application's desktop entry lists inode/directory (the desktop would
        make it the default program for opening folders), or when an action
        on folders is not well-formed: the Dolphin service menus are checked
        by desktop-file-validate, which knows KDE's service type only by name
        and so may report nothing but the two keys a service menu shares with
        applications (MimeType and Actions); the Nemo actions need their
        mandatory fields; every action runs an installed program with an
        installed icon; the Nautilus extension compiles.

    tools/desktop_actions.py argv FILE GROUP FOLDER
        Prints, NUL-separated, the command line the file manager runs for
        the Exec line of GROUP in FILE on FOLDER: a desktop entry's field
        codes as freedesktop.org's desktop entry format expands them, a Nemo
        action's tokens with its Quote as Nemo expands them.
"""
import configparser
import glob
import os
import shlex
import subprocess
import sys

# What desktop-file-validate says about a service menu's keys that the
# desktop entry format gives applications only.
SERVICE_ONLY_MESSAGES = (
    'key "MimeType" is present in group "Desktop Entry", but the type is "Service"',
    'key "Actions" is present in group "Desktop Entry", but the type is "Service"',
)
NEMO_SELECTIONS = {"s", "m", "any", "notnone", "none"}


def read_key_file(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True, delimiters=("=",),
                                       comment_prefixes=("#",), empty_lines_in_values=False)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as text:
        parser.read_file(text)
    return parser


def values(entry, key):
    return [value for value in entry.get(key, "").split(";") if value]


class Checker:
    def __init__(self, root):
        self.root = root
        self.faults = []

    def fault(self, path, message):
        self.faults.append(f"{os.path.relpath(path, self.root)}: {message}")

    def key_file(self, path):
        """The key file, or None (and a fault) when it is not one."""
        try:
            return read_key_file(path)
        except (configparser.Error, UnicodeDecodeError) as error:
            self.fault(path, f"is no key file: {error}")
            return None

    def installed(self, path, program):
        if not os.path.isfile(os.path.join(self.root, "usr/bin", program)):
            self.fault(path, f"runs {program}, which the package does not install")

    def icon_installed(self, path, icon):
        if not glob.glob(os.path.join(self.root, "usr/share/icons/hicolor/*/apps", icon + ".*")):
            self.fault(path, f"shows the icon {icon}, which the package does not install")

    def check_exec(self, path, exec_line):
        words = shlex.split(exec_line)
        if not words:
            self.fault(path, "has an empty Exec line")
        else:
            self.installed(path, words[0])

    def applications(self):
        for path in sorted(glob.glob(os.path.join(self.root, "usr/share/applications/*.desktop"))):
            entries = self.key_file(path)
            if entries is None:
                continue
            entry = entries["Desktop Entry"] if "Desktop Entry" in entries else {}
            if entry.get("Type") == "Application" and "inode/directory" in values(entry, "MimeType"):
                self.fault(path, "an application that lists inode/directory would open every folder")

    def service_menus(self):
        paths = sorted(glob.glob(os.path.join(self.root, "usr/share/kio/servicemenus/*.desktop")))
        if not paths:
            self.fault(self.root, "no Dolphin service menu in usr/share/kio/servicemenus")
        for path in paths:
            report = subprocess.run(["desktop-file-validate", "--no-hints", path], capture_output=True, text=True)
            for line in (report.stdout + report.stderr).splitlines():
                if not any(message in line for message in SERVICE_ONLY_MESSAGES):
                    self.fault(path, "desktop-file-validate: " + line)
            menu = self.key_file(path)
            if menu is None:
                continue
            if "Desktop Entry" not in menu:
                self.fault(path, "has no group [Desktop Entry]")
                continue
            entry = menu["Desktop Entry"]
            if entry.get("Type") != "Service" or "KonqPopupMenu/Plugin" not in values(entry, "X-KDE-ServiceTypes"):
                self.fault(path, "is no service menu (Type=Service, X-KDE-ServiceTypes=KonqPopupMenu/Plugin)")
            if "inode/directory" not in values(entry, "MimeType"):
                self.fault(path, "is not offered on folders")
            actions = values(entry, "Actions")
            if not actions:
                self.fault(path, "has no action")
            for action in actions:
                group = "Desktop Action " + action
                if group not in menu or "Name" not in menu[group] or "Exec" not in menu[group]:
                    self.fault(path, f"has no group [{group}] with Name and Exec")
                    continue
                self.check_exec(path, menu[group]["Exec"])
                self.icon_installed(path, menu[group].get("Icon", ""))

    def nemo_actions(self):
        paths = sorted(glob.glob(os.path.join(self.root, "usr/share/nemo/actions/*.nemo_action")))
        if not paths:
            self.fault(self.root, "no Nemo action in usr/share/nemo/actions")
        for path in paths:
            action_file = self.key_file(path)
            if action_file is None:
                continue
            if "Nemo Action" not in action_file:
                self.fault(path, "has no group [Nemo Action]")
                continue
            action = action_file["Nemo Action"]
            for key in ("Name", "Exec", "Selection"):
                if not action.get(key):
                    self.fault(path, f"has no {key}")
            selection = action.get("Selection", "").lower()
            if selection not in NEMO_SELECTIONS and not selection.isdigit():
                self.fault(path, f"has the unknown selection {selection}")
            if not values(action, "Extensions") and not values(action, "Mimetypes"):
                self.fault(path, "has neither Extensions nor Mimetypes")
            if action.get("Quote", "double") not in ("single", "double", "backtick"):
                self.fault(path, "has an unknown Quote")
            self.check_exec(path, action.get("Exec", ""))
            for program in values(action, "Dependencies"):
                self.installed(path, program)
            self.icon_installed(path, action.get("Icon-Name", ""))

    def nautilus_extensions(self):
        paths = sorted(glob.glob(os.path.join(self.root, "usr/share/nautilus-python/extensions/*.py")))
        if not paths:
            self.fault(self.root, "no Nautilus extension in usr/share/nautilus-python/extensions")
        for path in paths:
            try:
                with open(path, encoding="utf-8") as source:
                    compile(source.read(), path, "exec")
            except SyntaxError as error:
                self.fault(path, f"does not compile: {error}")


def check(root):
    checker = Checker(root)
    checker.applications()
    checker.service_menus()
    checker.nemo_actions()
    checker.nautilus_extensions()
    for fault in checker.faults:
        print("FAIL (desktop integration): " + fault, file=sys.stderr)
    return 1 if checker.faults else 0


def command_line(path, group, folder):
    exec_line = read_key_file(path)[group]["Exec"]
    if group == "Nemo Action":
        quote = {"single": "'", "double": '"', "backtick": "`"}.get(read_key_file(path)[group].get("Quote"), "")
        tokens = {"%F": quote + folder + quote, "%U": quote + "file://" + folder + quote, "%P": folder,
                  "%f": os.path.basename(folder), "%%": "%"}
        expanded, at = "", 0
        while at < len(exec_line):
            token = exec_line[at:at + 2]
            if token in tokens:
                expanded += tokens[token]
                at += 2
            else:
                expanded += exec_line[at]
                at += 1
        return shlex.split(expanded)
    # A desktop entry: field codes stand alone among the arguments.
    argv = []
    for word in shlex.split(exec_line):
        if word in ("%f", "%F", "%u", "%U"):
            argv.append(folder)
        elif word in ("%i", "%c", "%k"):
            continue
        else:
            argv.append(word.replace("%%", "%"))
    return argv


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "check":
        return check(arguments[1])
    if len(arguments) == 4 and arguments[0] == "argv":
        sys.stdout.write("\0".join(command_line(*arguments[1:])) + "\0")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
