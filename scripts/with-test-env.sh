#!/usr/bin/env bash
# Runs a command inside the services that integration tests need: a private
# X display with a window manager, PulseAudio with a null sink, and a private
# D-Bus session bus with a Secret Service (gnome-keyring). Everything started
# here is stopped when the command ends.
set -uo pipefail

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  pulseaudio --kill 2>/dev/null
  [ -n "${QUENDIX_TEST_RUNTIME:-}" ] && rm -rf "$QUENDIX_TEST_RUNTIME"
}
trap cleanup EXIT

export QUENDIX_TEST_RUNTIME=$(mktemp -d /tmp/quendix-test-env.XXXXXX)
chmod 700 "$QUENDIX_TEST_RUNTIME"
export XDG_RUNTIME_DIR="$QUENDIX_TEST_RUNTIME"

# X display: the first free number from 90 up. Two runs started together can
# pick the same number; the X server's lock file names the one that got it.
display=
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$QUENDIX_TEST_RUNTIME/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    kill -0 "$xvfb" 2>/dev/null || break
    [ "$({ tr -d ' ' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$xvfb" ] &&
      DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && { display=":$n"; break; }
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb" 2>/dev/null
done
[ -n "$display" ] || { echo "with-test-env: no X display could be started" >&2; exit 1; }
pids+=("$xvfb")
export DISPLAY="$display"
openbox >"$QUENDIX_TEST_RUNTIME/openbox.log" 2>&1 &
pids+=($!)

# Session bus with an unlocked Secret Service whose default collection is a
# "login" keyring, as a desktop session's is. Given a password on stdin,
# --unlock creates that keyring when it is missing (an empty password
# creates none); it lives in a data folder of this run's own, so runs side
# by side never share it.
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
mkdir -p "$QUENDIX_TEST_RUNTIME/keyring-data"
printf 'quendix-test' | XDG_DATA_HOME="$QUENDIX_TEST_RUNTIME/keyring-data" \
  gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || true

# Audio: a null sink whose monitor stands in for system audio.
pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
  --load="module-null-sink sink_name=nullsink" \
  --load="module-native-protocol-unix" >"$QUENDIX_TEST_RUNTIME/pulse.log" 2>&1 || true

"$@"
