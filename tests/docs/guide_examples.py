"""Runs the command examples of the guide and checks what the page says they do, so that the guide
cannot drift from the programs.

Pages, in this order: docs/packaging.md (shell commands on Linux: they pack and sign the installer),
docs/deploying.md (cmd batch files under Wine, run with that installer) and docs/look.md (skinview
under Wine). Every fenced block of a command language (sh, bat, powershell) must come right after a
comment that says what it does:

    <!-- example
    prints: TEXT        a line of the output contains TEXT; several prints match lines in order
    output: next block  the output is exactly the text of the block that follows the example
    exit: N             sh only: the block's exit status (default 0)
    file: PATH          exists afterwards; C:\\... on the Wine prefix's drive C:, else in the sh
    no-file: PATH       folder
    ran: PROGRAM ARGS   the sample product's PROGRAM was started with a command line containing ARGS
    not-ran: PROGRAM
    png: PATH WxH       a PNG picture of that size
    given: installed [FOLDER] | restart-pending | busy PATH     bat only: the machine beforehand
    quick: yes          also run by `make test`; everything runs with `make test-guide`
    -->

or after <!-- not run: REASON -->. Every bat example starts from a clean machine (no product keys,
no log key, no product folders named by its checks); the sample product records the command lines
it receives (sample/tovra/README.md).

Usage: guide_examples.py [--quick] [--only TEXT...]
  --quick  packaging examples and the deploying examples marked quick, in the test run's shared
           Wine prefix (NORVANE_WINEPREFIX); without it every example runs in a fresh prefix of its
           own under the build folder.
  --only   besides the packaging examples (which make the installers), only the examples whose
           name (page:line) contains one of the texts, for example --only deploying.md:101
Environment (set by the test build and by `make test-guide`): SHIP_BIN_DIR, TEST_BIN_DIR,
SOURCE_DIR, TEST_WORK_DIR, and NORVANE_WINEPREFIX with --quick."""
import os
import re
import shutil
import struct
import subprocess
import sys
import time

PAGES = ["packaging.md", "deploying.md", "look.md"]
COMMAND_LANGUAGES = {"sh", "bat", "powershell"}
KEYS = {"prints", "output", "exit", "file", "no-file", "ran", "not-ran", "png", "given", "quick"}
LIMIT = 900  # seconds for one example; a silent install under the emulator takes a few

# Product keys the examples change; the log key and pending renames only in a prefix of our own.
CLEAN_KEYS = [
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra]",
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra]",
    "[-HKEY_CURRENT_USER\\SOFTWARE\\Tovra]",
]
CLEAN_OWN_PREFIX = [
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvane\\Test]",
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager]",
    '"PendingFileRenameOperations"=-',
]
SYSTEM_FOLDERS = {"windows", "users", "programdata", "program files", "program files (x86)"}


class Failure(Exception):
    pass


def env_dir(name):
    value = os.environ.get(name)
    if not value:
        raise SystemExit("%s is not set: run this through the test build or `make test-guide`" % name)
    return value


class Example:
    def __init__(self, page, line, language, text, checks, not_run):
        self.page, self.line, self.language, self.text = page, line, language, text
        self.checks, self.not_run = checks, not_run
        self.next_block = None  # the text of the data block right after it, if any
        self.end = None  # index of its closing fence

    def name(self):
        return "%s:%d" % (self.page, self.line)

    def values(self, key):
        return [v for k, v in self.checks if k == key]


def parse_comment(lines):
    """The example comment that ends on the last of `lines`: (checks, not_run), or None."""
    if not lines or not lines[-1].rstrip().endswith("-->"):
        return None
    start = len(lines) - 1
    while start >= 0 and "<!--" not in lines[start]:
        start -= 1
    if start < 0:
        return None
    body = "\n".join(lines[start:])
    body = body[body.index("<!--") + 4:body.rindex("-->")].strip()
    if body.startswith("not run:"):
        return [], body[len("not run:"):].strip()
    if not body.startswith("example"):
        return None
    checks = []
    for item in body[len("example"):].strip().splitlines():
        item = item.strip()
        if not item:
            continue
        key, sep, value = item.partition(":")
        if not sep or key.strip() not in KEYS:
            raise Failure("unknown check %r" % item)
        checks.append((key.strip(), value.strip()))
    return checks, None


