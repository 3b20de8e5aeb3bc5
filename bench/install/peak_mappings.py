#!/usr/bin/env python3
"""Runs one command and samples, every 0.2 s, the resident pages of the running process whose command
line names INSTALLER, by mapping (from /proc/PID/smaps). Prints the sample with the most resident
memory, split into the installer file itself (mapped), anonymous memory (heaps, the dictionary, the
write queue, thread stacks; under an emulator also its translated code) and the rest (the emulator,
Wine and the system libraries). Tells what holds the memory of an install, which a peak alone
cannot.
usage: peak_mappings.py INSTALLER COMMAND [ARGS...]
prints: INSTALLER_MIB ANONYMOUS_MIB OTHER_MIB TOTAL_MIB EXIT_STATUS"""
import os
import subprocess
import sys
import time


def resident_by_kind(pid, installer):
    kinds = {"installer": 0, "anonymous": 0, "other": 0}
    kind = "other"
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and ":" in fields[3]:
                path = fields[5] if len(fields) > 5 else ""
                if os.path.basename(path).lower() == installer:
                    kind = "installer"
                elif path == "" or path.startswith("[heap") or path.startswith("[stack"):
                    kind = "anonymous"
                else:
                    kind = "other"
            elif fields[0] == "Rss:":
                kinds[kind] += int(fields[1])
    return kinds


def processes_running(installer):
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().decode("utf-8", "replace").lower()
        except OSError:
            continue
        if installer in args and "peak_mappings" not in args:
            yield pid


installer = sys.argv[1].lower().replace("\\", "/").split("/")[-1]
child = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = {"installer": 0, "anonymous": 0, "other": 0}
while child.poll() is None:
    for pid in processes_running(installer):
        try:
            kinds = resident_by_kind(pid, installer)
        except OSError:
            continue  # ended meanwhile
        if sum(kinds.values()) > sum(peak.values()):
            peak = kinds
    time.sleep(0.2)
mib = [peak[k] // 1024 for k in ("installer", "anonymous", "other")]
print(*mib, sum(mib), child.returncode)
