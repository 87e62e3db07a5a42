# SPDX-License-Identifier: MIT
# "Mit mp3tidy aufräumen" in Nautilus (GNOME Files): on a local folder and
# in a local folder's background, it starts mp3tidy on that folder.
# Nautilus loads it from /usr/share/nautilus-python/extensions/ where
# python3-nautilus is installed; it works with the extension interface of
# Nautilus 43 and later (4.0) and of the ones before (3.0), which also pass
# the window.
import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GLib, GObject, Nautilus

LABEL = "Mit mp3tidy aufräumen"
TIP = "Die Namen der MP3-Dateien in diesem Ordner aufräumen"


def local_path(info):
    """The path of a local folder, or None."""
    if info.get_uri_scheme() != "file":
        return None
    location = info.get_location()
    return location.get_path() if location is not None else None


class Mp3tidyMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def _item(self, name, path):
        item = Nautilus.MenuItem(name=name, label=LABEL, tip=TIP, icon="mp3tidy")
        item.connect("activate", self._start, path)
        return item

    def _start(self, _item, path):
        # The folder is an argument of its own: no shell reads it.
        GLib.spawn_async(["mp3tidy", path], flags=GLib.SpawnFlags.SEARCH_PATH)

    def get_file_items(self, *arguments):
        files = arguments[-1]
        if len(files) != 1 or not files[0].is_directory():
            return []
        path = local_path(files[0])
        return [self._item("Mp3tidy::Folder", path)] if path else []

    def get_background_items(self, *arguments):
        path = local_path(arguments[-1])
        return [self._item("Mp3tidy::Background", path)] if path else []
