#!/usr/bin/env bash
# Installs what is missing, builds incrementally and runs the browser:
#   ./velnor.sh [URL]            opens a window (the demo page without URL)
#   ./velnor.sh --render out.png URL   renders without a display
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
velnor_install_packages
velnor_build "$VELNOR_ROOT/build" --target velnor >&2
exec "$VELNOR_ROOT/build/velnor" "$@"
