#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite three times:
# a normal build, AddressSanitizer + UndefinedBehaviorSanitizer, and
# ThreadSanitizer for the threaded tests. A fourth tree is only built: clang
# with its thread-safety analysis, which fails the build on a lock the
# annotations say is not held.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
VELNOR_PACKAGES+=(clang)
velnor_install_packages

run_suite() {
  local dir="$1"; shift
  # Tests keep their settings, cache and cookies away from the user's own.
  local home="$dir/test-home"
  rm -rf "$home"; mkdir -p "$home/config"
  ( export XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen
    cd "$dir" && ctest --output-on-failure -j"${VELNOR_JOBS:-$(nproc)}" --timeout 300 "$@" )
}

status=0
velnor_build "$VELNOR_ROOT/build-asan" -- -DVELNOR_SANITIZE=address -DVELNOR_BUILD_BENCH=OFF
echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$VELNOR_ROOT/scripts/lsan.supp" \
  run_suite "$VELNOR_ROOT/build-asan" || status=1

velnor_build "$VELNOR_ROOT/build-tsan" -- -DVELNOR_SANITIZE=thread -DVELNOR_BUILD_BENCH=OFF
echo "== ThreadSanitizer (threaded tests)"
TSAN_OPTIONS="halt_on_error=1 suppressions=$VELNOR_ROOT/scripts/tsan.supp" \
  run_suite "$VELNOR_ROOT/build-tsan" -R 'Thread' || status=1

echo "== clang thread-safety analysis (build only)"
velnor_build "$VELNOR_ROOT/build-clang" -- -DCMAKE_CXX_COMPILER=clang++ -DVELNOR_THREAD_SAFETY=ON \
  -DVELNOR_BUILD_BENCH=OFF || status=1

velnor_build "$VELNOR_ROOT/build"
echo "== Normal build"
run_suite "$VELNOR_ROOT/build" || status=1
exit $status
