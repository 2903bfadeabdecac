#!/usr/bin/env python3
"""What a screen reader meets: starts the program on the display in DISPLAY with the
accessibility bus of this D-Bus session, opens each of its windows as a user does (xdotool
clicks at the places the accessibility tree gives), walks the tree and fails on any input
(text, spin button, combo box), list or push button without a name. Run by a11y_tree.sh
inside dbus-run-session; exits 77 when no accessibility bus or tool is at hand."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77

try:
    import pyatspi
except ImportError:
    print("python3-pyatspi is not installed: skipped")
    sys.exit(SKIP)

CHECKED_ROLES = {
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_ENTRY: "text",
    pyatspi.ROLE_PASSWORD_TEXT: "text",
    pyatspi.ROLE_SPIN_BUTTON: "spin button",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_LIST: "list",
    pyatspi.ROLE_LIST_BOX: "list",
    pyatspi.ROLE_TABLE: "list",
    pyatspi.ROLE_TREE: "list",
    pyatspi.ROLE_PUSH_BUTTON: "push button",
}
TIMEOUT = 30.0  # generous: CI runs this beside other tests on two cores


def wait_for(what, find):
    """Polls the tree (it changes as the program works) until `find` answers."""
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


def children(node):
    try:
        return [c for c in node if c is not None]
    except Exception:
        return []


def walk(node, path=()):
    yield node, path
    for child in children(node):
        yield from walk(child, path + (child.getRoleName(),))


def application(pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def find(app, role, name):
    for node, _ in walk(app):
        # Qt keeps or drops the mnemonic's "&" depending on the kind of control.
        if node.getRole() == role and node.name.replace("&", "") == name.replace("&", ""):
            return node
    return None


def click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


def press(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def unnamed(window):
    """The checked controls of `window` without a name, each with where it is."""
    missing = []
    checked = 0
    for node, path in walk(window):
        role = node.getRole()
        if role not in CHECKED_ROLES:
            continue
        # A combo box's list of choices is part of the combo box and named by it.
        if CHECKED_ROLES[role] == "list" and "combo box" in path[:-1]:
            continue
        checked += 1
        if not node.name.strip():
            missing.append("%s: %s at %s" % (window.name, CHECKED_ROLES[role], "/".join(path)))
    print("%s: %d controls checked" % (window.name, checked))
    if checked == 0:
        missing.append("%s: no controls in the tree" % window.name)
    return missing


def window_named(app, title):
    for window in children(app):
        if window.name == title:
            return window
    return None


def main():
    velmora = sys.argv[1]
    if os.environ.get("VELMORA_A11Y_SESSION") != "1":
        if shutil.which("dbus-run-session") is None:
            print("dbus-run-session (Debian package dbus) is not installed: skipped")
            return SKIP
        env = dict(os.environ, VELMORA_A11Y_SESSION="1")
        return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode
    if shutil.which("xdotool") is None:
        print("xdotool is not installed: skipped")
        return SKIP
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.path.exists(launcher):
        print("no accessibility bus (at-spi2-core, dbus-run-session): skipped")
        return SKIP
    # A bare X server starts afresh whenever its last client leaves, refusing connections for a
    # moment: the bus launcher's short visit (it leaves the bus's address on the root window)
    # made the program fail to connect. A client kept connected for the run prevents that.
    keeper = subprocess.Popen(["xdotool", "sleep", "100000"])
    home = tempfile.mkdtemp()
    bus = program = None
    failures = []
    try:
        wait_for("an X connection", lambda: subprocess.run(["xdotool", "getmouselocation"],
                                                           stdout=subprocess.DEVNULL).returncode == 0)
        bus = subprocess.Popen([launcher, "--launch-immediately"])
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), LC_ALL="C.UTF-8")
        program = subprocess.Popen([velmora], env=env)
        try:
            app = wait_for("the program on the accessibility bus", lambda: application(program.pid))
            main_window = wait_for("the main window", lambda: window_named(app, "Velmora V1.5"))
        except TimeoutError as error:
            if program.poll() is not None:
                print("FAIL: the program ended with status %d" % program.returncode)
                return 1
            print("%s: no accessibility bus answers here: skipped" % error)
            return SKIP

        expression = wait_for("the expression box", lambda: next(
            (n for n, _ in walk(main_window) if n.name == "要计算的算式" and CHECKED_ROLES.get(n.getRole()) == "text"),
            None))
        click(expression)
        # Two lines in the history; the wording button needs a result.
        for text in ("1", "2"):
            subprocess.run(["xdotool", "type", text], check=True)
            press("Return")
        history = wait_for("two history lines", lambda: next(
            (n for n, _ in walk(main_window) if n.name == "历次计算结果" and n.childCount >= 2), None))
        failures += unnamed(main_window)
        combo = find(main_window, pyatspi.ROLE_COMBO_BOX, "其它函数")
        if combo is None:
            failures.append("main window: the function list is not named 其它函数")

        # A line chosen in the list must not stay "focused" once the expression box has the focus.
        # Single clicks, not a double click: a loaded machine may split a double click in two.
        line = history[1]
        x, y, w, h = line.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x = min(x + w // 2, history.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[0] + 40)
        subprocess.run(["xdotool", "mousemove", str(x), str(y + h // 2), "click", "1"], check=True)
        try:
            wait_for("the list to take the focus", lambda: history.getState().contains(pyatspi.STATE_FOCUSED)
                     or any(c.getState().contains(pyatspi.STATE_FOCUSED) for c in children(history)))
            click(expression)
            wait_for("the expression box to take the focus",
                     lambda: expression.getState().contains(pyatspi.STATE_FOCUSED))
            focused = [c.name for c in children(history) if c.getState().contains(pyatspi.STATE_FOCUSED)]
            if focused:
                failures.append("main window: history lines focused beside the expression box: %s" % focused)
        except TimeoutError as error:
            failures.append("main window: " + str(error))

        # Each tool window, opened as a user opens it, checked and closed with Esc.
        def menu_item(menu, item):
            def run():
                click(wait_for("menu " + menu, lambda: find(main_window, pyatspi.ROLE_MENU_ITEM, menu)))
                click(wait_for("item " + item, lambda: next(
                    (n for n, _ in walk(main_window) if n.getRole() == pyatspi.ROLE_MENU_ITEM
                     and n.name == item and n.getState().contains(pyatspi.STATE_SHOWING)), None)))
            return run

        def button(name):
            return lambda: click(find(main_window, pyatspi.ROLE_PUSH_BUTTON, name))

        windows = [
            # Qt names a menu item by its text without the "&" of the mnemonic.
            ("base converter", menu_item("工具(O)", "进制转换工具(B)")),
            ("root dialog", button("计算开方")),
            ("wording window", button("转换")),
            ("About box", menu_item("帮助(H)", "关于(A)...")),
        ]
        # A closed dialog may go on reporting "showing": each window is taken once.
        seen = {main_window.name}
        for label, opener in windows:
            try:
                opener()
                # The window's controls reach the bus after the window itself.
                window = wait_for(label, lambda: next(
                    (w for w in children(app) if w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME)
                     and w.name not in seen and w.getState().contains(pyatspi.STATE_SHOWING)
                     and any(n.getRole() in CHECKED_ROLES for n, _ in walk(w))), None))
            except Exception as error:
                failures.append("%s: did not open (%s)" % (label, error))
                continue
            seen.add(window.name)
            failures += unnamed(window)
            # Without a window manager the new window has no keyboard focus until given it.
            def shown():
                return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % window.name],
                                      stdout=subprocess.PIPE, text=True, check=False).stdout.split()
            found = shown()
            if found:
                subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], check=False)
            press("Escape")
            # A dialog that Esc leaves open (the root dialog has no cancel) closes by its button.
            try:
                wait_for(label + " to close on Esc", lambda: not shown())
            except TimeoutError:
                for caption in ("返回", "关闭(C)", "关闭", "确定"):
                    closer = find(window, pyatspi.ROLE_PUSH_BUTTON, caption)
                    if closer is not None:
                        click(closer)
                        break
            # The tree keeps a closed dialog as showing; the X server knows it is gone.
            try:
                wait_for(label + " to close", lambda: not shown())
            except TimeoutError as error:
                failures.append("%s: %s" % (label, error))
    finally:
        if program is not None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
        if bus is not None:
            bus.terminate()
            bus.wait()
        keeper.kill()
        keeper.wait()
        shutil.rmtree(home, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
