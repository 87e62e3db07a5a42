#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when a source file includes against the direction of the layers.

    tools/check_layers.py [ROOT]      check the tree (default: this checkout)
    tools/check_layers.py --self-test plant each kind of fault in a scratch
                                      tree and check that it is found

The layers, lowest first (docs/architecture.md explains them):

    text/        byte strings; uses nothing of ours
    normaliser/  the name chain; text/
    tags/        the tag stripper; text/ and the platform's file interface
    plan/        what a run will do to each file; the three above and the
                 platform's file interfaces
    app/         the window program's driver; all of the above and every
                 platform interface, the window's included
    cli/         the command-line program; all but app/ and the window
    platform/    one set of interface headers; each implementation folder
                 uses only those and its own files, never the core

Tests (*_test.cc) may also use the shared fixtures in testing/, the headless
window and the fault hook. A core folder includes no system header of one
platform (that is what platform/ is for), tests excepted.
"""
import os
import re
import sys
import tempfile

PLATFORM_FILES = ["platform/file_io.h", "platform/files.h", "platform/folder.h", "platform/status.h"]
PLATFORM_INTERFACES = ["platform/*.h"]  # any header directly in platform/
# The Windows-1252 conversions make no system call: they live in text/, and
# the platforms use them where names and texts cross into the system.
TEXT_CONVERSION = ["text/cp1252.h"]

# Folder -> what its files may include besides their own folder.
ALLOWED = {
    "text": [],
    "normaliser": ["text/"],
    "tags": ["text/", "platform/file_io.h", "platform/folder.h", "platform/status.h"],
    "plan": ["text/", "normaliser/", "tags/"] + PLATFORM_FILES,
    "app": ["text/", "normaliser/", "tags/", "plan/"] + PLATFORM_INTERFACES,
    "cli": ["text/", "normaliser/", "tags/", "plan/", "platform/file_faults.h", "platform/system.h",
            "platform/start.h", "platform/state_files.h",
            "platform/console.h"] + PLATFORM_FILES,
    "platform": PLATFORM_INTERFACES + TEXT_CONVERSION,
    "platform/posix": PLATFORM_INTERFACES + TEXT_CONVERSION,
    "platform/win32": PLATFORM_INTERFACES + TEXT_CONVERSION,
    "platform/fltk": PLATFORM_INTERFACES + TEXT_CONVERSION + ["resources/"],
    "platform/headless": PLATFORM_INTERFACES + TEXT_CONVERSION,
}
TEST_EXTRAS = ["testing/", "platform/headless/", "platform/file_faults.h"]
CORE = {"text", "normaliser", "tags", "plan", "app", "cli"}
# System headers that belong to one platform.
PLATFORM_SYSTEM = re.compile(r"^(windows\.h|unistd\.h|fcntl\.h|dirent\.h|sys/|FL/|X11/|shlobj\.h|io\.h)")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def folder_of(path):
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0] if len(parts) > 1 else ""


def permits(pattern, header):
    if pattern == "platform/*.h":
        return header.startswith("platform/") and header.count("/") == 1
    return header.startswith(pattern) if pattern.endswith("/") else header == pattern


def check(root):
    faults = []
    for top in sorted(ALLOWED):
        if "/" in top:
            continue
        base = os.path.join(root, top)
        for directory, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cc")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                folder = folder_of(path)
                if folder not in ALLOWED:
                    continue
                is_test = name.endswith(("_test.cc", "_test.h"))
                allowed = [folder + "/"] + ALLOWED[folder]
                if is_test:
                    allowed += TEST_EXTRAS
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    text = source.read()
                for match in INCLUDE.finditer(text):
                    kind, header = match.groups()
                    line = text.count("\n", 0, match.start()) + 1
                    if kind == '"':
                        # Headers of ours are written from the top of the tree.
                        if "/" not in header:
                            continue
                        if not any(permits(p, header) for p in allowed):
                            faults.append(f"{path}:{line}: {folder}/ may not include \"{header}\"")
                    elif folder in CORE and not is_test and PLATFORM_SYSTEM.match(header):
                        faults.append(f"{path}:{line}: {folder}/ may not include <{header}>; "
                                      "platform code goes in platform/")
    return faults


def self_test():
    planted = {
        "tags/bad.cc": '#include "app/run_state.h"\n',
        "tags/bad_window.cc": '#include "platform/window.h"\n',
        "normaliser/bad.cc": '#include "tags/tag_rules.h"\n',
        "normaliser/bad_platform.h": '#include "platform/files.h"\n',
        "text/bad.cc": '#include "normaliser/normaliser.h"\n',
        "platform/posix/bad.cc": '#include "app/driver.h"\n',
        "app/bad.cc": '#include "platform/posix/posix_calls.h"\n',
        "normaliser/bad_system.cc": "#include <unistd.h>\n",
    }
    clean = {
        "tags/good.cc": '#include "tags/tag_rules.h"\n#include "platform/file_io.h"\n#include <string>\n',
        "tags/good_test.cc": '#include "testing/temp_dir.h"\n#include <sys/stat.h>\n',
        "app/good.cc": '#include "platform/window.h"\n#include "normaliser/normaliser.h"\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**planted, **clean}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        found = {fault.split(":")[0] for fault in check(root)}
    missed = sorted(set(planted) - found)
    wrong = sorted(found - set(planted))
    for path in missed:
        print(f"self-test: the planted include in {path} was not found")
    for path in wrong:
        print(f"self-test: {path} was flagged but is allowed")
    return 1 if missed or wrong else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("includes against the direction of the layers: see docs/architecture.md")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
