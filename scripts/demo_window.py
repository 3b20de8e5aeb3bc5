"""The demo's tour of the installer window on a machine without a display: the installer runs on
an X server of its own over the demo's Wine prefix and is driven like a user would drive it (the
options page, the folder editor with a typed folder, a refused folder, the install over the
previous version, then the window on a display at 150 %, driven by the keyboard), with a screenshot of each state and one
contact sheet of them all.

Usage: demo_window.py SOURCE_DIR BIN_DIR PREFIX RUN_DIR SHOTS_DIR"""
import os
import subprocess
import sys
import time

from PIL import Image, ImageDraw, ImageFont

source_dir, tools_bin, prefix, run_dir, shots = sys.argv[1:6]
res_dir = os.path.join(tools_bin, "..", "sample", "packet0", "install_res")
sys.path.insert(0, os.path.join(source_dir, "tests", "installer_ui"))
from window_driver import BAR, OFFER_QUILLO_BOX, TIPS, Display, InstallerWindow, Wine, bar_fill, wait_for  # noqa: E402

os.makedirs(shots, exist_ok=True)
for name in os.listdir(shots):
    os.unlink(os.path.join(shots, name))
holds = os.path.join(run_dir, "holds")
os.makedirs(holds, exist_ok=True)

# Room for the window at 150 % (1125 x 750) as well.
display = Display(size="1280x1024x24")
wine = Wine(source_dir, prefix, display.name, tools_bin)
taken = []


def shot(window, name, caption):
    path = os.path.join(shots, "%02d-%s.png" % (len(taken) + 1, name))
    picture = window.image()
    left, top, right, bottom = window.find()["rect"]
    picture.crop((max(left - 40, 0), max(top - 40, 0), min(right + 40, picture.width),
                  min(bottom + 40, picture.height))).save(path)
    taken.append((path, caption))
    print("   screenshot %s: %s" % (os.path.basename(path), caption), flush=True)


def hold(name):
    open(os.path.join(holds, name + ".hold"), "w").close()


def release(name):
    os.unlink(os.path.join(holds, name + ".hold"))


def finished(window, picture):
    """Whether the window shows the last step's picture (image 204 of the window's images)."""
    with Image.open(os.path.join(res_dir, "204.png")) as im:
        tip = im.convert("RGB")
    shown = window.crop(TIPS, picture)
    return sum(1 for a, b in zip(shown.getdata(), tip.getdata()) if max(abs(x - y) for x, y in zip(a, b)) > 24) \
        < tip.width * tip.height // 50


def started(record, program):
    if not os.path.exists(record):
        return False
    with open(record, "rb") as f:
        return any(line.startswith(program.encode() + b"|") for line in f.read().splitlines())


