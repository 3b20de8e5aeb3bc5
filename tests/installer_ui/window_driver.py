"""Drives the real installer window from outside, as a user would: its own X server, its own Wine
prefix, real mouse clicks and keys through xdotool, screenshots through ImageMagick, and what X
cannot tell (window texts, message boxes) through the window_probe helper. The window tests and
`make demo` both use it."""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

# Where things are in the installer window (client coordinates; the window has no frame). They
# follow from the window's layout document: 750 x 500, a header of 400 and a body of 100 pixels.
SPOTS = {
    "minimise": (697, 12),
    "close": (730, 12),
    "change_folder": (520, 382),  # the link "更改设置"
    "licence": (252, 407),        # the check boxes, on their boxes
    "desktop_shortcut": (252, 427),
    "offer_browser": (252, 447),
    "offer_quillo": (252, 467),
    "install": (650, 440),
    "browse": (521, 431),
    "back": (527, 462),
    "edit": (375, 432),
}
INSTALL_BUTTON = (580, 420, 720, 460)
BAR = (250, 450, 711, 460)
TIPS = (250, 425, 710, 449)
PATH_TEXT = (308, 375, 496, 399)
OFFER_QUILLO_BOX = (247, 462, 257, 472)  # inside the Quillo offer's check box

TITLE = " NorvaneSorbix 安装 "
CAPTION = "NorvaneSorbix"

LIMIT = float(os.environ.get("NORVANE_GUI_LIMIT", "120"))
# One look at the windows lists a few dozen of them, each text read with a two-second limit.
PROBE_LIMIT = 60
# See wait_modal_ended.
MODAL_SETTLE = 0.4


class Failure(Exception):
    pass


def wait_for(what, condition, limit=LIMIT, step=0.1):
    """Polls condition until it returns something true; raises with `what` after the limit."""
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(step)


class Display:
    """An Xvfb server of its own, so that no other test's window lies over ours."""

    def __init__(self, size="1024x768x24"):
        self.size = size
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


