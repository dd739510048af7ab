# Installs the Debian packages the build, the program and the tests need.
# Sourced by run.sh and test.sh; quiet, non-interactive, and a no-op when all are present.
OMBREL_PACKAGES=(
  build-essential cmake ninja-build pkg-config pasmo
  zlib1g-dev libminizip-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins libqt6opengl6-dev qt6-image-formats-plugins
  libsdl2-dev libpulse-dev libasound2-dev libasound2-plugins libx11-dev libxtst-dev libxcb1-dev
  libxkbcommon-dev libwayland-dev libglib2.0-dev fonts-dejavu-core
  xvfb xauth xdotool x11-xkb-utils desktop-file-utils libglib2.0-bin shared-mime-info
  pulseaudio pulseaudio-utils
  qt6-wayland weston
)

# What `./test.sh --clang` needs on top: the compiler, installed only when that option is used.
OMBREL_CLANG_PACKAGES=(clang)

ombrel_install_deps() {
  ombrel_install_packages "${OMBREL_PACKAGES[@]}"
}

# Installs the named packages that are missing.
ombrel_install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# Configures (once) and builds the tree in ./build.
ombrel_build() {
  ombrel_build_in build "$@"
}

# Configures ./build (once) and builds only the targets given: run.sh's program without the
# tests and benchmarks, which are test.sh's.
ombrel_build_targets() {
  local jobs target targets=()
  jobs=$(nproc 2>/dev/null || echo 2)
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build build -j "$jobs" ${targets[@]+"${targets[@]}"}
}

# Configures (once) and builds the tree in the folder given first; the other arguments go to
# the configuring cmake.
ombrel_build_in() {
  local dir=$1 jobs
  shift
  jobs=$(nproc 2>/dev/null || echo 2)
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  fi
  cmake --build "$dir" -j "$jobs"
}
