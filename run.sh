#!/usr/bin/env bash
# Builds the program and starts it on the embedded SQLite database (build/app is its $APPDIR).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_packages
configure_and_build

if [ ! -x "$SENVARA_BUILD/app/Senvara" ]; then
  log "the program Senvara is not built yet: this checkout holds its libraries and tests only (./test.sh runs them)"
  exit 1
fi
exec "$SENVARA_BUILD/app/Senvara" "$@"
