# qolm_sources: the tree's C++ files, one a line, relative to the root (the
# tracked ones in a git checkout, else all under the source folders).
qolm_sources() {
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
		git ls-files '*.cpp' '*.h'
	else
		find bench display driver leaflet music object platform reveal shared tests titles tools web \
			-name '*.cpp' -o -name '*.h' | sort
	fi
}
