# Shared by velnor.sh and test.sh: install what a fresh Debian 12 machine
# lacks, then configure and build a tree incrementally.

VELNOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

VELNOR_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-qpa-plugins qt6-image-formats-plugins qt6-svg-dev libgl-dev
  libgtest-dev googletest libbenchmark-dev
  fontconfig fonts-dejavu-core fonts-liberation fonts-wqy-microhei
  libssl-dev libidn2-dev libpsl-dev zlib1g-dev libfontconfig-dev tinyproxy python3
  xvfb xdotool iproute2 poppler-utils
  desktop-file-utils appstream
)

velnor_install_packages() {
  local missing=()
  local p
  for p in "${VELNOR_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "velnor: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# velnor_build DIR [--target T] -- [cmake options...]: configures DIR the
# first time (with the options), then builds incrementally.
velnor_build() {
  local dir="$1"; shift
  local target=()
  if [ "${1:-}" = "--target" ]; then target=(--target "$2"); shift 2; fi
  [ "${1:-}" = "--" ] && shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$VELNOR_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
  # Ninja's "no work to do" is noise when nothing changed.
  cmake --build "$dir" "${target[@]}" -- -j"${VELNOR_JOBS:-$(nproc)}" --quiet 2>&1 | { grep -v '^ninja: no work to do\.$' || true; }
  return "${PIPESTATUS[0]}"
}
