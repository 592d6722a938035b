#!/usr/bin/env bash
# The main window end to end under a window manager, closed with the close box.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"
source "$here/lib/main_window_scenario.sh"
run_main_window managed
