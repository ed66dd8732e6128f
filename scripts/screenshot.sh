#!/usr/bin/env bash
# Takes a screenshot of the main window: the program runs under Xvfb from a fresh $APPDIR on the embedded
# database; the first start's administrator dialog is filled through SENVARA_SCRIPTED_LOGIN (scripts only).
# Usage: scripts/screenshot.sh [output.png]   (default: /tmp/senvara-main.png)
# Needs: xvfb, imagemagick (import), fonts-wqy-microhei.
set -euo pipefail
source "$(dirname "$0")/common.sh"

OUT=${1:-/tmp/senvara-main.png}
BIN="$SENVARA_BUILD/app/Senvara"
if [ ! -x "$BIN" ]; then
  configure_and_build
fi
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { log "missing $tool (packages: xvfb imagemagick)"; exit 1; }
done

WORK=$(mktemp -d /tmp/senvara-shot.XXXXXX)
APPDIR="$WORK/app"
mkdir -p "$APPDIR/Conf" "$APPDIR/Data"
cp "$BIN" "$APPDIR/Senvara"
printf '[NodeInfo]\nConnectionStr=Provider=SQLite;Data Source=$APPDIR\\Data\\ResourceDB.db\n' > "$APPDIR/Conf/NodeInfo.ini"

DISPLAY_NO=${SENVARA_SHOT_DISPLAY:-97}
Xvfb ":$DISPLAY_NO" -screen 0 1366x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
export DISPLAY=":$DISPLAY_NO"
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break || sleep 0.2
done

QT_QPA_PLATFORM=xcb SENVARA_SCRIPTED_LOGIN='admin:Shot-Pass-1' "$APPDIR/Senvara" >"$WORK/app.log" 2>&1 &
APP_PID=$!
# Wait (bounded) for the main window to be mapped, then let it paint.
for _ in $(seq 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q '澄翊建设施工材料管理系统'; then break; fi
  kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log" >&2; log "the program ended early"; exit 1; }
  sleep 0.2
done
sleep 2
import -window root "$OUT"
log "screenshot written to $OUT"
