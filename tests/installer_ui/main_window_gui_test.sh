#!/usr/bin/env bash
# The installer window end to end under an X server and a Wine prefix of its own (see the driver).
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/main_window_gui.py"
