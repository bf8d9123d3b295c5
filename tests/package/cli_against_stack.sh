#!/usr/bin/env bash
# Run by check_install.sh inside a network namespace of its own: brings loopback up, starts this
# build's demo stack there and has the installed terminal client set a private key and ask one
# question, as the user would. Prints the answer.
#   cli_against_stack.sh <ip> <xingyu-devstack> <xingyu-cli> <work folder> <home> <runtime> [user switch...]
set -euo pipefail
ip="$1" stack="$2" cli="$3" work="$4" home="$5" runtime="$6"
shift 6
as_user=("$@")
key=sk-package-check
fail() { echo "FAIL: $*" >&2; exit 1; }

"$ip" link set lo up || fail "loopback could not be brought up in the namespace"
"$stack" --port-base 0 --demo-key "$key" >"$work/stack.log" 2>&1 &
stack_pid=$!
trap 'kill "$stack_pid" 2>/dev/null || true; wait "$stack_pid" 2>/dev/null || true' EXIT
first=""
for _ in $(seq 1 100); do  # about ten seconds for the stack to listen
  first=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\)-.*/\1/p' "$work/stack.log")
  [[ -n "$first" ]] && break
  kill -0 "$stack_pid" 2>/dev/null || fail "the demo stack ended: $(cat "$work/stack.log")"
  sleep 0.1
done
[[ -n "$first" ]] || fail "the demo stack did not listen: $(cat "$work/stack.log")"
"$stack" --print-deployment --port-base $((first - 1)) >"$work/deployment.json"
chmod 644 "$work/deployment.json"

client() {
  "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" LC_ALL=C.UTF-8 \
    XINGYU_DEPLOYMENT="$work/deployment.json" "$cli" "$@"
}
out=$(client key set "$key" 2>&1) || fail "xingyu-cli key set: $out"
answer=$(client ask "你好" 2>&1) || fail "xingyu-cli ask (exit $?): $answer"
[[ -n "$answer" ]] || fail "xingyu-cli ask printed no answer"
printf '%s\n' "$answer"
