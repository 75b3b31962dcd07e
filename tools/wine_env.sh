# shellcheck shell=bash
# Sourced by the Windows scripts: a scratch wine prefix and one persistent
# wineserver for the whole run, so each start of an exe is a warm one.
#   source tools/wine_env.sh BUILD_DIR
#   wine_start          make the prefix (once) and start the server
#   wine_stop           end the server and every wine process of the prefix
# WINEPREFIX, when already set, is used as it is.

wine_env_build=${1:?usage: source wine_env.sh BUILD_DIR}

# Sets TIBRASK_WINE to the wine loader: wine64 where it is on PATH, else
# Debian's own place, else plain wine; empty when there is none (yet).
find_wine() {
  TIBRASK_WINE=$(command -v wine64 || true)
  if [ -z "$TIBRASK_WINE" ] && [ -x /usr/lib/wine/wine64 ]; then
    TIBRASK_WINE=/usr/lib/wine/wine64
  fi
  if [ -z "$TIBRASK_WINE" ]; then
    TIBRASK_WINE=$(command -v wine || true)
  fi
  export TIBRASK_WINE
}
find_wine

export WINEPREFIX=${WINEPREFIX:-$wine_env_build/wineprefix}
export WINEDEBUG=-all
# No desktop integration and no prompts for Mono or Gecko in a scratch prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

# Makes the prefix when it is not there yet, then starts a server that stays
# until wine_stop.
wine_start() {
  # wine may have been installed since this file was sourced.
  [ -n "$TIBRASK_WINE" ] || find_wine
  if [ -z "$TIBRASK_WINE" ]; then
    echo "wine_env.sh: no wine found (Debian: wine64)" >&2
    return 1
  fi
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    # What wineboot started ends with its server; the run's own follows.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  wineserver -p
  # The desktop, once for the run: wine's console needs it to turn typed
  # bytes into key events, and consoles that start together would otherwise
  # each start it, racing one another, and lose their keys.
  "$TIBRASK_WINE" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  # One program run to the end, so that wine's own services are up before
  # the tests time their programs.
  "$TIBRASK_WINE" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends the server; every wine process of the prefix ends with it.
wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
