# Shared by ./test.sh and ./run.sh: install what is missing, configure and build in build/ (./run.sh the program
# and what it ships only, ./test.sh everything).
# Sourced, not run.

SENVARA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SENVARA_BUILD=${SENVARA_BUILD:-$SENVARA_ROOT/build}

# The Debian packages the build and the program need (the test and benchmark libraries too: the build folder is
# configured with them), and those only the tests need (./test.sh).
SENVARA_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev libgl-dev
  qt6-translations-l10n
  zlib1g-dev liblzo2-dev nettle-dev libxlsxwriter-dev libfreexl-dev libminizip-dev libpq-dev
  fonts-wqy-microhei
  libsqlite3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
SENVARA_TEST_PACKAGES=(
  poppler-utils libreoffice-calc-nogui
  postgresql-15 postgresql-client-15
  x11-utils imagemagick openbox
)

log() { printf '[senvara] %s\n' "$*" >&2; }

# install_packages [tests]: what is missing of the build's and the program's packages (with "tests": and of the
# tests' own).
install_packages() {
  local missing=() p wanted=("${SENVARA_PACKAGES[@]}")
  if [ "${1:-}" = tests ]; then wanted+=("${SENVARA_TEST_PACKAGES[@]}"); fi
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  log "installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build [target...]: configures build/ once (optimised, no debug information, warnings as errors),
# then builds the targets named (all of them when none is named).
configure_and_build() {
  local jobs targets=() t
  jobs=$(nproc)
  export CCACHE_BASEDIR="$SENVARA_ROOT"
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}
  if [ ! -f "$SENVARA_BUILD/build.ninja" ]; then
    cmake -S "$SENVARA_ROOT" -B "$SENVARA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSENVARA_WERROR=ON
  fi
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$SENVARA_BUILD" -j "$jobs" "${targets[@]}"
}
