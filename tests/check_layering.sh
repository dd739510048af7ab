#!/usr/bin/env bash
# The emulated machine and the scalers know nothing of the desktop: no toolkit,
# sound or graphics header may appear under cpu/, console/ (but the entry point,
# which meets the front end) or scalers/.
set -u
root=${1:?source directory}
cd "$root" || exit 2
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|SDL[^">]*|GL/[^">]*|qt[^">]*)[">]' \
         cpu console scalers --include='*.h' --include='*.cpp' --include='*.c' \
       | grep -v '^console/tesquin_qb\.' )
if [ -n "$hits" ]; then
  echo "Desktop headers in the machine or the scalers:"
  echo "$hits"
  exit 1
fi
echo "layering: cpu/, console/ and scalers/ include no desktop headers"
