#!/usr/bin/env bash
# The layering check fails on a show file that includes a device header or a
# host header, and on a device that includes a host header; it passes on the
# same tree without them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts/lib" "$tree/titles" "$tree/platform/vga"
cp "$root/scripts/check-includes" "$tree/scripts/"
cp "$root/scripts/lib/sources.sh" "$tree/scripts/lib/"

expect_fault() {
	local says=$1 output
	if output=$(bash "$tree/scripts/check-includes" 2>&1); then
		echo "no fault found; expected: $says"
		exit 1
	fi
	grep -qF -- "$says" <<<"$output" || { echo "expected \"$says\" in:"; echo "$output"; exit 1; }
}

printf '#include "platform/machine.h"\n#include "platform/vga/vga_ports.h"\n#include <array>\n' >"$tree/titles/a.cpp"
printf '#include "platform/vga/vga_ports.h"\n#include <vector>\n' >"$tree/platform/vga/vga.cpp"
bash "$tree/scripts/check-includes" >/dev/null

printf '#include "platform/vga/vga.h"\n' >>"$tree/titles/a.cpp"
expect_fault 'titles/a.cpp:4: the show includes a part of the emulated PC'
printf '#include "platform/machine.h"\n#include <fstream>\n' >"$tree/titles/a.cpp"
expect_fault 'titles/a.cpp:2: the show includes a host header'
printf '#include "platform/machine.h"\n' >"$tree/titles/a.cpp"
printf '#include <SDL.h>\n' >>"$tree/platform/vga/vga.cpp"
expect_fault 'platform/vga/vga.cpp:3: the emulated PC includes a host header'
echo "check-includes finds each fault"
