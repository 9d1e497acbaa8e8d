#!/usr/bin/env bash
# The layering check passes on a small tree that keeps the layers, and fails
# on each kind of fault planted in it, one at a time, saying which.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# A tree that keeps the layers, as a git checkout: a scene, the music, the
# emulated VGA, an output and a front end, each including what it may.
plant_clean_tree() {
	find "$tree" -mindepth 1 -delete
	mkdir -p "$tree/scripts/lib" "$tree/display" "$tree/titles" "$tree/music" "$tree/platform/vga" \
		"$tree/host/output" "$tree/host/window"
	cp "$root/scripts/check-includes" "$tree/scripts/"
	cp "$root/scripts/lib/sources.sh" "$root/scripts/lib/help.sh" "$tree/scripts/lib/"
	printf 'add_library(qolm_display STATIC display.cpp)\ntarget_link_libraries(qolm_display PUBLIC qolm_machine)\n' \
		>"$tree/display/CMakeLists.txt"
	printf 'add_library(qolm_music STATIC player.cpp)\ntarget_link_libraries(qolm_music PUBLIC qolm_machine)\n' \
		>"$tree/music/CMakeLists.txt"
	printf 'add_library(qolm_output STATIC png_writer.cpp)\ntarget_link_libraries(qolm_output PUBLIC qolm_platform PRIVATE PNG::PNG)\n' \
		>"$tree/host/output/CMakeLists.txt"
	printf '#include "display/display.h"\n#include "platform/machine.h"\n#include "platform/vga/vga_ports.h"\n#include <array>\n' \
		>"$tree/titles/title.cpp"
	printf '#include "platform/gf1/gf1_ports.h"\n#include "platform/machine.h"\n' >"$tree/music/player.cpp"
	printf '#include "platform/core/io_device.h"\n#include "platform/vga/vga_ports.h"\n#include <vector>\n' \
		>"$tree/platform/vga/vga.cpp"
	printf '#include "platform/pc.h"\n#include <fstream>\n#include <png.h>\n' >"$tree/host/output/png_writer.cpp"
	printf '#include "driver/show.h"\n#include "host/output/png_writer.h"\n#include <SDL.h>\n' \
		>"$tree/host/window/main.cpp"
	git -C "$tree" init -q
	git -C "$tree" add -A
}

plant_clean_tree
bash "$tree/scripts/check-includes" >/dev/null || {
	echo "a tree that keeps the layers fails the check"
	exit 1
}

# fault kind | file | line appended to it | what the check must say
faults='
scene to scene|titles/title.cpp|#include "reveal/picture_reveal.h"|titles/title.cpp:5: titles includes reveal
music to display|music/player.cpp|#include "display/display.h"|music/player.cpp:3: music includes display
music links display|music/CMakeLists.txt|target_link_libraries(qolm_music PRIVATE qolm_display)|music/CMakeLists.txt:3: music links qolm_display
the show to the emulated PC|titles/title.cpp|#include "platform/vga/vga.h"|titles/title.cpp:5: titles includes platform
the machine to the show|platform/vga/vga.cpp|#include "music/player_tables.h"|platform/vga/vga.cpp:4: platform includes music
the machine to the host|platform/vga/vga.cpp|#include "host/output/frame_log.h"|platform/vga/vga.cpp:4: platform includes host/output
output to a front end|host/output/png_writer.cpp|#include "host/kit/key_list.h"|host/output/png_writer.cpp:4: host/output includes host/kit
the show to a host header|titles/title.cpp|#include <fstream>|titles/title.cpp:5: the show includes a host header
the emulated PC to a host library|platform/vga/vga.cpp|#include <SDL.h>|platform/vga/vga.cpp:4: the emulated PC includes a host header
a device to host I/O|platform/vga/vga.cpp|#include <thread>|platform/vga/vga.cpp:4: a device includes a host I/O header
the show links a host library|display/CMakeLists.txt|target_link_libraries(qolm_display PRIVATE PkgConfig::SDL2)|display/CMakeLists.txt:3: links a host library
a folder outside the table|extras/helper.cpp|#include <vector>|extras/helper.cpp: extras/ is not in the layer table
'
while IFS='|' read -r kind file line says; do
	[[ -n $kind ]] || continue
	plant_clean_tree
	mkdir -p "$tree/$(dirname "$file")"
	printf '%s\n' "$line" >>"$tree/$file"
	git -C "$tree" add -A
	if output=$(bash "$tree/scripts/check-includes" 2>&1); then
		echo "$kind: no fault found"
		exit 1
	fi
	grep -qF -- "$says" <<<"$output" || {
		echo "$kind: expected \"$says\" in:"
		echo "$output"
		exit 1
	}
	echo "$kind: $(grep -F -- "$says" <<<"$output")"
done <<<"$faults"
echo "check-includes finds each fault"
