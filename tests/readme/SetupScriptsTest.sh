#!/usr/bin/env bash
# SetupScriptsTest.sh build|format SOURCE WORK
#   build   ./build.sh run and ./build.sh test configure "build" with the same
#           options (run against stand-ins for cmake, ctest, dpkg and the program)
#   format  tools/format.sh refuses a clang-format of another major version,
#           found on PATH or named in CLANG_FORMAT
set -uo pipefail
kind=$1 source=$2 work=$3
rm -rf "$work/$kind"
mkdir -p "$work/$kind/bin"
bin=$work/$kind/bin
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
stand_in() {  # stand_in NAME BODY
  printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}

case $kind in
  build)
    tree=$work/build/tree
    mkdir -p "$tree/tools" "$tree/build/app"
    cp "$source/build.sh" "$tree/"
    # It lists one fuzz target when asked for the targets of a tree.
    stand_in cmake 'echo "$*" >>"$LOG"; case "$*" in *"--target help"*) echo "fuzz_standin: phony" ;; esac'
    stand_in ctest 'exit 0'
    stand_in dpkg-query "printf 'install ok installed'"
    stand_in locale 'echo de_DE.utf8'
    stand_in apt-get 'exit 1'
    stand_in sudo 'exit 1'
    cp "$bin/ctest" "$tree/tools/format.sh"
    cp "$bin/ctest" "$tree/build/app/mdn"
    configured=()
    for command in run test; do
      export LOG=$work/build/$command.log
      : >"$LOG"
      PATH="$bin:$PATH" MDN_JOBS=1 "$tree/build.sh" "$command" >/dev/null 2>&1 ||
        fail "./build.sh $command failed"
      line=$(grep -m 1 -e '^-S \. -B build ' "$LOG") || fail "./build.sh $command does not configure build"
      configured+=("$line")
    done
    [ "${configured[0]}" = "${configured[1]}" ] ||
      fail "run configures '${configured[0]}', test '${configured[1]}'"
    ;;
  format)
    # A tree file, and a PATH with the commands format.sh uses but no clang-format-14.
    for tool in bash dirname git sed sort wc xargs head; do
      ln -s "$(command -v "$tool")" "$bin/$tool"
    done
    other=$work/format/other
    mkdir -p "$other"
    printf '#!/bin/sh\n[ "$1" = --version ] && echo "clang-format version 15.0.7"\nexit 0\n' >"$other/clang-format"
    chmod +x "$other/clang-format"
    file=$source/tools/format.sh
    for how in path variable; do
      if [ $how = path ]; then
        output=$(PATH="$other:$bin" bash "$source/tools/format.sh" "$file" 2>&1)
      else
        output=$(CLANG_FORMAT="$other/clang-format" bash "$source/tools/format.sh" "$file" 2>&1)
      fi
      status=$?
      [ $status -eq 2 ] || fail "$how: a clang-format 15 gives status $status: $output"
      case $output in
        *"formatted with clang-format 14"*"version 15"*) ;;
        *) fail "$how: the message does not name both versions: $output" ;;
      esac
    done
    ;;
  *)
    fail "usage: $0 build|format SOURCE WORK"
    ;;
esac
echo "passed"
