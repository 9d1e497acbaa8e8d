#!/usr/bin/env bash
# Render speed of qolm-modplay --wav beside openmpt123 --render: the same
# module, 48000 Hz stereo 16-bit, each run N times in turn: best and median
# wall time, and the median processor time (user + system), of each.
#   bench/modplay_vs_openmpt.sh [MODULE] [N]   (default: the show's module, 5)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${QOLM_BIN:-$root/build/bin}
module=${1:-$(ls "$root"/data/*.003)}
runs=${2:-5}
command -v openmpt123 >/dev/null || { echo "openmpt123 is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$module" "$work/module.mod"

seconds() { # command... : "wall cpu" seconds of one run
	local TIMEFORMAT='%R %U %S'
	{ time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}
ours=() theirs=()
for ((i = 0; i < runs; ++i)); do
	ours+=("$(seconds "$bin/qolm-modplay" --wav "$work/ours.wav" "$work/module.mod")")
	theirs+=("$(seconds openmpt123 --render --samplerate 48000 --no-float --force -q "$work/module.mod")")
done
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }
summary() { # name "wall cpu"...
	local name=$1
	shift
	local best wall cpu
	best=$(printf '%s\n' "$@" | cut -d' ' -f1 | sort -g | head -1)
	wall=$(printf '%s\n' "$@" | cut -d' ' -f1 | median)
	cpu=$(printf '%s\n' "$@" | cut -d' ' -f2 | median)
	printf '%-14s wall best %.3f s, median %s s; processor median %s s\n' "$name" "$best" "$wall" "$cpu"
}
length=$(soxi -D "$work/ours.wav" 2>/dev/null || echo "?")
echo "module: $module ($length s rendered)"
summary qolm-modplay "${ours[@]}"
summary openmpt123 "${theirs[@]}"
