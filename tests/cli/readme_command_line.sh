#!/usr/bin/env bash
# Runs the command-line walk-through of docs/using.md as written: the two code blocks of its
# section "Command line" (the PATH line and the simulator program, then the tavrin commands),
# against the programs of BUILD_DIR, which stands where the README's build is (build/normal,
# under a working folder of its own). The simulator's line gets its console input from
# /dev/null and its output into a file, and the line it prints is pasted into this shell as the
# walk-through asks. Each command must succeed, and the meters must keep what was set. What the
# simulator printed must be what the section shows, and each line of the section's table of
# messages must be what tavrin says to its command line, with its exit status.
# First it checks that the README's first set-up command builds every program the blocks use.
# Usage: readme_command_line.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source_dir=$1 build=$2 work=$3
readme=$source_dir/README.md
walkthrough=$source_dir/docs/using.md

# The lines of the n-th "```sh" block (or "```LANGUAGE") of a section of a Markdown file (n
# from 1), or of the whole file when the section is "".
code_block() {
    local file=$1 section=$2 n=$3 language=${4:-sh}
    awk -v section="$section" -v want="$n" -v fence="\`\`\`$language" '
        BEGIN { inside = (section == "") }
        /^## / { inside = (section == "" || $0 == "## " section) }
        inside && $0 == fence { block++; code = 1; next }
        code && /^```$/ { code = 0; next }
        inside && code && block == want && NF { print }
    ' "$file"
}
fail() { echo "readme_command_line: $*" >&2; exit 1; }

walk_setup=$(code_block "$walkthrough" "Command line" 1)
walk=$(code_block "$walkthrough" "Command line" 2)
sim_output=$(code_block "$walkthrough" "Command line" 1 text)
[ -n "$walk_setup" ] && [ -n "$walk" ] && [ -n "$sim_output" ] \
    || fail "the section's code blocks are not there"
# The rows of the section's table of messages: command line, message, exit status.
messages=$(awk '
    /^## / { inside = ($0 == "## Command line") }
    inside && /^\| command line \| `tavrin` says \| exit status \|$/ { table = 1; next }
    table && !/^\|/ { table = 0 }
    table && /^\| `/ { print }
' "$walkthrough")
[ -n "$messages" ] || fail "the section's table of messages is not there"

# The first set-up command is a script of the source tree; its build line must name every
# program the walk-through calls.
setup_script=$(code_block "$readme" "" 1 | head -n 1 | awk '{ print $1 }')
[ -f "$source_dir/$setup_script" ] || fail "first set-up command '$setup_script' is no script"
build_line=$(grep -E '^cmake --build .*--target' "$source_dir/$setup_script") \
    || fail "$setup_script has no build line"
for program in $(printf '%s\n%s\n' "$walk_setup" "$walk" | awk '{ print $1 }' | sort -u); do
    [ -x "$build/bin/$program" ] || continue
    [[ " $build_line " == *" $program "* ]] || fail "$setup_script does not build $program"
done

source "$(dirname "$0")/walkthrough_folder.sh"
enter_walkthrough_folder "$build" "$work"

sim_pid=""
trap '[ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true' EXIT
while IFS= read -r line; do
    echo "\$ $line"
    case "$line" in
        tavrin-sim*)
            eval "$line" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
            sim_pid=$!
            for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
            pasted=$(head -n 1 "$work/sim.out")
            [[ "$pasted" == "export TAVRIN_DRIVER=tty "* ]] \
                || fail "tavrin-sim printed '$pasted' $(cat "$work/sim.err")"
            echo "\$ $pasted"
            eval "$pasted"
            ;;
        *) eval "$line" ;;
    esac
done <<<"$walk_setup"
[ -n "$sim_pid" ] || fail "the first block starts no simulator program"

# Each command's output, by the command as written without its comment.
declare -A said
while IFS= read -r line; do
    echo "\$ $line"
    output=$(eval "$line" 2>&1 </dev/null) || fail "failed: $line"$'\n'"$output"
    echo "$output"
    command=${line%%#*}
    said["${command%"${command##*[![:space:]]}"}"]=$output
done <<<"$walk"

expect() {
    [[ "${said[$1]-}" == *"$2"* ]] || fail "'$1' did not say '$2' but: ${said[$1]-(not run)}"
}
# What the simulator printed, but for its folder's name and its terminals' numbers.
anonymous() { sed -E 's/tavrin-sim-[A-Za-z0-9]+/tavrin-sim-XXXXXX/g; s#/dev/pts/[0-9]+#/dev/pts/N#g'; }
[ "$(cat "$work/sim.out" "$work/sim.err" | anonymous)" = "$(anonymous <<<"$sim_output")" ] \
    || fail "tavrin-sim printed:"$'\n'"$(cat "$work/sim.out" "$work/sim.err")"$'\n'"not:"$'\n'"$sim_output"
expect "tavrin -m 0 options" "option 2  0 nm"
expect "tavrin -m 0 wavelength" "365 nm"
expect "tavrin -m 0 log --count" "40"
expect "tavrin doctor" "No problem found."
[ "$(wc -l <log.csv)" -eq 41 ] || fail "log.csv does not hold a header and 40 readings"

# The table of messages, each line as tavrin prints it. "while another `tavrin` runs": a watch
# holds every meter's port meanwhile, and its process ID stands where the table has 4711.
holds_port() { ls -l "/proc/$1/fd" 2>/dev/null | grep -qF -- "-> $(readlink -f "$TAVRIN_DEV_ROOT/ttyUSB1")"; }
while IFS= read -r row; do
    command=$(cut -d'`' -f2 <<<"$row")
    message=$(awk -F' [|] ' '{ print $2 }' <<<"$row" | tr -d '`')
    status=$(awk -F' [|] ' '{ print $3 }' <<<"$row" | tr -d ' |')
    echo "\$ $command"
    watcher=""
    if [[ "$row" == *"while another \`tavrin\` runs"* ]]; then
        tavrin -m 0 watch --interval 0.5 >/dev/null 2>&1 &
        watcher=$!
        for _ in $(seq 200); do holds_port "$watcher" && break; sleep 0.05; done
        holds_port "$watcher" || fail "the watch that holds the ports did not start"
        message=${message//4711/$watcher}
    fi
    actual_status=0
    actual=$(eval "$command" 2>&1 >/dev/null </dev/null) || actual_status=$?
    if [ -n "$watcher" ]; then kill "$watcher"; wait "$watcher" 2>/dev/null || true; fi
    echo "$actual"
    [ "$actual" = "$message" ] && [ "$actual_status" = "$status" ] \
        || fail "'$command' said '$actual' (status $actual_status), not '$message' (status $status)"
done <<<"$messages"
echo "the command-line walk-through runs as written, and says what the table says"
