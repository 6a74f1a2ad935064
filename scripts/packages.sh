# Debian packages of the build, and their installer (sourced by the set-up scripts).

# What the normal build, its tests and the game need.
bd_packages=(
  g++ cmake pkg-config ccache
  libogre-1.12-dev ogre-1.12-tools libcegui-mk2-dev libcegui-mk2-data
  libois-dev libsfml-dev pybind11-dev python3-dev libx11-dev libgl-dev
  libboost-program-options-dev libboost-filesystem-dev libboost-system-dev
  libboost-thread-dev libboost-date-time-dev libboost-graph-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth libgl1-mesa-dri mesa-utils x11-apps imagemagick sox libsox-fmt-base xdotool x11-utils
)

# What the checked build adds (scripts/sanitize.sh, scripts/fuzz.sh): clang, its sanitizer and
# fuzzer run-times, its linker.
bd_checked_packages=(clang libclang-rt-14-dev lld)

# Installs those of the named packages that are missing (nothing when all are present).
bd_install_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The compiler cache serves every checkout (CI builds a fresh clone) and holds the normal and
# the checked build together.
bd_prepare_ccache() {
  export CCACHE_BASEDIR="$1"
  export CCACHE_NOHASHDIR=1
  if command -v ccache >/dev/null; then
    local size
    size="$(ccache -k max_size 2>/dev/null || echo 0)"
    case "$size" in
      *G) if [ "${size%.*G}" -lt 20 ] 2>/dev/null; then ccache -M 20G >/dev/null; fi ;;
      *) ccache -M 20G >/dev/null ;;
    esac
  fi
}
