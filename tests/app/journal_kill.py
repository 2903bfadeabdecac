#!/usr/bin/env python3
"""The kept history survives a kill: starts the program (argument 1) on the display in DISPLAY
with the option on, computes two lines with real key events, kills it with SIGKILL once the
journal holds them, starts it again and reads the history list from the accessibility tree:
the lines must be back, newest on top, and 结果求和 must add them up. Run by journal_kill.sh
inside dbus-run-session; exits 77 when no accessibility bus or tool is at hand."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMEOUT = 30

try:
    import pyatspi
except ImportError:
    print("python3-pyatspi is not installed: skipped")
    sys.exit(SKIP)


def wait_for(what, find):
    """Polls (the tree and the file change as the program works) until `find` answers."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # a node that went away while read
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise TimeoutError("timed out waiting for " + what)


def walk(node):
    yield node
    try:
        kids = [c for c in node if c is not None]
    except Exception:
        kids = []
    for child in kids:
        yield from walk(child)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def find(app, role, name=None):
    for node in walk(app):
        if node.getRole() == role and (name is None or node.name.replace("&", "") == name):
            return node
    return None


def click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


def list_lines(app):
    history = find(app, pyatspi.ROLE_LIST, "历次计算结果")
    return [item.name for item in walk(history) if item.getRole() == pyatspi.ROLE_LIST_ITEM] if history else None


def main():
    velmora = sys.argv[1]
    if shutil.which("xdotool") is None:
        print("xdotool is not installed: skipped")
        return SKIP
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception:
        print("no accessibility bus: skipped")
        return SKIP
    scratch = tempfile.mkdtemp()
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8",
               XDG_CONFIG_HOME=os.path.join(scratch, "config"), XDG_STATE_HOME=os.path.join(scratch, "state"))
    os.makedirs(os.path.join(scratch, "config", "velmora"))
    with open(os.path.join(scratch, "config", "velmora", "settings.ini"), "w") as settings:
        settings.write("[Settings]\nkeephistory=1\n")
    journal = os.path.join(scratch, "state", "velmora", "history")

    first = subprocess.Popen([velmora], env=env)
    app = wait_for("the first window", lambda: application(first.pid))
    edit = wait_for("the expression box", lambda: find(app, pyatspi.ROLE_TEXT, "要计算的算式"))
    click(edit)
    for expression in ("1+2", "3*4"):
        subprocess.run(["xdotool", "type", "--delay", "20", expression], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
    shown = wait_for("two lines in the list", lambda: (lambda l: l if l and len(l) == 2 else None)(list_lines(app)))
    expected = ["3*4=12.00", "1+2=3.00"]
    if shown != expected:
        print("FAIL: first window shows %s" % shown)
        return 1
    with open(journal, encoding="utf-8") as file:
        on_disk = file.read()
    if on_disk != "velmora-history 1\n1+2=3.00\n3*4=12.00\n":
        print("FAIL: journal holds %r while the list shows both lines" % on_disk)
        return 1
    first.send_signal(signal.SIGKILL)
    first.wait()

    second = subprocess.Popen([velmora], env=env)
    try:
        app = wait_for("the second window", lambda: application(second.pid))
        back = wait_for("the lines back", lambda: list_lines(app))
        if back != expected:
            print("FAIL: after the kill the list shows %s" % back)
            return 1
        click(wait_for("结果求和", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "结果求和")))
        result = find(app, pyatspi.ROLE_TEXT, "计算结果")
        total = wait_for("the sum", lambda: (lambda t: t if t == "15.00" else None)(
            result.queryText().getText(0, -1)))
        print("after SIGKILL and a restart: %s, sum %s" % (back, total))
    finally:
        second.terminate()
        second.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
