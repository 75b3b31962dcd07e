#!/usr/bin/env bash
# Counts what the program writes to the terminal, with strace, in an 80 x 25
# tmux pane: the write(2) calls from its start until the menu idles, and the
# calls and bytes one Down key costs. Usage: tools/measure_writes.sh [PROGRAM]
# (default: build/tibrask). Checks first for what it needs (tools/deps.sh measure).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=portable.sh
source "$repo/tools/portable.sh"
"$repo/tools/deps.sh" measure
program=$(absolute_path "${1:-$repo/build/tibrask}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tibrask-writes-XXXXXX")
session="tibrask-writes-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$scratch"' EXIT

"$(dirname "$program")/tools/tibrask-sample" "$scratch/elma.res"
tmux new-session -d -s "$session" -x 80 -y 25 -c "$scratch" \
  "strace -o '$scratch/trace' -e trace=write '$program'; sleep 5"
# Only the writes to the terminal (standard output) count.
writes() { grep -c '^write(1,' "$scratch/trace" 2>/dev/null || true; }
bytes() { grep '^write(1,' "$scratch/trace" | awk -F'= ' '{ s += $NF } END { print s + 0 }'; }
# Waits until the pane shows the menu and no write has come for 200 ms.
settle() {
  until tmux capture-pane -p -t "$session" | grep -q Done; do sleep 0.05; done
  local before=-1 now
  now=$(writes)
  while [ "$now" != "$before" ]; do
    before=$now
    sleep 0.2
    now=$(writes)
  done
}
settle
idle_writes=$(writes)
idle_bytes=$(bytes)
tmux send-keys -t "$session" Down
settle
echo "start to idle menu: $idle_writes write calls, $idle_bytes bytes"
echo "one Down key:       $(( $(writes) - idle_writes )) write calls, $(( $(bytes) - idle_bytes )) bytes"
tmux send-keys -t "$session" Escape
