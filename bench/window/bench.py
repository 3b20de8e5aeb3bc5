"""Window benchmark, all under Wine on an X server of its own, one fresh prefix, runs alternating:

1. Start to window painted: from starting the installer (no switches) to the first frame of its
   window on the X server, against a trivial Win32 program that shows a window of the same size and
   paints it, measured the same way.
2. Click to done: from the click on the install button (after the product packet was decoded in the
   background, as while a user reads the options) to the installer's exit, against the silent install
   of the same installer (start to exit) and an NSIS installer of the same files (start to exit); for
   a ~100 MB product (over 30 MiB packed: no background decode) and a ~20 MB one (decoded in the
   background).
3. CPU the installer uses while its window waits: on the options page, and on the progress page with
   the bar at its target (the sample product's config.exe held).

usage: bench.py BUILD_DIR RUNS"""
import os
import shutil
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tests", "installer_ui"))
from window_driver import SPOTS, BAR, Display, InstallerWindow, Wine, bar_fill, wait_for  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402

build, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
bin_dir = os.path.join(build, "bin")
work = os.path.join(build, "bench-window")
os.makedirs(work, exist_ok=True)
pe_src = "/usr/lib/i386-linux-gnu/wine/i386-windows"
sample = os.path.join(bin_dir, "..", "sample")
ORANGE_SPOT = SPOTS["install"]  # the install button: the last thing of the first frame to be drawn
FORGET_PRODUCT = """[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra]
[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra]"""


def machine_kind():
    native = not os.path.exists("/proc/sys/fs/binfmt_misc/norvane-i386")
    return "32-bit code runs natively" if native else "32-bit code runs under qemu's user-mode emulator"


