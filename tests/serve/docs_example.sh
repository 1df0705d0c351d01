#!/usr/bin/env bash
# Runs the example of docs/station-service.md ("A complete example") as written, against the
# programs of BUILD_DIR, which stands where the example's build is (build/normal under a working
# folder of its own). The PORT line gets a free port; the last line (mosquitto_sub) stops after
# a few messages. Readings of both simulated meters must arrive.
# Usage: docs_example.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source_dir=$1 build=$2 work=$3
doc=$source_dir/docs/station-service.md
fail() { echo "serve_docs_example: $*" >&2; exit 1; }

block=$(awk '
    /^## / { inside = ($0 == "## A complete example") }
    inside && /^```sh$/ { code = 1; next }
    code && /^```$/ { exit }
    inside && code && NF { print }
' "$doc")
[ -n "$block" ] || fail "the example's code block is not there"
grep -q '^PORT=' <<<"$block" || fail "the example has no PORT line"

source "$source_dir/tests/cli/walkthrough_folder.sh"
enter_walkthrough_folder "$build" "$work"
free_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true' EXIT
last=$(tail -n 1 <<<"$block")
while IFS= read -r line; do
    [[ "$line" == PORT=* ]] && line="PORT=$free_port"
    echo "\$ $line"
    eval "$line"
    # The broker takes a moment to listen.
    if [[ "$line" == mosquitto\ * ]]; then
        for _ in $(seq 100); do
            (exec 3<>"/dev/tcp/127.0.0.1/$free_port") 2>/dev/null && break
            sleep 0.1
        done
    fi
done < <(head -n -1 <<<"$block")

echo "\$ $last"
[[ "$last" == mosquitto_sub* ]] || fail "the last line is not mosquitto_sub"
output=$(eval "$last -C 12 -W 60") || fail "mosquitto_sub saw no readings: $output"
echo "$output"
for serial in SIM00001 SIM00002; do
    grep -q "^tavrin/lab/$serial/" <<<"$output" || fail "nothing from $serial"
done
grep -q '^tavrin/lab/SIM0000[12]/reading {"seq":[0-9]*,"time":"' <<<"$output" \
    || fail "no reading arrived"
ls readings/SIM00001/*.csv >/dev/null || fail "no journal in ./readings"
echo "the station service example runs as written"
