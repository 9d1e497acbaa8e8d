# qolm_help SCRIPT ARGS...: with -h or --help among ARGS (before any --),
# prints the comment at the top of SCRIPT, after its #! line, and exits 0.
qolm_help() {
	local script=$1 arg
	shift
	for arg in "$@"; do
		case $arg in
		-h | --help)
			sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$script"
			exit 0
			;;
		--) return 0 ;;
		esac
	done
}
