# Shared by scripts/run and scripts/test: package installation and the CMake build.
# Sourced, not executed.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BRINDLOW_BUILD_DIR:-$ROOT/build}"

# What a fresh Debian 12 machine needs to build and run the client and the service.
BUILD_PACKAGES=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev qt6-tools-dev qt6-webengine-dev
  qcoro-qt6-dev qtkeychain-qt6-dev qt6-translations-l10n
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libsoci-dev libboost-dev
  libsodium-dev libssl-dev libcurl4-openssl-dev libzip-dev
  libpugixml-dev libfreexl-dev libxlsxwriter-dev
  fonts-noto-cjk curl
)
# Only the tests and benchmarks need these.
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev postgresql xvfb xauth
)
RUN_PACKAGES=(xvfb xauth)

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then echo sudo; else
      echo "Installing packages needs root (or sudo)." >&2; exit 1; fi
  fi
}

# Installs the named packages that are missing; a no-op (no apt-get at all) when none is.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local SUDO
  SUDO=$(need_root)
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures once, then builds incrementally; arguments name targets (default: all).
build() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BRINDLOW_BUILD_TYPE:-RelWithDebInfo}"
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$BUILD_DIR" -j "$jobs" --target "$@"
  else
    cmake --build "$BUILD_DIR" -j "$jobs"
  fi
}
