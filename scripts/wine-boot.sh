#!/usr/bin/env bash
# Creates a 32-bit Wine prefix at $1 with no installer prompts (no Mono, no
# Gecko) and waits until its server has written everything to disk.
set -euo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1
# Without a window manager on Xvfb, managed windows make Wine wait about two
# seconds for every window it maps; unmanaged windows appear at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# A program that crashes ends at once instead of waiting on Wine's crash
# dialog for a click that never comes (the test's time limit would be all
# that stopped it).
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
touch "$prefix/.booted"