def parse_page(path, page):
    """Every command block of the page, each with its comment; a block without one is an error."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples, i = [], 0
    while i < len(lines):
        match = re.match(r"^```(\S*)\s*$", lines[i])
        if not match:
            i += 1
            continue
        language, start = match.group(1), i
        end = i + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        if end == len(lines):
            raise Failure("%s:%d: the block never ends" % (page, start + 1))
        if language in COMMAND_LANGUAGES:
            before = lines[:start]
            while before and not before[-1].strip():
                before.pop()
            try:
                comment = parse_comment(before)
            except Failure as error:
                raise Failure("%s:%d: %s" % (page, start + 1, error))
            if comment is None:
                raise Failure("%s:%d: a %s block without an example or not-run comment" %
                              (page, start + 1, language))
            checks, not_run = comment
            if not not_run and not checks:
                raise Failure("%s:%d: an example that checks nothing" % (page, start + 1))
            examples.append(Example(page, start + 1, language, "\n".join(lines[start + 1:end]), checks, not_run))
            examples[-1].end = end
        elif examples and examples[-1].end is not None and not "".join(lines[examples[-1].end + 1:start]).strip():
            # A data block right after an example (only blank lines between) shows its output.
            examples[-1].next_block = "\n".join(lines[start + 1:end])
        i = end + 1
    for example in examples:
        if example.values("output") and example.next_block is None:
            raise Failure("%s: output: next block, but no block follows" % example.name())
    return examples


def slug(heading):
    """The anchor a heading gets on the repository's web pages."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def check_links(source, pages):
    """Every link of the guide's pages and of the README, and every picture they show, points at
    something that exists (a heading, for links with an anchor)."""
    def headings(path):
        with open(path, encoding="utf-8") as f:
            return {slug(line.lstrip("#")) for line in f if line.startswith("#")}

    for page in [os.path.join("docs", p) for p in pages + ["README.md"]] + ["README.md"]:
        path = os.path.join(source, page)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"^[a-z]+://", target):
                continue
            name, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
            if not os.path.exists(linked):
                raise Failure("%s links to %s, which does not exist" % (page, target))
            if anchor and anchor not in headings(linked):
                raise Failure("%s links to %s: no such heading" % (page, target))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


