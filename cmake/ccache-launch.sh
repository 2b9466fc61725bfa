#!/bin/sh
# Runs one compile through ccache: ccache-launch.sh <ccache> <compiler> <arguments...>
# A precompiled header is made with the old one removed first: ccache takes an old header
# beside the new one for an input of the compile and can hand back the old header's contents.
prev=""
out=""
header=0
for arg in "$@"; do
    if [ "$prev" = "-o" ]; then out=$arg; fi
    if [ "$prev" = "-x" ] && [ "$arg" = "c++-header" ]; then header=1; fi
    prev=$arg
done
if [ "$header" = 1 ] && [ -n "$out" ]; then
    rm -f "$out"
fi
exec "$@"
