"""The installer window end to end: the real installer, started without switches on an X server
and in a Wine prefix of its own, driven with real clicks and keys. Each case checks what the user
sees (message box texts, pictures on screen) and what really happened (the exit code, the files on
disk, the install log, the command lines the sample product received).

Environment (set by the test build): SHIP_BIN_DIR, TEST_BIN_DIR, SOURCE_DIR, TEST_WORK_DIR."""
import os
import re
import shutil
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (BAR, INSTALL_BUTTON, LIMIT, OFFER_QUILLO_BOX, TIPS, TITLE, Display, Failure,  # noqa: E402
                           InstallerWindow, PATH_TEXT, Wine, bar_fill, mount_small_drive, read_log,
                           unmount_small_drive, wait_for)

BAD_FOLDER = "您选择的路径不正确，请重新选择。"
DRIVE_ROOT = "不能安装在根目录，请重新选择。"
NO_SPACE = "您选择的磁盘空间不足，请重新选择。"
EXIT_QUESTION = "退出安装程序将无法完成安装，确定退出安装吗？"
FAILED_EXTRACT = "释放安装文件失败，安装未完成。"
FAILED_FOLDER = "无法创建安装目录 %s，安装未完成。"
BROWSE_TITLE = "请选择 NorvaneSorbix 安装路径"
DEFAULT_FOLDER = "C:\\Program Files\\Norvane\\Tovra\\"

OLD_VERSION_AT_OLDTOVRA = """[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra]
"UninstallString"="C:\\\\OldTovra\\\\uninst.exe"
"InstallDir"="C:\\\\OldTovra"
"StartMenuDir"="Sorbix\""""

QUILLO = "推荐安装 Quillo Office 让办公更轻松"
# MSAA roles and states, as oleacc.h numbers them.
ROLE_LINK, ROLE_GRAPHIC, ROLE_STATIC, ROLE_TEXT, ROLE_BUTTON, ROLE_CHECK, ROLE_PROGRESS = 30, 40, 41, 42, 43, 44, 48
UNAVAILABLE, CHECKED, FOCUSED, INVISIBLE, FOCUSABLE = 0x1, 0x10, 0x4, 0x8000, 0x100000

FORGET_PRODUCT = """[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra]
[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra]"""


