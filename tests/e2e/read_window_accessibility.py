#!/usr/bin/python3
"""Reads the wizard's window through AT-SPI the way a screen reader does.

Waits for the top-level window titled --title, then, once the banner names the product (its
description is set), takes --samples readings --interval seconds apart of the banner's text and
the progress bar's value. Each reading is printed as one line:

    sample<TAB><value><TAB><banner name><TAB><banner description><TAB><window showing: 1 or 0>

With --press, the named button's action is then performed and "pressed<TAB><name>" printed.
Exits 0 when every step worked; otherwise prints why on standard error and exits 1.
"""

import argparse
import sys
import time

import pyatspi
from gi.repository import Atspi

TEXT_ROLES = (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)


def fresh(accessible):
    """The object with nothing cached, so every property read asks the program itself."""
    accessible.clear_cache()
    return accessible


def find_window(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None:
            continue
        for window in application:
            if window is not None and window.name == title:
                application.set_cache_mask(Atspi.Cache.NONE)
                return window
    return None


def descendants(root, predicate):
    return pyatspi.findAllDescendants(root, predicate)


def find_banner(window):
    """The status text painted over the banner picture, once it names the product (its
    description)."""
    for text in descendants(window, lambda a: a.getRole() in TEXT_ROLES):
        parent = text.parent
        if parent is not None and parent.getRole() == pyatspi.ROLE_IMAGE and fresh(
                text).description:
            return text
    return None


def find_progress_bar(window):
    bars = descendants(window, lambda a: a.getRole() == pyatspi.ROLE_PROGRESS_BAR)
    return bars[0] if bars else None


def wait_for(what, seconds, find):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit("no %s appeared within %g s" % (what, seconds))


def press(window, name):
    buttons = descendants(
        window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == name)
    if not buttons:
        sys.exit("no button named %r" % name)
    action = buttons[0].queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() in ("press", "click", "activate"):
            return action.doAction(index)
    sys.exit("button %r offers no press action" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--samples", type=int, default=3)
    parser.add_argument("--interval", type=float, default=2.0)
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("--press")
    options = parser.parse_args()

    window = wait_for("window titled %r" % options.title, options.timeout,
                      lambda: find_window(options.title))
    banner = wait_for("banner naming the product", options.timeout, lambda: find_banner(window))
    bar = wait_for("progress bar", options.timeout, lambda: find_progress_bar(window))
    for number in range(options.samples):
        if number:
            time.sleep(options.interval)
        value = fresh(bar).queryValue().currentValue
        fresh(banner)
        showing = fresh(window).getState().contains(pyatspi.STATE_SHOWING)
        print("sample\t%g\t%s\t%s\t%d" % (value, banner.name, banner.description, showing),
              flush=True)
    if options.press:
        if not press(window, options.press):
            sys.exit("the press action on %r failed" % options.press)
        print("pressed\t%s" % options.press, flush=True)


if __name__ == "__main__":
    main()
