# A headless sway of our own for the Wayland runs (sourced after tests/e2e/show_lib.sh): started
# as an unprivileged user, for sway refuses to run as root (the user brelinde-sway is made here
# when the tests run as root and it is missing), with its socket and configuration under WORK.
# The clients (the show, grim, wtype, swaymsg) reach it through WAYLAND_DISPLAY as a full path.
# shellcheck shell=bash disable=SC2034

SWAY_USER=brelinde-sway
SWAY_PID=
SWAY_PROC=  # the compositor's own process (SWAY_PID may be runuser's)
SWAY_RUN="$WORK/sway"

# start_sway CONFIG_LINE...: the compositor with these lines of configuration; returns once its
# socket answers.
start_sway() {
  local as=()
  chmod 711 "$WORK"
  mkdir -m 700 "$SWAY_RUN"
  { printf '%s\n' 'xwayland disable' "$@"; } >"$WORK/sway.conf"
  chmod 644 "$WORK/sway.conf"
  if [ "$(id -u)" = 0 ]; then
    id -u "$SWAY_USER" >/dev/null 2>&1 ||
      useradd --system --no-create-home --shell /usr/sbin/nologin "$SWAY_USER" ||
      { echo "cannot make the user $SWAY_USER for sway"; exit 1; }
    chown "$SWAY_USER" "$SWAY_RUN"
    as=(runuser -u "$SWAY_USER" --)
  fi
  "${as[@]}" env -i PATH="$PATH" XDG_RUNTIME_DIR="$SWAY_RUN" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
  SWAY_PID=$!
  export WAYLAND_DISPLAY="$SWAY_RUN/wayland-1"
  wait_until 10 test -S "$WAYLAND_DISPLAY" || { echo "sway did not start"; cat "$WORK/sway.log"; exit 1; }
  SWAYSOCK=$(echo "$SWAY_RUN"/sway-ipc.*.sock)
  export SWAYSOCK
  wait_until 10 swaymsg -t get_outputs >/dev/null 2>&1 || { echo "sway does not answer"; exit 1; }
  SWAY_PROC=$(pgrep -x -P "$SWAY_PID" sway || echo "$SWAY_PID")
}

# runuser ends with the compositor; the runuser process is the one we started.
stop_sway() {
  [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null && wait "$SWAY_PID" 2>/dev/null
  SWAY_PID=
}