def env_dir(name):
    value = os.environ.get(name)
    if not value:
        raise SystemExit("%s is not set: run this through the test build" % name)
    return value


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Suite:
    def __init__(self):
        self.ship_bin = env_dir("SHIP_BIN_DIR")
        self.work = os.path.join(env_dir("TEST_WORK_DIR"), "main_window_gui")
        # A run cut short during the disk-space case leaves its small drives mounted here.
        with open("/proc/mounts") as mounts:
            for line in mounts:
                point = line.split()[1]
                if point.startswith(self.work + "/"):
                    subprocess.run(["umount", point], stderr=subprocess.DEVNULL)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.display = Display()
        self.wine = Wine(env_dir("SOURCE_DIR"), os.path.join(self.work, "prefix"), self.display.name,
                         self.ship_bin)
        self.wine.create_prefix()
        self.wine.serve()
        # The install log is switched on by this key.
        self.wine.import_registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvane\\Test]")
        self.run_dir = os.path.join(self.work, "run")
        os.makedirs(self.run_dir)
        self.installer = os.path.join(self.run_dir, "SorbixSetup.exe")
        sample = self.sample = os.path.join(self.ship_bin, "..", "sample")
        subprocess.run([os.path.join(self.ship_bin, "mkinstaller"), "--stub", os.path.join(self.ship_bin, "setup.exe"),
                        "--out", self.installer, os.path.join(sample, "packet0"), os.path.join(sample, "product")],
                       check=True, stdout=subprocess.DEVNULL)
        self.holds = os.path.join(self.work, "holds")
        os.makedirs(self.holds)
        self.tips = os.path.join(sample, "packet0", "install_res")
        self.window = None

    def close(self):
        if self.window:
            self.window.kill()
        self.wine.stop()
        self.display.close()

    # --- one installer run ---
    def start(self, hold=(), args=(), exe="SorbixSetup.exe", keyboard_only=False, title=TITLE):
        """Starts the installer (without switches unless `args` are given); programs named in `hold`
        wait for release(). For a keyboard-only run the pointer is put where the window (and its
        message boxes) will be centred before it appears, and is never moved again: on a server
        without a window manager the keyboard follows the pointer."""
        if keyboard_only:
            width, height = (int(v) for v in self.display.size.split("x")[:2])
            subprocess.run(["xdotool", "mousemove", str(width // 2), str(height // 2)], env=self.wine.env, check=True)
        for name in os.listdir(self.holds):
            os.unlink(os.path.join(self.holds, name))
        for name in hold:
            open(os.path.join(self.holds, name + ".hold"), "w").close()
        log = self.log_path()
        if log:
            os.unlink(log)
        self.cmdlines = self.wine.drive_c("cmdlines.txt")
        if os.path.exists(self.cmdlines):
            os.unlink(self.cmdlines)
        self.window = InstallerWindow(self.wine, exe, args=args, cwd=self.run_dir, extra_env={
            "TOVRA_CMDLINES": "C:\\cmdlines.txt", "TOVRA_HOLD_DIR": "Z:" + self.holds.replace("/", "\\")},
            title=title)
        self.window.wait_shown()
        return self.window

    def release(self, name):
        os.unlink(os.path.join(self.holds, name + ".hold"))

    def log_path(self):
        for root, _, files in os.walk(self.wine.drive_c("users")):
            if "tovrasetup.log" in files:
                return os.path.join(root, "tovrasetup.log")
        return None

    def log(self):
        return read_log(self.wine)

    def record(self):
        if not os.path.exists(self.cmdlines):
            return ""
        with open(self.cmdlines, "rb") as f:
            return f.read().decode("utf-8", errors="replace").replace("\r", "")

    def started(self, program):
        return any(line.startswith(program + "|") for line in self.record().splitlines())

    def product(self, folder):
        """The Linux path of a Windows folder on drive C: of the prefix."""
        return self.wine.drive_c(*folder[3:].split("\\"))

    def damaged_installer(self):
        """A copy of the installer with one byte of packet 1 changed: the window opens (packet 0 is
        whole), the product cannot be extracted."""
        with open(self.installer, "rb") as f:
            data = bytearray(f.read())

        def u32(at):
            return int.from_bytes(data[at:at + 4], "little")
        block = u32(u32(0x3C) + 8)  # the PE header's TimeDateStamp locates the packet block
        packet1 = block + 6 + 8 + u32(block + 6)
        data[packet1 + 8 + u32(packet1) // 3] ^= 0x5A
        with open(os.path.join(self.run_dir, "Damaged.exe"), "wb") as f:
            f.write(data)
        return "Damaged.exe"

    def expect_failure_box(self, w, text):
        """The failure box with this text over a window that shows neither the finished picture nor
        a full bar; OK ends the installer with 2."""
        box, shown = wait_for("the failure box", w.message_box)
        expect(shown == text, "the failure box says %r" % shown)
        picture = w.image()
        expect(not self.tip_shown(4, picture), "the finished picture is shown after a failure")
        expect(bar_fill(w, picture) < (BAR[2] - BAR[0]) * 0.9, "the bar is full after a failure")
        expect(w.answer_message_box() == text, "another box was answered")
        code = w.wait_exit()
        expect(code == 2, "exit code %d after a failure" % code)
        expect("install failed" in self.log(), "the failure is not in the log:\n" + self.log())

    def tip_shown(self, step, picture=None):
        from PIL import Image, ImageChops
        with Image.open(os.path.join(self.tips, "%d.png" % (200 + step))) as im:
            tip = im.convert("RGB")
        shown = self.window.crop(TIPS, picture).resize(tip.size)
        difference = ImageChops.difference(shown, tip).convert("L")
        return sum(1 for v in difference.getdata() if v > 24) < tip.width * tip.height // 50

    # --- the cases ---
    def case_first_page_licence_refusals_browse_and_exit(self):
        w = self.start()
        log = self.log()
        expect("reg installPath: orgPath:" in log, "the window read no install root:\n" + log)
        enabled = w.crop(INSTALL_BUTTON)

        # Without the licence the install button turns grey, and neither it nor Enter does anything.
        w.click("licence")
        wait_for("the install button disabled", lambda: w.crop(INSTALL_BUTTON) != enabled, limit=30)
        w.click("install")
        w.key("Return")
        w.click("change_folder")
        edit = wait_for("the folder editor", w.edit_box)
        expect(edit["text"] == DEFAULT_FOLDER, "the editor shows %r" % edit["text"])
        expect("setup1" not in self.log() and w.message_box() is None, "a refused install went on")
        w.click("back")
        w.click("licence")
        wait_for("the install button enabled", lambda: w.crop(INSTALL_BUTTON) == enabled, limit=30)

        # Typed folders that are refused: the button and Enter in the edit box give the same answer.
        w.click("change_folder")
        wait_for("the folder editor", w.edit_box)
        for typed, message, how in (("E:abc", BAD_FOLDER, "button"), ("C:\\a;b", BAD_FOLDER, "enter"),
                                    ("C:", DRIVE_ROOT, "button")):
            w.select_all_and_type(typed)
            if how == "button":
                w.click("install")
            else:
                w.xdotool("key", "Return")
            text = w.answer_message_box()
            expect(text == message, "%r gave %r" % (typed, text))
            expect(w.find() is not None and w.edit_box() is not None, "the window changed after a refusal")

        # The folder browser opens with its title; cancelling it changes nothing.
        w.click("browse")
        browser = wait_for("the folder browser", lambda: w.dialog_with_text(BROWSE_TITLE))
        left, top, right, bottom = browser["rect"]
        w.xdotool("mousemove", (left + right) // 2, top + 5)
        w.xdotool("key", "Escape")
        w.wait_modal_ended("the folder browser to close")
        expect(w.edit_box()["text"] == "C:", "cancelling the browser changed the folder")

        # The close button asks; Cancel stays, OK leaves with 1 and installs nothing.
        w.click("close")
        expect(w.answer_message_box("Escape") == EXIT_QUESTION, "not the exit question")
        expect(w.find() is not None, "Cancel closed the window")
        w.click("close")
        expect(w.answer_message_box("Return") == EXIT_QUESTION, "not the exit question")
        code = w.wait_exit()
        expect(code == 1, "exit code %d after leaving" % code)
        expect(not os.path.exists(self.wine.drive_c("Program Files", "Norvane", "Tovra")), "something was installed")
        expect(self.record() == "", "a product program ran:\n" + self.record())

    def case_alt_f4_before_installing_leaves_at_once(self):
        w = self.start()
        w.key("alt+F4")
        code = w.wait_exit()
        expect(code == 2, "exit code %d after Alt+F4" % code)
        expect("setup1" not in self.log(), "Alt+F4 started an install")

    def case_typed_folder_with_two_backslashes_offers_declined(self):
        self.wine.import_registry(FORGET_PRODUCT)
        w = self.start(hold=["config.exe"])
        w.click("offer_browser")
        w.click("offer_quillo")
        w.click("change_folder")
        wait_for("the folder editor", w.edit_box)
        w.select_all_and_type("C:\\E2E Apps\\\\")
        w.click("install")

        # Held in the post-install items: the page shows tip3 over the others and a bar near 88 %.
        wait_for("config.exe to start", lambda: self.started("config.exe"))
        wait_for("the bar past the extraction", lambda: bar_fill(w) > (BAR[2] - BAR[0]) * 0.84)
        picture = w.image()
        expect(self.tip_shown(3, picture), "tip3 is not shown while the items run")
        # Minimise, close and Alt+F4 do nothing now: the window stays until the worker has ended,
        # which only the completion path logs ("EndDialog").
        w.click("close")
        w.click("minimise")
        w.key("alt+F4")
        expect(w.find() is not None and self.tip_shown(3), "the window went away during the install")
        self.release("config.exe")
        code = w.wait_exit()
        expect(code == 0, "exit code %d" % code)
        expect(w.message_box() is None, "a message box is left")
        expect("EndDialog" in self.log(), "the window did not wait for the end of the install")

        product = self.product("C:\\E2E Apps\\Tovra")
        expect(os.path.isfile(os.path.join(product, "config.exe")), "nothing in C:\\E2E Apps\\Tovra")
        log = self.log()
        expect("installPath: orgPath:C:\\E2E Apps\n" in log.replace("\r", ""), "the engine's folder:\n" + log)
        record = self.record()
        expect('config.exe|  /DesktopState=1 /InstallPath="C:\\E2E Apps\\Tovra"' in record, record)
        expect(not self.started("quillodl_sx.exe") and not self.started("sorbixTool.exe"),
               "a declined offer ran:\n" + record)
        expect(not os.path.exists(os.path.join(product, "res", "quillodl_sx.exe")), "declined downloader kept")

    def case_keyboard_only_tab_to_close_space_and_enter_leave_with_1(self):
        w = self.start(keyboard_only=True)
        w.press("Tab", "Tab", "space")
        expect(w.answer_message_box("Return", keyboard_only=True) == EXIT_QUESTION, "not the exit question")
        code = w.wait_exit()
        expect(code == 1, "exit code %d after leaving" % code)
        expect("setup1" not in self.log(), "leaving started an install")

    def case_over_the_previous_version_tovra_kept_offers_accepted(self):
        # The previous case's install is the previous version; the user signed in meanwhile.
        self.wine.import_registry('[HKEY_CURRENT_USER\\SOFTWARE\\Tovra]\n"UserName"="gui-user"')
        w = self.start(hold=["uninst.exe", "config.exe"])
        w.click("desktop_shortcut")
        w.click("change_folder")
        edit = wait_for("the folder editor", w.edit_box)
        expect(edit["text"] == "C:\\E2E Apps\\Tovra\\", "the previous root is not offered: %r" % edit["text"])
        w.select_all_and_type("C:\\Kept\\Tovra")
        w.key("Return")

        wait_for("the old uninstaller to start", lambda: self.started("uninst.exe"))
        wait_for("tip1", lambda: self.tip_shown(1))
        early = bar_fill(w)
        self.release("uninst.exe")
        wait_for("config.exe to start", lambda: self.started("config.exe"))
        wait_for("the bar past the extraction", lambda: bar_fill(w) > (BAR[2] - BAR[0]) * 0.84)
        expect(self.tip_shown(3), "tip3 is not shown while the items run")
        expect(early < bar_fill(w), "the bar did not move on (%d)" % early)
        self.release("config.exe")
        code = w.wait_exit()
        expect(code == 0, "exit code %d" % code)

        expect(os.path.isfile(os.path.join(self.product("C:\\Kept\\Tovra"), "config.exe")),
               "\\Tovra was not kept as the product folder")
        expect(not os.path.exists(self.product("C:\\Kept\\Tovra\\Tovra")), "a second Tovra folder")
        record = self.record()
        expect('config.exe|  /DesktopState=0 /InstallPath="C:\\Kept\\Tovra"' in record, record)
        expect(" /InstallCover" in record, "config.exe was not told about the previous version:\n" + record)
        expect(self.started("quillodl_sx.exe") and self.started("sorbixTool.exe"), "accepted offers:\n" + record)
        user = self.wine.run(["reg", "query", "HKCU\\SOFTWARE\\Tovra", "/v", "UserName"], check=False)
        expect(b"gui-user" in user.stdout, "the user's settings were lost")

    def case_disk_space_lower_case_tovra_the_back_link_and_a_folder_from_the_command_line(self):
        self.wine.import_registry(FORGET_PRODUCT)
        small = os.path.join(self.work, "drive_r")
        exact = os.path.join(self.work, "drive_s")
        mount_small_drive(self.wine, "R", 100, small)
        mount_small_drive(self.wine, "S", 180, exact)
        try:
            # A folder given with /p is the one the window shows first; the user may still change it.
            w = self.start(args=["/p", "C:\\From Switch"])
            w.click("change_folder")
            edit = wait_for("the folder editor", w.edit_box)
            expect(edit["text"] == "C:\\From Switch\\", "the editor shows %r" % edit["text"])
            # The typed folder is made before the space is looked at; the empty product folder goes
            # again with the refusal, its parent stays.
            w.select_all_and_type("R:\\Apps\\Tovra")
            w.click("install")
            expect(w.answer_message_box() == NO_SPACE, "a drive with 100 MiB free was not refused")
            expect(os.path.isdir(os.path.join(small, "Apps")), "the parent folder was not made")
            expect(not os.path.exists(os.path.join(small, "Apps", "Tovra")), "the empty product folder stayed")

            # Exactly 180 MiB is enough. The folder typed before going back is the one installed to,
            # and a lower-case "tovra" is the user's own folder: the product gets its own inside.
            w.select_all_and_type("S:\\Apps\\tovra")
            w.click("back")
            wait_for("the options page", lambda: w.edit_box() is None)
            w.key("Return")  # Enter on the options page installs like the button
            code = w.wait_exit()
            expect(code == 0, "exit code %d on a drive with 180 MiB free" % code)
            expect(os.path.isfile(os.path.join(exact, "Apps", "tovra", "Tovra", "config.exe")),
                   "not installed into S:\\Apps\\tovra\\Tovra")
            log = self.log().replace("\r", "")
            expect("installPath: orgPath:S:\\Apps\\tovra\n" in log, "the engine's folder:\n" + log)
            expect(not os.path.exists(self.product("C:\\From Switch")), "installed into the folder of /p")
        finally:
            self.wine.stop()
            unmount_small_drive(self.wine, "R", small)
            unmount_small_drive(self.wine, "S", exact)
            self.wine.serve()

    def case_a_damaged_product_packet_is_said_in_a_box_and_exits_2(self):
        self.wine.import_registry(FORGET_PRODUCT)
        w = self.start(exe=self.damaged_installer())
        w.click("change_folder")
        wait_for("the folder editor", w.edit_box)
        w.select_all_and_type("C:\\Damaged")
        w.click("install")
        self.expect_failure_box(w, FAILED_EXTRACT)
        expect(not self.started("config.exe"), "a product program ran:\n" + self.record())

    def case_a_target_the_worker_cannot_make_is_said_in_a_box_and_exits_2(self):
        # A previous version whose uninstaller holds the worker after the window made and checked the
        # folder; meanwhile the folder's drive goes away.
        old = self.wine.drive_c("OldTovra")
        os.makedirs(old, exist_ok=True)
        shutil.copy(os.path.join(self.ship_bin, "..", "sample", "product", "Tovra", "uninst.exe"), old)
        self.wine.import_registry(FORGET_PRODUCT + "\n" + OLD_VERSION_AT_OLDTOVRA)
        drive = os.path.join(self.work, "drive_t")
        os.makedirs(drive, exist_ok=True)
        link = os.path.join(self.wine.prefix, "dosdevices", "t:")
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(drive, link)
        try:
            w = self.start(hold=["uninst.exe"])
            w.click("change_folder")
            wait_for("the folder editor", w.edit_box)
            w.select_all_and_type("T:\\Apps")
            w.click("install")
            wait_for("the old uninstaller to start", lambda: self.started("uninst.exe"))
            expect(os.path.isdir(os.path.join(drive, "Apps")), "the window did not make the folder")
            os.unlink(link)
            self.release("uninst.exe")
            self.expect_failure_box(w, FAILED_FOLDER % "T:\\Apps")
            expect(not self.started("config.exe"), "a product program ran:\n" + self.record())
        finally:
            if os.path.lexists(link):
                os.unlink(link)
            shutil.rmtree(drive, ignore_errors=True)
            self.wine.import_registry(FORGET_PRODUCT)


    def case_keyboard_only_offer_declined_typed_folder_back_and_install(self):
        self.wine.import_registry(FORGET_PRODUCT)
        w = self.start(keyboard_only=True)
        # Options: minimise, close, the folder link, licence box, licence link, shortcut box, the two
        # offers (the browser's, then Quillo's), the install button.
        w.press(*["Tab"] * 8)
        # The dotted focus rectangle starts dark at the element's top left corner.
        wait_for("the focus cue on the Quillo offer", lambda: w.pixel(245, 460) == (0, 0, 0), limit=30)
        w.screenshot(os.path.join(self.work, "keyboard_focus_on_quillo.png"))
        before = w.crop(OFFER_QUILLO_BOX)
        w.press("space")
        wait_for("the Quillo offer unchecked", lambda: w.crop(OFFER_QUILLO_BOX) != before, limit=30)
        # Back to the folder link, which opens the editor; Tab reaches its edit box, all selected.
        w.press(*["shift+Tab"] * 5)
        w.press("Return")
        wait_for("the folder editor", w.edit_box)
        w.press("Tab")
        # A refusal answered with Enter gives the keys back to the edit box: the folder is typed again
        # without touching the mouse.
        w.type_text("C:")
        w.press("Return")
        text = w.answer_message_box(keyboard_only=True)
        expect(text == DRIVE_ROOT, "'C:' gave %r" % text)
        w.press("ctrl+a", "BackSpace")
        w.type_text("C:\\Keyboard Apps")
        wait_for("the typed folder", lambda: w.edit_box()["text"] == "C:\\Keyboard Apps", limit=30)
        # The browse button, the back link (Enter), then the install button (Space).
        w.press("Tab", "Tab", "Return")
        wait_for("the options page", lambda: w.edit_box() is None)
        w.press("Tab", "space")
        code = w.wait_exit()
        expect(code == 0, "exit code %d" % code)
        expect(w.message_box() is None, "a message box is left")
        product = self.product("C:\\Keyboard Apps\\Tovra")
        expect(os.path.isfile(os.path.join(product, "config.exe")), "nothing in C:\\Keyboard Apps\\Tovra")
        record = self.record()
        expect(not self.started("quillodl_sx.exe"), "the declined Quillo downloader ran:\n" + record)
        expect(self.started("sorbixTool.exe"), "the accepted browser downloader did not run:\n" + record)

    def ink_rows(self, picture, box):
        """How many pixel rows of the box hold the ink of the navy path text (not the grey of the
        check boxes' texts below it)."""
        crop = self.window.crop(box, picture)
        rows = [y for y in range(crop.height)
                if any(r < 215 and b >= r + 12 for r, g, b in
                       (crop.getpixel((x, y)) for x in range(crop.width)))]
        return rows[-1] - rows[0] + 1 if rows else 0

    def case_at_144_dpi_the_window_and_its_text_are_half_as_large_again(self):
        """The display at 150 % (LogPixels 144): the window is 1125 x 750, each length scaled by 1.5
        and rounded half away from zero, the path text's glyphs half as high again as at 96 DPI, the
        header drawn from packet 0's install_res\\2x."""
        def scaled(box, dpi):
            return tuple((v * dpi + 48) // 96 for v in box)
        heights = {}
        try:
            for dpi in (96, 144):
                self.wine.import_registry(
                    "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"LogPixels\"=dword:%08x" % dpi)
                w = self.start()
                left, top, right, bottom = w.find()["rect"]
                expect((right - left, bottom - top) == scaled((750, 500), dpi),
                       "at %d DPI the window is %d x %d" % (dpi, right - left, bottom - top))
                picture = w.image()
                picture.save(os.path.join(self.work, "window_at_%d_dpi.png" % dpi))
                box = scaled(PATH_TEXT, dpi)
                heights[dpi] = self.ink_rows(picture, box)
                if dpi == 144:
                    # The header's slogan is drawn from install_res\\2x\\1.png: it looks like that
                    # picture scaled down, not like 1.png scaled up.
                    from PIL import Image, ImageChops, ImageStat
                    area = (387, 180, 975, 375)
                    shown = w.crop(area, picture)
                    away = {}
                    for name, resample in (("1.png", Image.BICUBIC), (os.path.join("2x", "1.png"), Image.LANCZOS)):
                        with Image.open(os.path.join(self.tips, name)) as im:
                            drawn = im.convert("RGB").resize((1125, 600), resample).crop(area)
                        away[name] = sum(ImageStat.Stat(ImageChops.difference(shown, drawn)).mean)
                    expect(away[os.path.join("2x", "1.png")] < away["1.png"] * 0.75,
                           "the header is not drawn from the 2x picture: %r" % away)
                w.key("alt+F4")
                code = w.wait_exit()
                expect(code == 2, "exit code %d after Alt+F4 at %d DPI" % (code, dpi))
        finally:
            self.wine.import_registry("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"LogPixels\"=dword:00000060")
        expect(heights[96] >= 8, "no path text found at 96 DPI (%d rows)" % heights[96])
        expect(1.3 <= heights[144] / heights[96] <= 1.7,
               "the text is %d rows high at 96 DPI and %d at 144" % (heights[96], heights[144]))

    def case_screen_reader_reads_and_drives_options_folder_editor_and_progress(self):
        self.wine.import_registry(FORGET_PRODUCT)
        w = self.start(hold=["config.exe"])
        client, children = wait_for("the accessible tree", w.accessible)
        expect(client["name"] == TITLE and client["count"] == len(children), "the client: %r" % client)
        window = w.find()["rect"]

        def named(children, name):
            found = [c for c in children if c["name"] == name]
            expect(len(found) == 1, "%d children named %r: %r" % (len(found), name, children))
            return found[0]

        # Every control of the options page, named, with its role and state, on the window.
        for name, role, checked in (("最小化", ROLE_BUTTON, False), ("关闭", ROLE_BUTTON, False),
                                    ("更改设置", ROLE_LINK, False),
                                    ("安装表示您已经接受协议，请确认您已阅读", ROLE_CHECK, True),
                                    ("许可协议", ROLE_LINK, False), ("在桌面上创建快捷方式", ROLE_CHECK, True),
                                    ("推荐安装 百度浏览器", ROLE_CHECK, True), (QUILLO, ROLE_CHECK, True),
                                    ("立即安装", ROLE_BUTTON, False)):
            child = named(children, name)
            expect(child["role"] == role, "%s: role %d" % (name, child["role"]))
            expect(child["state"] & (FOCUSABLE | INVISIBLE | UNAVAILABLE) == FOCUSABLE,
                   "%s: state %x" % (name, child["state"]))
            expect(bool(child["state"] & CHECKED) == checked, "%s: state %x" % (name, child["state"]))
            left, top, width, height = child["rect"]
            inside = window[0] <= left and left + width <= window[2] and window[1] <= top and top + height <= window[3]
            expect(inside and width > 0 and height > 0,
                   "%s lies at %r, outside the window %r" % (name, child["rect"], window))
        expect(named(children, "安装完成")["state"] & INVISIBLE, "the last tip is not invisible yet")
        expect(named(children, "安装完成")["role"] == ROLE_GRAPHIC, "a tip is not a graphic")

        # Unchecking the Quillo offer through the reader changes the window as a click does.
        before = w.crop(OFFER_QUILLO_BOX)
        w.accessible_action(named(children, QUILLO)["id"])
        wait_for("the Quillo offer unchecked on screen", lambda: w.crop(OFFER_QUILLO_BOX) != before, limit=30)
        expect(not named(w.accessible()[1], QUILLO)["state"] & CHECKED, "the reader still reads it checked")

        # The folder editor: its edit box is named by its label and reads the folder.
        w.accessible_action(named(children, "更改设置")["id"])
        wait_for("the folder editor", w.edit_box)
        children = w.accessible()[1]
        edit = [c for c in children if c["role"] == ROLE_TEXT]
        expect(len(edit) == 1 and edit[0]["name"] == "安装路径：" and edit[0]["value"] == DEFAULT_FOLDER,
               "the edit box reads %r" % edit)
        for name in ("浏览", "返回"):
            expect(not named(children, name)["state"] & INVISIBLE, "%s is invisible in the editor" % name)
        expect(named(children, QUILLO)["state"] & INVISIBLE, "the options are visible in the editor")
        w.accessible_action(named(children, "返回")["id"])
        wait_for("the options page", lambda: w.edit_box() is None)

        # The progress page: the bar is read with its value, which rises as the reader is told; the
        # tips by their words. The bar's child id is the same on every page.
        bars = [c for c in children if c["role"] == ROLE_PROGRESS]
        expect(len(bars) == 1 and bars[0]["state"] & INVISIBLE and bars[0]["name"] == "安装进度",
               "the hidden bar on the options page: %r" % bars)
        values = os.path.join(self.work, "progress_values.txt")
        watcher = w.watch_accessible_value(bars[0]["id"], values)
        wait_for("the watcher", lambda: os.path.getsize(values) > 0, limit=60)
        w.accessible_action(named(children, "立即安装")["id"])
        wait_for("config.exe to start", lambda: self.started("config.exe"))
        wait_for("the bar past the extraction", lambda: bar_fill(w) > (BAR[2] - BAR[0]) * 0.84)
        wait_for("the watcher to read it", lambda: any(
            line.endswith("%") and int(line.split("\t")[1][:-1]) >= 80
            for line in open(values, encoding="utf-8").read().splitlines()), limit=30)
        seen = [line.split("\t") for line in open(values, encoding="utf-8").read().splitlines()]
        percents = [int(v[:-1]) for _, v in seen if v.endswith("%")]
        expect(len(percents) >= 3 and percents == sorted(percents) and percents[-1] >= 80,
               "the bar's values as read: %r" % seen)
        expect(any(how == "event" for how, _ in seen), "no value change was announced: %r" % seen)
        children = w.accessible()[1]
        expect(not named(children, "正在完成配置…")["state"] & INVISIBLE, "the tip of the items is not read")
        expect(named(children, "关闭")["state"] & UNAVAILABLE, "the close button is available while installing")
        self.release("config.exe")
        code = w.wait_exit()
        expect(code == 0, "exit code %d" % code)
        expect(not self.started("quillodl_sx.exe"), "the Quillo offer declined by the reader ran:\n" + self.record())
        watcher.wait(timeout=LIMIT)  # it ends with the window

    def case_a_layout_with_another_title_still_receives_every_byte_count(self):
        # A designer's 103.xml that renames the window (a translation, a rebrand): the extraction
        # reports to the window it was handed, not to a window found by its title.
        title = " Sorbix Setup "
        packet0 = os.path.join(self.work, "packet0_retitled")
        shutil.rmtree(packet0, ignore_errors=True)
        shutil.copytree(os.path.join(self.sample, "packet0"), packet0)
        with open(os.path.join(env_dir("SOURCE_DIR"), "res", "xml", "103.xml"), encoding="utf-8") as f:
            layout = f.read()
        expect('title="%s"' % TITLE in layout, "the built-in layout has another title")
        with open(os.path.join(packet0, "install_res", "103.xml"), "w", encoding="utf-8") as f:
            f.write(layout.replace('title="%s"' % TITLE, 'title="%s"' % title, 1))
        subprocess.run([os.path.join(self.ship_bin, "mkinstaller"), "--stub", os.path.join(self.ship_bin, "setup.exe"),
                        "--out", os.path.join(self.run_dir, "Retitled.exe"), packet0,
                        os.path.join(self.sample, "product")], check=True, stdout=subprocess.DEVNULL)
        product_bytes = sum(os.path.getsize(os.path.join(root, name))
                            for root, _, names in os.walk(os.path.join(self.sample, "product")) for name in names)
        self.wine.import_registry(FORGET_PRODUCT)
        w = self.start(exe="Retitled.exe", title=title, hold=["config.exe"])
        w.click("install")
        # While the first post-install item runs, the extraction is over: the bar stands in the
        # items' band, past the extraction's end.
        wait_for("config.exe to start", lambda: self.started("config.exe"))
        wait_for("the bar past the extraction", lambda: bar_fill(w) > (BAR[2] - BAR[0]) * 0.84)
        self.release("config.exe")
        code = w.wait_exit()
        expect(code == 0, "exit code %d" % code)
        log = self.log()
        totals = [int(v) for v in re.findall(r"OnSetTotalFileSize :(-?\d+), ", log)]
        counts = [int(v) for v in re.findall(r"AddCurrentFileSize :(-?\d+), ", log)]
        expect(totals == [product_bytes], "the window was told the totals %r, not [%d]" % (totals, product_bytes))
        expect(len(counts) > 1 and sum(counts) == product_bytes,
               "the window was told %d counts adding up to %d of %d bytes" % (len(counts), sum(counts), product_bytes))


def main():
    began = time.monotonic()
    suite = Suite()
    print("prefix and installer ready in %.0f s" % (time.monotonic() - began), flush=True)
    failed = []
    try:
        cases = [name for name in dir(suite) if name.startswith("case_")]
        cases.sort(key=lambda name: Suite.__dict__[name].__code__.co_firstlineno)
        # NORVANE_GUI_CASES=REGEX runs only the cases whose names match (by hand, while working on one).
        only = os.environ.get("NORVANE_GUI_CASES")
        if only:
            cases = [name for name in cases if re.search(only, name)]
        for name in cases:
            began = time.monotonic()
            try:
                getattr(suite, name)()
                print("PASS", name[5:], "(%.0f s)" % (time.monotonic() - began), flush=True)
            except Exception as error:  # noqa: BLE001 - every case reports and the next one runs
                failed.append(name)
                print("FAIL", name[5:] + ":", error, flush=True)
                traceback.print_exc()
                if suite.window:
                    shot = os.path.join(suite.work, name + ".png")
                    try:
                        suite.window.screenshot(shot)
                        print("     screenshot:", shot)
                    except Exception:  # noqa: BLE001
                        pass
                    suite.window.kill()
    finally:
        suite.close()
    print("%d of %d cases passed" % (len(cases) - len(failed), len(cases)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