def build_product(name, mib, files):
    folder = os.path.join(work, name)
    product = os.path.join(folder, "product")
    if not os.path.isdir(product):
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(root, "bench", "packet", "gen_product.py"), product, str(mib),
                        str(files), pe_src], check=True, stdout=subprocess.DEVNULL)
    pkt0 = os.path.join(folder, "pkt0")
    shutil.rmtree(pkt0, ignore_errors=True)
    shutil.copytree(os.path.join(sample, "packet0"), pkt0)
    # One item that is never run: the benchmark measures the install of the files.
    with open(os.path.join(pkt0, "setup.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<config><office>'
                '<info title="NorvaneSorbix" version="3.2.0.1180" iid="bench" productid="sorbix"/>'
                '<install><item path="RestartExplorer" param="" wait="0" show="0"/></install>'
                '</office></config>\n')
    ours = os.path.join(folder, "ours.exe")
    subprocess.run([os.path.join(bin_dir, "mkinstaller"), "--stub", os.path.join(bin_dir, "setup.exe"), "--out", ours,
                    pkt0, product], check=True, stdout=subprocess.DEVNULL)
    nsis = os.path.join(folder, "nsis.exe")
    if not os.path.exists(nsis):
        script = os.path.join(folder, "bench.nsi")
        with open(script, "w") as f:
            f.write('Unicode true\nSetCompressor /SOLID lzma\nName "NsisBench"\nOutFile "%s"\n'
                    'InstallDir "C:\\nsis-default"\nRequestExecutionLevel admin\nSection\n'
                    '  SetOutPath "$INSTDIR"\n  File /r "%s/*"\nSectionEnd\n' % (nsis, product))
        subprocess.run(["makensis", "-V1", script], check=True, stdout=subprocess.DEVNULL)
    return {"name": name, "product": product, "ours": ours, "nsis": nsis,
            "packed_mib": os.path.getsize(ours) / 1048576.0}


def trivial_program():
    """A window of the installer's size that paints itself orange: Wine's own start-up and first paint."""
    exe = os.path.join(work, "painted.exe")
    source = os.path.join(root, "bench", "window", "painted.c")
    if not os.path.exists(exe) or os.path.getmtime(source) > os.path.getmtime(exe):
        subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-mwindows", "-o", exe, source], check=True)
    return exe


class Screen:
    def __init__(self, name):
        self.x = xdisplay.Display(name)
        self.root = self.x.screen().root

    def pixel(self, x, y):
        raw = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return raw[2], raw[1], raw[0]


def is_orange(rgb):
    r, g, b = rgb
    return r > 200 and 80 < g < 190 and b < 90


def cpu_seconds(pid):
    """User and system CPU of a process and its threads, from /proc (the emulator's process under qemu)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def line(label, values, unit="s"):
    print("  %-46s median %7.2f %s   min-max %.2f-%.2f" % (label, median(values), unit, min(values), max(values)),
          flush=True)
    return median(values)


def time_to_paint(wine, screen, exe, spot, cwd):
    """Seconds from the start of exe to the orange pixel at spot (window centred on the 1024x768 screen)."""
    x, y = (1024 - 750) // 2 + spot[0], (768 - 500) // 2 + spot[1]
    start = time.monotonic()
    process = wine.start([exe], cwd=cwd)
    while not is_orange(screen.pixel(x, y)):
        if process.poll() is not None:
            raise SystemExit("%s ended before painting" % exe)
        if time.monotonic() - start > 300:
            raise SystemExit("%s painted nothing" % exe)
        time.sleep(0.002)
    return time.monotonic() - start, process


def wait_idle(pid, quiet=0.05, window=1.0, limit=600):
    """Waits until the process used at most `quiet` of a core over `window` seconds (its decode ended)."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        before = cpu_seconds(pid)
        time.sleep(window)
        if cpu_seconds(pid) - before <= quiet * window:
            return
    raise SystemExit("the installer never went idle")


def run_timed(wine, args):
    start = time.monotonic()
    result = wine.run(args, check=False)
    if result.returncode != 0:
        raise SystemExit("%s failed with %d" % (args, result.returncode))
    return time.monotonic() - start


def main():
    print("machine: %s; %d runs each, alternating" % (machine_kind(), runs), flush=True)
    products = [build_product("p100", 100, 2000), build_product("p20", 20, 400)]
    painted = trivial_program()
    display = Display()
    wine = Wine(root, os.path.join(work, "wineprefix"), display.name, bin_dir)
    wine.create_prefix()
    subprocess.run(["wineserver", "-p", "60"], env=wine.env)
    screen = Screen(display.name)
    drive_c = wine.drive_c()
    for p in products:
        shutil.copy(p["ours"], os.path.join(drive_c, p["name"] + "-ours.exe"))
        shutil.copy(p["nsis"], os.path.join(drive_c, p["name"] + "-nsis.exe"))
    shutil.copy(painted, os.path.join(drive_c, "painted.exe"))
    try:
        # 1. Start to first paint. One untimed start of each first: the prefix's first programs pay
        # for Wine's own first start.
        ours, trivial = [], []
        for i in range(runs + 1):
            seconds, process = time_to_paint(wine, screen, "C:\\painted.exe", (375, 250), drive_c)
            if i:
                trivial.append(seconds)
            process.kill()
            process.wait()
            seconds, process = time_to_paint(wine, screen, "C:\\p20-ours.exe", ORANGE_SPOT, drive_c)
            if i:
                ours.append(seconds)
            process.kill()
            process.wait()
        print("start to window painted (installer of the ~20 MB product):", flush=True)
        m_ours = line("ours (SorbixSetup.exe, no switches)", ours)
        m_triv = line("trivial window program (reference)", trivial)
        print("  ratio ours / trivial = %.2f" % (m_ours / m_triv), flush=True)

        # 2. Click to done.
        for p in products:
            decoded = p["packed_mib"] <= 30
            window, silent, nsis = [], [], []
            for i in range(runs):
                for name in ("window", "silent", "nsis"):
                    shutil.rmtree(os.path.join(drive_c, "bench"), ignore_errors=True)
                    wine.import_registry(FORGET_PRODUCT)
                    target = "C:\\bench\\" + name
                    if name == "window":
                        w = InstallerWindow(wine, "C:\\%s-ours.exe" % p["name"], args=["/p", target], cwd=drive_c)
                        w.origin = ((1024 - 750) // 2, (768 - 500) // 2)
                        wait_for("the window", lambda: is_orange(screen.pixel(w.origin[0] + ORANGE_SPOT[0],
                                                                                  w.origin[1] + ORANGE_SPOT[1])))
                        wait_idle(w.process.pid)  # the user reads the options while the packet decodes
                        start = time.monotonic()
                        w.click("install")
                        code = w.wait_exit(limit=600)
                        window.append(time.monotonic() - start)
                        if code != 0:
                            raise SystemExit("window install failed with %d" % code)
                    elif name == "silent":
                        silent.append(run_timed(wine, ["C:\\%s-ours.exe" % p["name"], "/s", "/p", target]))
                    else:
                        nsis.append(run_timed(wine, ["C:\\%s-nsis.exe" % p["name"], "/S", "/D=" + target]))
                    got = os.path.join(drive_c, "bench", name)
                    if subprocess.run(["diff", "-rq", p["product"], got], stdout=subprocess.DEVNULL).returncode:
                        raise SystemExit("%s: installed tree differs from the product" % name)
            print("click to done, %s product (installer %.1f MiB: %s):" % (
                p["name"][1:] + " MB", p["packed_mib"],
                "decoded in the background" if decoded else "over 30 MiB, no background decode"), flush=True)
            mw = line("window install, click to exit", window)
            ms = line("silent install (/s), start to exit", silent)
            mn = line("NSIS silent install (/S), start to exit", nsis)
            print("  ratios: window / silent = %.2f, window / NSIS = %.2f" % (mw / ms, mw / mn), flush=True)

        # 3. CPU while the window waits.
        shutil.rmtree(os.path.join(drive_c, "bench"), ignore_errors=True)
        sample_installer = os.path.join(work, "sample.exe")
        subprocess.run([os.path.join(bin_dir, "mkinstaller"), "--stub", os.path.join(bin_dir, "setup.exe"), "--out",
                        sample_installer, os.path.join(sample, "packet0"), os.path.join(sample, "product")],
                       check=True, stdout=subprocess.DEVNULL)
        shutil.copy(sample_installer, os.path.join(drive_c, "sample.exe"))
        holds = os.path.join(work, "holds")
        os.makedirs(holds, exist_ok=True)
        open(os.path.join(holds, "config.exe.hold"), "w").close()
        w = InstallerWindow(wine, "C:\\sample.exe", cwd=drive_c,
                            extra_env={"TOVRA_HOLD_DIR": "Z:" + holds.replace("/", "\\")})
        w.wait_shown()
        wait_idle(w.process.pid)
        before = cpu_seconds(w.process.pid)
        time.sleep(10)
        options = (cpu_seconds(w.process.pid) - before) / 10
        w.click("install")
        wait_for("the bar at its target", lambda: bar_fill(w) > (BAR[2] - BAR[0]) * 0.84)
        time.sleep(2)
        before = cpu_seconds(w.process.pid)
        time.sleep(10)
        progress = (cpu_seconds(w.process.pid) - before) / 10
        os.unlink(os.path.join(holds, "config.exe.hold"))
        w.wait_exit()
        print("CPU of the installer while its window waits (share of one core, over 10 s):", flush=True)
        print("  options page                                   %.3f" % options, flush=True)
        print("  progress page, bar at its target (highlight)   %.3f" % progress, flush=True)
    finally:
        wine.stop()
        display.close()


if __name__ == "__main__":
    main()