class Runner:
    def __init__(self, quick, only=()):
        self.quick = quick
        self.only = list(only)
        self.source = env_dir("SOURCE_DIR")
        self.ship_bin = env_dir("SHIP_BIN_DIR")
        self.test_bin = env_dir("TEST_BIN_DIR")
        work = env_dir("TEST_WORK_DIR")
        self.work = os.path.join(work, "guide_quick" if quick else "guide")
        shutil.rmtree(self.work, ignore_errors=True)
        self.pack = os.path.join(self.work, "pack")
        self.run_dir = os.path.join(self.work, "run")
        os.makedirs(self.pack)
        os.makedirs(self.run_dir)
        # The pages' commands name build/bin/... from the repository's root.
        os.symlink(os.path.dirname(os.path.abspath(self.ship_bin)), os.path.join(self.pack, "build"))
        if quick:
            self.prefix = env_dir("NORVANE_WINEPREFIX")
            self.own_prefix = False
        else:
            self.prefix = os.path.join(self.work, "prefix")
            self.own_prefix = True
        self.wine_run = os.path.join(self.source, "scripts", "wine-run")
        self.record = os.path.join(self.work, "cmdlines.txt")
        with open(os.path.join(self.run_dir, "clean.reg"), "w", newline="\r\n") as f:
            f.write("Windows Registry Editor Version 5.00\n\n")
            f.write("\n".join(CLEAN_KEYS + (CLEAN_OWN_PREFIX if self.own_prefix else [])) + "\n")
        self.counter = 0

    def wine_env(self):
        env = dict(os.environ)
        env.update({"NORVANE_WINEPREFIX": self.prefix, "NORVANE_NO_DISPLAY": "1",
                    "TOVRA_CMDLINES": self.windows_path(self.record),
                    "WINEPREFIX": self.prefix, "WINEARCH": "win32", "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": "mscoree,mshtml="})
        env.pop("DISPLAY", None)
        return env

    def keep_server(self):
        """Wine ends a prefix's server three seconds after its last program, and the next program then
        pays for a new server and its services (seconds where 32-bit code is emulated): the pauses
        between examples are longer than that. The prefix is served as a test run's shared one is."""
        subprocess.run([os.path.join(self.source, "scripts", "wine-prefix.sh"), "serve", self.prefix,
                        os.path.join(self.test_bin, "desktop_keeper.exe")], env=self.wine_env(), check=True)

    @staticmethod
    def windows_path(unix_path):
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def drive_c(self, windows_path):
        if not re.match(r"^[Cc]:\\", windows_path):
            raise Failure("only drive C: is known: %s" % windows_path)
        return os.path.join(self.prefix, "drive_c", *[p for p in windows_path[3:].split("\\") if p])

    def local(self, path):
        return self.drive_c(path) if re.match(r"^[A-Za-z]:\\", path) else os.path.join(self.pack, path)

    def forget_folders(self, example):
        """Removes, on drive C:, the top folder of every path the example names."""
        paths = example.values("file") + example.values("no-file")
        for given in example.values("given"):
            word, _, rest = given.partition(" ")
            if word in ("installed", "busy") and rest:
                paths.append(rest)
        for path in paths:
            if not re.match(r"^[Cc]:\\", path):
                continue
            parts = [p for p in path[3:].split("\\") if p]
            if not parts:
                continue
            if parts[0].lower() in ("program files", "program files (x86)"):
                target = os.path.join(self.prefix, "drive_c", parts[0], "Norvane")
            elif parts[0].lower() in SYSTEM_FOLDERS:
                continue
            else:
                target = os.path.join(self.prefix, "drive_c", parts[0])
            shutil.rmtree(target, ignore_errors=True)

    def run_batch(self, lines, label):
        self.counter += 1
        name = "example%02d.cmd" % self.counter
        with open(os.path.join(self.run_dir, name), "w", newline="\r\n") as f:
            f.write("\n".join(["@echo off"] + lines) + "\n")
        try:
            result = subprocess.run([self.wine_run, "cmd", "/c", name], cwd=self.run_dir, env=self.wine_env(),
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %d s" % (label, LIMIT))
        return result.stdout.decode("utf-8", "replace").replace("\r", ""), result.stderr.decode("utf-8", "replace")

    # --- the kinds of block ---
    def run_sh(self, example):
        env = dict(os.environ)
        env.update({"WINEPREFIX": self.prefix, "WINEARCH": "win32", "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": "mscoree,mshtml="})
        env.pop("DISPLAY", None)
        try:
            result = subprocess.run(["bash", "-e", "-c", example.text], cwd=self.pack, env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure("did not end within %d s" % LIMIT)
        output = result.stdout.decode("utf-8", "replace").replace("\r", "")
        expected = int((example.values("exit") or ["0"])[0])
        if result.returncode != expected:
            raise Failure("exit status %d, the page says %d; output:\n%s" % (result.returncode, expected, output))
        return output

    def run_bat(self, example):
        if not os.path.isfile(os.path.join(self.run_dir, "SorbixSetup.exe")):
            raise Failure("no SorbixSetup.exe: the packaging examples did not make it")
        self.forget_folders(example)
        prelude = ["regedit /s clean.reg", "del oem.ini >nul 2>&1"]
        postlude = []
        busy = None
        for given in example.values("given"):
            word, _, rest = given.partition(" ")
            if word == "installed":
                prelude.append('start "" /wait SorbixSetup.exe /s /O%s' % ((" /p " + rest) if rest else ""))
            elif word == "restart-pending":
                prelude.append("sc create EncryptedDisk binPath= C:\\windows\\system32\\notepad.exe start= disabled >nul")
                postlude.append("sc delete EncryptedDisk >nul")
            elif word == "busy" and rest:
                busy = rest
            else:
                raise Failure("unknown given %r" % given)
        if os.path.exists(self.record):
            os.unlink(self.record)
        holder = None
        block = [line for line in example.text.split("\n")]
        if busy:
            # The file is held open, without sharing, by a helper of the test build from here on.
            self.run_batch(prelude, "the machine's state")
            marker = os.path.join(self.work, "held")
            if os.path.exists(marker):
                os.unlink(marker)
            holder = subprocess.Popen([self.wine_run, os.path.join(self.test_bin, "hold_file_open.exe"), busy,
                                       self.windows_path(marker), "guide_examples_release"],
                                      env=self.wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            began = time.monotonic()
            while not os.path.exists(marker):
                if holder.poll() is not None or time.monotonic() - began > 120:
                    raise Failure("the helper could not hold %s open" % busy)
                time.sleep(0.2)
            lines = ['del "%TOVRA_CMDLINES%" >nul 2>&1'] + block + ["taskkill /f /im hold_file_open.exe >nul 2>&1"]
        else:
            lines = prelude + ['del "%TOVRA_CMDLINES%" >nul 2>&1'] + block + postlude
        try:
            output, errors = self.run_batch(lines, example.name())
        finally:
            if holder:
                try:
                    holder.wait(timeout=150)
                except subprocess.TimeoutExpired:
                    holder.kill()
        return output

    # --- the checks ---
    def recorded(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record, "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r", "").splitlines()

    def check(self, example, output):
        if example.values("output") and output.strip("\n") != example.next_block.strip("\n"):
            raise Failure("the page shows this output:\n%s\nthe program printed:\n%s" % (example.next_block, output))
        lines = output.split("\n")
        at = 0
        for text in example.values("prints"):
            while at < len(lines) and text not in lines[at]:
                at += 1
            if at == len(lines):
                raise Failure("the page says it prints %r (in this order); it printed:\n%s" % (text, output))
            at += 1
        for path in example.values("file"):
            if not os.path.exists(self.local(path)):
                raise Failure("the page says %s exists; it does not. Output:\n%s" % (path, output))
        for path in example.values("no-file"):
            if os.path.exists(self.local(path)):
                raise Failure("the page says %s does not exist; it does" % path)
        record = self.recorded()
        for ran in example.values("ran"):
            program, _, args = ran.partition(" ")
            if not any(r.startswith(program + "|") and args in r[len(program) + 1:] for r in record):
                raise Failure("the page says %s was started with %r; the programs received:\n%s" %
                              (program, args, "\n".join(record) or "(nothing)"))
        for program in example.values("not-ran"):
            if any(r.startswith(program + "|") for r in record):
                raise Failure("the page says %s was not started; it was:\n%s" % (program, "\n".join(record)))
        for png in example.values("png"):
            path, _, size = png.rpartition(" ")
            width, height = (int(v) for v in size.split("x"))
            got = png_size(self.local(path)) if os.path.exists(self.local(path)) else None
            if got != (width, height):
                raise Failure("the page says %s is a %dx%d picture; it is %s" % (path, width, height, got))

    def selected(self, example):
        if example.not_run:
            return False
        if example.page == "packaging.md":
            return True
        if self.only and not any(text in example.name() for text in self.only):
            return False
        return not self.quick or "yes" in example.values("quick")

    def run(self):
        check_links(self.source, PAGES)
        examples = []
        for page in PAGES:
            examples += parse_page(os.path.join(self.source, "docs", page), page)
        if not any(e.values("quick") for e in examples):
            raise Failure("no example is marked quick: make test would check no Windows example")
        chosen = [e for e in examples if self.selected(e)]
        print("%d command examples, %d not run (their reasons are on the page), %d chosen here" %
              (len(examples), sum(1 for e in examples if e.not_run), len(chosen)), flush=True)
        uses_wine = any(e.language != "sh" or "wine " in e.text for e in chosen)
        if self.own_prefix and uses_wine:
            began = time.monotonic()
            subprocess.run([os.path.join(self.source, "scripts", "wine-prefix.sh"), "create", self.prefix],
                           check=True)
            print("fresh Wine prefix in %.0f s" % (time.monotonic() - began), flush=True)
        failed = []
        copied = False
        if uses_wine:
            self.keep_server()
        try:
            for example in chosen:
                if example.page != "packaging.md" and not copied:
                    # The deploying examples run the installers that the packaging examples made.
                    for name in os.listdir(self.pack):
                        if name.endswith(".exe"):
                            shutil.copy2(os.path.join(self.pack, name), self.run_dir)
                    copied = True
                began = time.monotonic()
                try:
                    output = self.run_sh(example) if example.language == "sh" else self.run_bat(example)
                    self.check(example, output)
                    print("PASS %s (%.0f s)" % (example.name(), time.monotonic() - began), flush=True)
                except Failure as error:
                    failed.append(example.name())
                    print("FAIL %s: %s" % (example.name(), error), flush=True)
        finally:
            if self.own_prefix and os.path.isdir(self.prefix):
                subprocess.run([os.path.join(self.source, "scripts", "wine-prefix.sh"), "stop", self.prefix])
            elif self.quick:
                # The shared prefix: take back what the examples installed.
                self.run_batch(["regedit /s clean.reg"], "the clean-up")
                for example in chosen:
                    if example.language == "bat":
                        self.forget_folders(example)
        print("%d of %d examples passed" % (len(chosen) - len(failed), len(chosen)))
        return 1 if failed else 0


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    only = args[args.index("--only") + 1:] if "--only" in args else []
    began = time.monotonic()
    try:
        code = Runner(quick, only).run()
    except Failure as error:
        print("FAIL", error)
        code = 1
    print("guide examples: %.0f s" % (time.monotonic() - began))
    return code


if __name__ == "__main__":
    sys.exit(main())
