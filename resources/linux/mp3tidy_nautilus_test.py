#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Nautilus extension, loaded against stand-ins of Nautilus' interface
(3.0 and 4.0): the entry is offered on one local folder and in a local
folder's background, never on files, several items or remote folders, and
it starts mp3tidy with the folder as one argument."""
import os
import sys
import types
import unittest

EXTENSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mp3tidy_nautilus.py")


class Location:
    def __init__(self, path):
        self.path = path

    def get_path(self):
        return self.path


class FileInfo:
    def __init__(self, path, directory=True, scheme="file"):
        self.path, self.directory, self.scheme = path, directory, scheme

    def is_directory(self):
        return self.directory

    def get_uri_scheme(self):
        return self.scheme

    def get_location(self):
        return Location(self.path)


class MenuItem:
    def __init__(self, name, label, tip, icon):
        self.name, self.label, self.tip, self.icon = name, label, tip, icon
        self.handlers = []

    def connect(self, signal, handler, *data):
        self.handlers.append((signal, handler, data))

    def activate(self):
        for signal, handler, data in self.handlers:
            if signal == "activate":
                handler(self, *data)


def load_extension(version, spawned):
    """The extension module with stand-ins for gi, recording each spawn."""
    gi = types.ModuleType("gi")

    def require_version(name, wanted):
        if name == "Nautilus" and wanted != version:
            raise ValueError("Namespace Nautilus not available for version " + wanted)

    gi.require_version = require_version
    repository = types.ModuleType("gi.repository")
    glib = types.SimpleNamespace(
        SpawnFlags=types.SimpleNamespace(SEARCH_PATH=2),
        spawn_async=lambda argv, flags=0: spawned.append((argv, flags)))
    repository.GLib = glib
    repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
    repository.Nautilus = types.SimpleNamespace(MenuProvider=type("MenuProvider", (), {}), MenuItem=MenuItem)
    gi.repository = repository
    sys.modules["gi"] = gi
    sys.modules["gi.repository"] = repository
    # Loaded from its file, as Nautilus loads it, once per version tried.
    module = types.ModuleType("mp3tidy_nautilus_" + version.replace(".", "_"))
    module.__file__ = EXTENSION
    with open(EXTENSION, encoding="utf-8") as source:
        exec(compile(source.read(), EXTENSION, "exec"), module.__dict__)
    return module


class ExtensionTest(unittest.TestCase):
    def check(self, version):
        spawned = []
        provider = load_extension(version, spawned).Mp3tidyMenuProvider()
        window = () if version == "4.0" else (object(),)
        folder = FileInfo("/home/anna/Musik/Alte Platten")

        items = provider.get_file_items(*window, [folder])
        self.assertEqual([item.label for item in items], ["Mit mp3tidy aufräumen"])
        self.assertEqual(items[0].icon, "mp3tidy")
        items[0].activate()
        self.assertEqual(spawned, [(["mp3tidy", "/home/anna/Musik/Alte Platten"], 2)])

        background = provider.get_background_items(*window, folder)
        self.assertEqual(len(background), 1)
        background[0].activate()
        self.assertEqual(spawned[-1][0], ["mp3tidy", "/home/anna/Musik/Alte Platten"])

        for selection in ([FileInfo("/home/anna/a.mp3", directory=False)],
                          [folder, FileInfo("/home/anna/Musik/Neu")],
                          [FileInfo("/Musik", scheme="sftp")],
                          []):
            self.assertEqual(provider.get_file_items(*window, selection), [], selection)
        self.assertEqual(provider.get_background_items(*window, FileInfo("/Musik", scheme="smb")), [])

    def test_nautilus_43_and_later(self):
        self.check("4.0")

    def test_nautilus_before_43(self):
        self.check("3.0")


if __name__ == "__main__":
    unittest.main()
