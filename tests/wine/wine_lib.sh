# Helpers for runs of the Windows build under wine: the loader in the build's own prefix, and
# the Windows form of a host path. Sourced by the *_wine.sh tests, after tmux_lib.sh.
: "${DEADKEYS_WINE64:?DEADKEYS_WINE64 must name the wine64 loader}"
: "${DEADKEYS_WINEPREFIX:?DEADKEYS_WINEPREFIX must name the wine prefix}"
export WINEPREFIX="$DEADKEYS_WINEPREFIX" WINEDEBUG=-all

wine_run() { "$DEADKEYS_WINE64" "$@"; }

# Wine shows the host's root as drive Z.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
