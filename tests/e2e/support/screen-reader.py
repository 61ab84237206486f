#!/usr/bin/python3
# What a screen reader finds of an application, through AT-SPI:
#   screen-reader.py <application name> <button name>
# Writes one JSON object on standard error: the application's name as announced, the titles of
# its menu bar's items, the page's controls as [role, name] pairs (push buttons, entries, links),
# and whether the button named <button name> took its action. Waits up to 20 s for them to show.
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

wanted, button_name = sys.argv[1], sys.argv[2]


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        try:
            child = node.get_child_at_index(i)
        except Exception:  # a node that went while it was read
            continue
        yield from walk(child, depth + 1)


def look():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != wanted:
            continue
        found = {"application": app.get_name(), "menus": [], "controls": [], "pressed": False}
        button = None
        for node in walk(app):
            role = node.get_role()
            if role == Atspi.Role.MENU_BAR and not found["menus"]:
                found["menus"] = [node.get_child_at_index(k).get_name()
                                  for k in range(node.get_child_count())]
            elif role in (Atspi.Role.PUSH_BUTTON, Atspi.Role.ENTRY, Atspi.Role.LINK):
                found["controls"].append([node.get_role_name(), node.get_name()])
                if role == Atspi.Role.PUSH_BUTTON and node.get_name() == button_name:
                    button = node
        if button is not None and found["menus"]:
            action = button.get_action_iface()
            found["pressed"] = bool(action and action.do_action(0))
            return found
    return None


deadline = time.monotonic() + 20
result = None
while result is None and time.monotonic() < deadline:
    result = look()
    if result is None:
        time.sleep(0.2)
if result is None:
    # What it saw instead, for the test's failure message.
    desktop = Atspi.get_desktop(0)
    result = {"applications": [desktop.get_child_at_index(i).get_name()
                               for i in range(desktop.get_child_count())]}
print(json.dumps(result), file=sys.stderr)
