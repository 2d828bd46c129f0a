"""The three engines the map's pages are checked in, by name."""

from bidi import Firefox
from cdp_pipe import Browser as Chromium
from webdriver import WebKit

ENGINES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}


def start(name, width=1200, height=800, guard_seconds=120):
    """The engine started with a page area of width x height; Unavailable
    where it is not installed."""
    return ENGINES[name].start(width, height, guard_seconds)
