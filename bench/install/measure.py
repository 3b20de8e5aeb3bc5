#!/usr/bin/env python3
"""Runs one command and prints its wall-clock seconds and the peak resident set of the process it
started (KiB, from wait4). Under Wine the process is the Windows program's own process (run under the
emulator here, whose own pages count too), as long as the wineserver already runs.
usage: measure.py COMMAND [ARGS...]   prints: SECONDS PEAK_KIB EXIT_STATUS"""
import os
import subprocess
import sys
import time

start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
elapsed = time.monotonic() - start
child.returncode = os.waitstatus_to_exitcode(status)
print(f"{elapsed:.3f} {usage.ru_maxrss} {child.returncode}")
