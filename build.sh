#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build, run every test
#                     (a normal build and a sanitizer build of the core)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev libgeographiclib-dev tzdata locales fonts-dejavu-core xdg-utils dbus dbus-daemon)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# A locale with a decimal comma, for the tests that check the system keeps '.'.
ensure_test_locale() {
  locale -a 2>/dev/null | grep -ix 'de_DE.utf-\?8' >/dev/null && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

jobs=$(nproc)
# Let ccache share results between clones of the project.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

build() {  # build DIR [cmake options]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  run)
    install_missing
    build build
    exec ./build/app/mdn "${@:2}"
    ;;
  test)
    install_missing
    ensure_test_locale
    build build -DMDN_WERROR=ON
    ctest --test-dir build -j "$jobs" --output-on-failure
    build build-asan -DMDN_WERROR=ON -DMDN_SANITIZE=ON -DMDN_BUILD_GUI=OFF -DMDN_BUILD_BENCHMARKS=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan -j "$jobs" --output-on-failure
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