class Wine:
    """Runs programs in one prefix on one display."""

    def __init__(self, source_dir, prefix, display, tools_bin):
        self.source_dir = source_dir
        self.prefix = prefix
        self.display = display
        self.tools_bin = tools_bin
        self.env = dict(os.environ)
        self.env.update({"WINEPREFIX": prefix, "WINEARCH": "win32", "WINEDEBUG": "-all",
                         "WINEDLLOVERRIDES": "mscoree,mshtml=", "DISPLAY": display})
        self.env.pop("NORVANE_WINEPREFIX", None)
        self.probe = None

    def create_prefix(self):
        # Under the tests a clean template exists: copying it takes a second, making a prefix minutes
        # where 32-bit code is emulated.
        script = os.path.join(self.source_dir, "scripts/wine-prefix.sh")
        template = os.environ.get("NORVANE_WINE_TEMPLATE", "")
        if template and os.path.isdir(template):
            subprocess.run([script, "copy", template, self.prefix], env=self.env, check=True)
        else:
            subprocess.run([script, "create", self.prefix], env=self.env, check=True)

    def serve(self):
        """Keeps the prefix's server, services and desktop up between the programs of the cases (on
        this display), so that a program started after a pause does not start them all again.
        Without the test build's keeper program each program starts its own, as before."""
        keeper = os.path.join(os.environ.get("TEST_BIN_DIR", ""), "desktop_keeper.exe")
        if os.path.isfile(keeper):
            subprocess.run([os.path.join(self.source_dir, "scripts/wine-prefix.sh"), "serve", self.prefix, keeper],
                           env=self.env, check=True)

    def stop(self):
        self.stop_probe()
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)

    def run(self, args, cwd=None, check=True, extra_env=None):
        """Runs a program to its end. Its output goes through files, not pipes: the Wine processes it
        may start (the server, the desktop) keep its standard handles open long after it ended."""
        env = dict(self.env, **(extra_env or {}))
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run(["wine"] + args, env=env, cwd=cwd, stdout=out, stderr=err).returncode
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(args, code, out.read(), err.read())
        if check and result.returncode != 0:
            raise Failure("wine %s: exit %d %s" % (args, result.returncode, result.stderr.decode(errors="replace")))
        return result

    def start(self, args, cwd=None, extra_env=None):
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen(["wine"] + args, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def import_registry(self, text):
        """Imports a .reg text (lines after the header)."""
        with tempfile.NamedTemporaryFile("wb", suffix=".reg", delete=False) as f:
            body = "Windows Registry Editor Version 5.00\r\n\r\n" + text.replace("\n", "\r\n") + "\r\n"
            f.write(b"\xff\xfe" + body.encode("utf-16-le"))
            name = f.name
        try:
            self.run(["regedit", "/S", "Z:" + name.replace("/", "\\")])
        finally:
            os.unlink(name)

    def probe_lines(self):
        """One listing from window_probe. The probe stays up between looks (its `serve` mode): the tests
        look many times a second, and a Wine program start costs most of a second where 32-bit code is
        emulated. Its output is a pipe here, read only up to each answer's end line, so a Wine process
        that inherits it does not matter. A probe that has gone, or that gives no answer within
        PROBE_LIMIT, is replaced once."""
        for _ in (0, 1):
            if self.probe is None or self.probe.poll() is not None:
                self.stop_probe()
                self.probe = subprocess.Popen(["wine", os.path.join(self.tools_bin, "window_probe.exe"), "serve"],
                                              env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                              stderr=subprocess.DEVNULL, bufsize=0)
            lines = self.ask_probe()
            if lines is not None:
                return lines
            print("window_probe gave no answer; starting it again", file=sys.stderr, flush=True)
            self.stop_probe(kill=True)
        raise Failure("window_probe gave no answer")

    def ask_probe(self):
        """One listing from the running probe, up to its end line; None when it gives none in time."""
        try:
            self.probe.stdin.write(b"list\n")
        except (BrokenPipeError, ValueError):
            return None
        out = self.probe.stdout.fileno()
        data = b""
        deadline = time.monotonic() + PROBE_LIMIT
        while not (data.endswith(b"\nend\n") or data == b"end\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                return None
            chunk = os.read(out, 65536)
            if not chunk:
                return None
            data += chunk.replace(b"\r", b"")  # the probe's C runtime writes text with CR LF
        return data.decode("utf-8", errors="replace").split("\n")[:-2]

    def stop_probe(self, kill=False):
        probe, self.probe = self.probe, None
        if probe is None:
            return
        try:
            probe.stdin.close()
        except OSError:
            pass
        if kill:
            probe.kill()
        try:
            probe.wait(timeout=10)
        except subprocess.TimeoutExpired:
            probe.kill()
            probe.wait()
        probe.stdout.close()

    def windows(self):
        """The visible top-level windows of the prefix, each with its children."""
        tops = []
        for line in self.probe_lines():
            fields = line.split("\t")
            if fields[0] == "top" and len(fields) >= 7:
                left, top, right, bottom = (int(v) for v in fields[5].split(","))
                tops.append({"hwnd": fields[1], "pid": fields[2], "class": fields[3], "title": fields[4],
                             "rect": (left, top, right, bottom), "enabled": fields[6] == "1",
                             "active": len(fields) > 7 and fields[7] == "1", "children": []})
            elif fields[0] == "child" and tops and len(fields) >= 5:
                tops[-1]["children"].append({"hwnd": fields[1], "class": fields[2], "text": fields[3],
                                             "visible": fields[4] == "1",
                                             "focus": len(fields) > 5 and fields[5] == "1"})
        return tops


class InstallerWindow:
    """One running installer and its window."""

    def __init__(self, wine, exe, args=(), cwd=None, extra_env=None, title=TITLE):
        self.wine = wine
        self.title = title
        self.process = wine.start([exe] + list(args), cwd=cwd, extra_env=extra_env)
        self.origin = None

    def find(self):
        for w in self.wine.windows():
            if w["title"] == self.title:
                return w
        return None

    def wait_shown(self):
        w = wait_for("the installer window", lambda: self.ended() is None and self.find() or self.check_alive())
        self.origin = w["rect"][:2]
        # The first paint follows the window's creation; the install button is drawn last.
        wait_for("the window painted", lambda: self.pixel(*SPOTS["install"]) != (0, 0, 0))
        return w

    def check_alive(self):
        code = self.ended()
        if code is not None:
            raise Failure("the installer ended with %d before its window appeared" % code)
        return None

    def ended(self):
        return self.process.poll()

    def wait_exit(self, limit=LIMIT):
        try:
            return self.process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise Failure("the installer did not end")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    # --- input ---
    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.wine.env, check=True)

    def click(self, spot):
        x, y = SPOTS[spot] if isinstance(spot, str) else spot
        self.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y, "click", "1")

    def key(self, *keys):
        # The pointer over the window gives it the keyboard on a server without a window manager.
        self.xdotool("mousemove", self.origin[0] + 20, self.origin[1] + 200)
        self.xdotool("key", *keys)

    def press(self, *keys):
        """Keys through XTEST where the pointer already is (no pointer motion: keyboard-only runs)."""
        self.xdotool("key", "--delay", "150", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", text)

    def select_all_and_type(self, text):
        self.click("edit")
        wait_for("the folder editor to take the keys", lambda: (self.edit_box() or {}).get("focus"))
        self.xdotool("key", "ctrl+a")
        self.xdotool("key", "BackSpace")
        self.type_text(text)

    # --- what a screen reader reads ---
    def accessible(self):
        """The window's accessible children as msaa_probe reads them: (client, [child, ...]), each a
        dict; None when the window gives no accessible object."""
        result = self.wine.run([os.path.join(self.wine.tools_bin, "msaa_probe.exe"), "class:VelDialogImpl"],
                               check=False)
        if result.returncode != 0:
            return None
        client, children = None, []
        for line in result.stdout.decode("utf-8", errors="replace").splitlines():
            fields = line.split("\t")
            if fields[0] == "client" and len(fields) >= 6:
                client = {"name": fields[1], "role": int(fields[2]), "state": int(fields[3], 16),
                          "count": int(fields[4]), "focus": fields[5]}
            elif fields[0] == "child" and len(fields) >= 8:
                children.append({"id": int(fields[1]), "role": int(fields[2]), "state": int(fields[3], 16),
                                 "rect": tuple(int(v) for v in fields[4].split(",")), "name": fields[5],
                                 "value": fields[6], "action": fields[7]})
        return (client, children) if client else None

    def accessible_action(self, child_id):
        result = self.wine.run([os.path.join(self.wine.tools_bin, "msaa_probe.exe"), "class:VelDialogImpl", "do",
                                str(child_id)], check=False)
        if result.returncode != 0:
            raise Failure("accDoDefaultAction(%d): %s" % (child_id, result.stderr.decode(errors="replace")))

    def watch_accessible_value(self, child_id, path):
        """Starts msaa_probe watching a child's value into `path`; returns the process."""
        out = open(path, "wb")
        return subprocess.Popen(["wine", os.path.join(self.wine.tools_bin, "msaa_probe.exe"), "class:VelDialogImpl",
                                 "watch", str(child_id)], env=self.wine.env, stdout=out, stderr=subprocess.DEVNULL)

    # --- what the window shows ---
    def screenshot(self, path=None):
        path = path or os.path.join(tempfile.gettempdir(), "norvane-shot-%d.png" % os.getpid())
        subprocess.run(["import", "-window", "root", path], env=self.wine.env, check=True,
                       stderr=subprocess.DEVNULL)
        return path

    def image(self):
        from PIL import Image
        path = self.screenshot()
        with Image.open(path) as im:
            picture = im.convert("RGB")
        os.unlink(path)
        return picture

    def pixel(self, x, y):
        if self.origin is None:
            w = self.find()
            if not w:
                return (0, 0, 0)
            self.origin = w["rect"][:2]
        return self.image().getpixel((self.origin[0] + x, self.origin[1] + y))

    def crop(self, box, picture=None):
        picture = picture or self.image()
        ox, oy = self.origin
        return picture.crop((ox + box[0], oy + box[1], ox + box[2], oy + box[3]))

    def edit_box(self):
        w = self.find()
        for child in (w or {}).get("children", []):
            if child["class"].lower() == "edit" and child["visible"]:
                return child
        return None

    def message_box(self):
        """The message box "NorvaneSorbix" on screen: (window, its text), or None."""
        for w in self.wine.windows():
            if w["title"] == CAPTION and w["class"] == "#32770":
                texts = [c["text"] for c in w["children"] if c["class"].lower() == "static" and c["text"]]
                return w, (texts[0] if texts else "")
        return None

    def answer_message_box(self, key="Return", keyboard_only=False):
        box, text = wait_for("a message box", self.message_box)
        left, top, right, bottom = box["rect"]
        if not keyboard_only:
            self.xdotool("mousemove", (left + right) // 2, top + 10)
        self.xdotool("key", key)
        self.wait_modal_ended("the message box to close")
        return text

    def wait_modal_ended(self, what):
        """Waits until no message box or other dialog is up and the window (if it is still there) is
        enabled and active again, so that the next key reaches it as it would a user's; then pauses
        as long as a quick user would. Under Wine here a click within about 0.1 s of a box closing
        loses its button-down (the window gets only the button-up), a pace no user reaches."""
        def ended():
            tops = self.wine.windows()
            if any(w["class"] == "#32770" for w in tops):
                return False
            return all(w["enabled"] and w["active"] for w in tops if w["title"] == self.title)
        wait_for(what, ended)
        time.sleep(MODAL_SETTLE)

    def dialog_with_text(self, text):
        for w in self.wine.windows():
            if w["class"] == "#32770" and any(c["text"] == text for c in w["children"]):
                return w
        return None


def bar_fill(window, picture=None):
    """How far the bar's blue fill reaches, in pixels from its left end."""
    strip = window.crop(BAR, picture)
    y = strip.height // 2
    filled = 0
    for x in range(strip.width):
        r, g, b = strip.getpixel((x, y))
        if b > 150 and b > r + 60:
            filled = x + 1
    return filled


def read_log(wine):
    for root, _, files in os.walk(wine.drive_c("users")):
        if "tovrasetup.log" in files:
            with open(os.path.join(root, "tovrasetup.log"), "rb") as f:
                return f.read().decode("gbk", errors="replace")
    return ""


def mount_small_drive(wine, letter, mib, where):
    """A Wine drive on a tmpfs of the given size: a drive whose free space is exactly that."""
    os.makedirs(where, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm" % mib, "tmpfs", where], check=True)
    link = os.path.join(wine.prefix, "dosdevices", letter.lower() + ":")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(where, link)


def unmount_small_drive(wine, letter, where):
    link = os.path.join(wine.prefix, "dosdevices", letter.lower() + ":")
    if os.path.lexists(link):
        os.unlink(link)
    subprocess.run(["umount", where], stderr=subprocess.DEVNULL)
    shutil.rmtree(where, ignore_errors=True)