try:
    record = os.path.join(prefix, "drive_c", "demo_cmdlines.txt")
    hold("uninst.exe")
    hold("config.exe")
    w = InstallerWindow(wine, "SorbixSetup.exe", cwd=run_dir, extra_env={
        "TOVRA_CMDLINES": "C:\\demo_cmdlines.txt", "TOVRA_HOLD_DIR": "Z:" + holds.replace("/", "\\")})
    w.wait_shown()
    shot(w, "options", "Options: the folder of the installed copy, licence and three options")

    w.click("change_folder")
    wait_for("the folder editor", w.edit_box)
    w.select_all_and_type("E:abc")
    shot(w, "folder-editor", "Folder editor: a folder typed into the edit box")
    w.click("install")
    wait_for("the refusal", w.message_box)
    time.sleep(0.3)
    shot(w, "refusal", "A malformed folder is refused; the window stays as it was")
    w.answer_message_box()

    w.select_all_and_type("C:\\Sorbix Demo")
    w.click("back")
    wait_for("the options page", lambda: w.edit_box() is None)
    shot(w, "back", "Back on the options page with the typed folder")
    w.click("install")

    wait_for("the old version's uninstaller", lambda: started(record, "uninst.exe"))
    wait_for("the step picture", lambda: bar_fill(w) > 0)
    shot(w, "progress-uninstall", "Installing: the previous version is being removed by its own uninstaller")
    release("uninst.exe")
    wait_for("config.exe", lambda: started(record, "config.exe"))
    wait_for("the bar past the extraction", lambda: bar_fill(w) > (BAR[2] - BAR[0]) * 0.84)
    shot(w, "progress-items", "Installing: files written, the post-install programs run")
    release("config.exe")

    # The last step's picture shows for a moment, the bar filling, before the window closes by itself.
    last = None
    while w.ended() is None:
        try:
            picture = w.image()
        except Exception:  # noqa: BLE001 - the window may be gone between two looks
            break
        if w.ended() is not None:
            break
        last = picture
        if finished(w, picture):
            break
    if last is not None:
        path = os.path.join(shots, "%02d-done.png" % (len(taken) + 1))
        left, top = w.origin
        last.crop((max(left - 40, 0), max(top - 40, 0), min(left + 790, last.width),
                   min(top + 540, last.height))).save(path)
        taken.append((path, "Done: the last step's picture; the window then closes by itself"))
        print("   screenshot %s: done" % os.path.basename(path), flush=True)
    code = w.wait_exit()
    print("== exit code of the window install: %d" % code, flush=True)

    # The window on a display at 150 % (LogPixels 144), with the log off so that the install's log
    # stays as it was: every length and font half as large again, the pictures from install_res\2x.
    desktop = "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"LogPixels\"=dword:%08x"
    wine.import_registry("[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvane\\Test]")
    wine.import_registry(desktop % 144)
    try:
        # On a server without a window manager the keyboard follows the pointer: it waits where the
        # window will be centred and is not moved again (the keyboard shot below needs no mouse).
        subprocess.run(["xdotool", "mousemove", "640", "512"], env=wine.env, check=True)
        w = InstallerWindow(wine, "SorbixSetup.exe", cwd=run_dir)
        w.wait_shown()
        shot(w, "scaled-150", "The window on a display at 150 % (144 DPI): 1125 x 750, its texts and pictures "
             "half as large again (the pictures from install_res\\2x)")
        # The keyboard alone: minimise, close, the folder link, licence box, licence link, shortcut
        # box, the browser's offer, then Quillo's; Space unchecks it.
        # The Quillo offer's check box at 150 %; the window may take a while for nine keys.
        quillo_box = tuple(v * 3 // 2 for v in OFFER_QUILLO_BOX)
        before = w.crop(quillo_box)
        w.press(*["Tab"] * 8)
        w.press("space")
        wait_for("the Quillo offer unchecked by the keyboard", lambda: w.crop(quillo_box) != before, limit=120)
        time.sleep(0.5)
        shot(w, "keyboard-150", "The keyboard alone: eight Tabs reach the Quillo offer and Space unchecks it; "
             "the dotted rectangle shows where the focus is")
        w.key("alt+F4")
        w.wait_exit()
    finally:
        wine.import_registry(desktop % 96)
        wine.import_registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvane\\Test]")
finally:
    wine.stop()
    display.close()

# One contact sheet: the shots two by two, each with its caption.
font_path = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
font = ImageFont.truetype(font_path, 15) if os.path.exists(font_path) else ImageFont.load_default()
cell_w, cell_h, caption_h = 415, 290, 44
columns = 2
rows = (len(taken) + columns - 1) // columns
sheet = Image.new("RGB", (columns * cell_w + 10, rows * (cell_h + caption_h) + 10), (240, 242, 245))
draw = ImageDraw.Draw(sheet)


def wrapped(text, width):
    lines, line = [], ""
    for word in text.split():
        trial = (line + " " + word).strip()
        if draw.textlength(trial, font=font) > width and line:
            lines.append(line)
            line = word
        else:
            line = trial
    return "\n".join(lines + [line])


for i, (path, caption) in enumerate(taken):
    with Image.open(path) as im:
        thumb = im.convert("RGB")
    thumb.thumbnail((cell_w - 10, cell_h - 10))
    x = 10 + (i % columns) * cell_w
    y = 10 + (i // columns) * (cell_h + caption_h)
    sheet.paste(thumb, (x, y))
    draw.multiline_text((x, y + thumb.height + 3), wrapped("%d. %s" % (i + 1, caption), cell_w - 20),
                        fill=(22, 43, 91), font=font, spacing=2)
sheet.save(os.path.join(shots, "all.png"))
print("== screenshots in %s, contact sheet %s" % (shots, os.path.join(shots, "all.png")), flush=True)
