#!/usr/bin/env bash
# tavrin.exe serve under wine, on a simulated meter, against Debian's mosquitto on the Linux
# side (127.0.0.1, a free port, a configuration written here): its readings must arrive, and
# its journal must hold them.
# Usage: serve_under_wine.sh WINE_LOADER TAVRIN_EXE WORK_DIR
set -euo pipefail
loader=$1 tool=$2 work=$3
fail() { echo "serve_under_wine: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
{
    [ "$(id -u)" -eq 0 ] && echo "user root"
    echo "listener $port 127.0.0.1"
    echo "allow_anonymous true"
} >"$work/mosquitto.conf"
/usr/sbin/mosquitto -c "$work/mosquitto.conf" >"$work/broker.log" 2>&1 &
broker=$!
serve=""
trap 'kill $serve $broker 2>/dev/null || true; wait 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

TAVRIN_DRIVER=sim TAVRIN_SIM="meters=1;pace=off" \
    "$loader" "$tool" serve --broker "mqtt://127.0.0.1:$port" --station wine \
    --data-dir "Z:$work/readings" --interval 0.5 >"$work/serve.log" 2>&1 &
serve=$!

output=$(/usr/bin/mosquitto_sub -h 127.0.0.1 -p "$port" -v -t 'tavrin/wine/#' -C 6 -W 120) \
    || fail "no readings came from tavrin.exe: $(cat "$work/serve.log")"
echo "$output"
grep -q '^tavrin/wine/SIM00001/reading {"seq":[0-9]*,"time":"' <<<"$output" \
    || fail "no reading among the messages; serve said: $(cat "$work/serve.log")"
ls "$work"/readings/SIM00001/*.csv >/dev/null || fail "no journal"
echo "tavrin.exe serve publishes the simulated meter's readings"
