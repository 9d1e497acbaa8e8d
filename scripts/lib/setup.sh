# Shared steps of scripts/run and scripts/test: install the Debian packages
# listed in scripts/packages.txt that are missing, then configure and build.

qolm_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# qolm_install_packages [web]: the packages of scripts/packages.txt, or with
# `web` those of the web page (scripts/packages-web.txt).
qolm_install_packages() {
	local list=$qolm_root/scripts/packages.txt
	[[ ${1:-} == web ]] && list=$qolm_root/scripts/packages-web.txt
	local missing=() package
	while read -r package; do
		[[ -z $package || $package == \#* ]] && continue
		# A Node.js installed from elsewhere serves as Debian's.
		[[ $package == nodejs ]] && command -v node >/dev/null && continue
		dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
			missing+=("$package")
	done <"$list"
	((${#missing[@]})) || return 0
	echo "Installing: ${missing[*]}"
	local sudo=()
	if [[ $(id -u) -ne 0 ]]; then
		command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
		sudo=(sudo)
	fi
	"${sudo[@]}" apt-get update -qq
	"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# qolm_build DIR [extra cmake arguments]: a Release build in DIR.
qolm_build() {
	local dir=$1
	shift
	cmake -S "$qolm_root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
	cmake --build "$dir" -j"$(nproc)"
}

# qolm_build_targets DIR TARGET...: only those targets of a Release build in
# DIR (and what they need).
qolm_build_targets() {
	local dir=$1
	shift
	cmake -S "$qolm_root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build "$dir" -j"$(nproc)" --target "$@"
}

# qolm_build_web DIR: the web page, built with Debian's emscripten into
# DIR/page. It needs NODE_PATH to find acorn.
qolm_build_web() {
	local dir=$1
	export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
	emcmake cmake -S "$qolm_root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build "$dir" -j"$(nproc)"
}
