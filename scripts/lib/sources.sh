# qolm_sources: the tree's C++ files, one a line, relative to the root (the
# tracked ones in a git checkout, else all under the source folders).
qolm_sources() {
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
		git ls-files '*.cpp' '*.h'
		return
	fi
	local folders=() folder
	for folder in bench display driver host leaflet music object platform reveal shared tests titles tools; do
		[[ -d $folder ]] && folders+=("$folder")
	done
	((${#folders[@]})) || return 0
	find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) | sort
}
