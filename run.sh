#!/usr/bin/env bash
# Builds the program and what it ships (not the tests, not the benchmarks) and starts it on the embedded SQLite
# database (build/app is its $APPDIR).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

# The program shows windows: without a desktop session (or a virtual display) say so instead of starting it.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  log "Senvara 需要图形桌面：请在桌面会话中运行 ./run.sh，或在没有显示器的机器上用 xvfb-run ./run.sh。"
  log "Senvara needs a desktop session (DISPLAY or WAYLAND_DISPLAY is not set); without one run: xvfb-run ./run.sh"
  exit 1
fi

install_packages
configure_and_build senvara_app

APPDIR="$SENVARA_BUILD/app"
if [ ! -x "$APPDIR/Senvara" ]; then
  log "the build did not produce $APPDIR/Senvara"
  exit 1
fi

# The folders the program writes to, and the embedded database as the stored connection when none is stored.
# The program enciphers a plain stored connection string the first time it reads it.
mkdir -p "$APPDIR/Conf" "$APPDIR/Data" "$APPDIR/BackUp" "$APPDIR/CacheData" "$APPDIR/Report"
if ! grep -qi '^ConnectionStr=' "$APPDIR/Conf/NodeInfo.ini" 2>/dev/null; then
  {
    grep -qi '^\[NodeInfo\]' "$APPDIR/Conf/NodeInfo.ini" 2>/dev/null || printf '[NodeInfo]\n'
    printf 'ConnectionStr=Provider=SQLite;Data Source=$APPDIR\\Data\\ResourceDB.db\n'
  } >> "$APPDIR/Conf/NodeInfo.ini"
  log "stored the embedded database $APPDIR/Data/ResourceDB.db as the connection"
  # a new site: its database file is made here, empty (the program makes its tables); later starts open only a
  # file that is there
  [ -e "$APPDIR/Data/ResourceDB.db" ] || : > "$APPDIR/Data/ResourceDB.db"
fi

exec "$APPDIR/Senvara" "$@"
