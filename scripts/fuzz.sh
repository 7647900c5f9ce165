#!/usr/bin/env bash
# Runs one fuzz target of tests/fuzz for a while:
#   scripts/fuzz.sh TARGET [SECONDS]     (TARGET: Tokenizer, Url, CacheLog, ...)
# Builds build-fuzz with clang and libFuzzer the first time (installing
# clang and its runtime when missing). New inputs go to
# build-fuzz/corpus/TARGET; a crash leaves build-fuzz/crash-* to add to
# tests/fuzz/corpus/TARGET once it is mended.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-60}
# Several targets may run at once: their installs and their builds of the
# shared tree take turns.
mkdir -p "$VELNOR_ROOT/build-fuzz"
exec 9>"$VELNOR_ROOT/build-fuzz/.build-lock"
flock 9
VELNOR_PACKAGES+=(clang libclang-rt-14-dev)
velnor_install_packages
velnor_build "$VELNOR_ROOT/build-fuzz" --target "${target}Fuzz" -- \
  -DCMAKE_CXX_COMPILER=clang++ -DVELNOR_SANITIZE=fuzz -DVELNOR_BUILD_BENCH=OFF
flock -u 9
exec 9>&-
work="$VELNOR_ROOT/build-fuzz/corpus/$target"
home=$(mktemp -d -t velnor-fuzz-home.XXXXXX)
mkdir -p "$work"
cd "$VELNOR_ROOT/build-fuzz"
# The engine's own lines (traces on standard output, diagnostics on
# standard error) are dropped: at thousands of inputs a second they would
# cost more than the search. libFuzzer's lines and the sanitizers' reports
# still go to standard error. Leaks are left to the corpus replays of
# ./test.sh: a leak check after every new input would slow the search a
# hundredfold.
set +e
XDG_CONFIG_HOME="$home" QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "./tests/fuzz/${target}Fuzz" -max_total_time="$seconds" -close_fd_mask=3 -rss_limit_mb=4096 -timeout=20 \
  -print_final_stats=1 "$work" "$VELNOR_ROOT/tests/fuzz/corpus/$target"
status=$?
rm -rf "$home"
exit $status
