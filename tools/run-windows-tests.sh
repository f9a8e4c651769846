#!/bin/sh
# Runs the Windows build's tests under Wine, in a Wine prefix of their own inside the
# build folder and on a private X display (xvfb-run), which the editor's windows need.
# Usage: tools/run-windows-tests.sh <windows build folder> <jobs>
set -eu
build=$(cd "$1" && pwd)
jobs=$2
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Everything Wine starts (its server, its desktop process) lives and ends on this display.
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" sh -c '
  wineboot --init
  status=0
  ctest --test-dir "$0" --output-on-failure -j "$1" || status=$?
  wineserver --kill
  wineserver --wait
  exit $status
' "$build" "$jobs"
