# Sourced by scripts/run and scripts/screens: starts the demo stack (xingyu-devstack) in the
# background and stops it when the calling script exits.
#   start_devstack BUILD BASE DATA DEPLOYMENT  → sets stack_pid, writes the matching deployment
#                                                settings to DEPLOYMENT and sets $deployment

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

stop_devstack() {
  if [[ -n "${stack_pid:-}" ]] && kill -0 "$stack_pid" 2>/dev/null; then
    kill -TERM "$stack_pid" 2>/dev/null || true
    wait "$stack_pid" 2>/dev/null || true
  fi
}

start_devstack() {
  local build="$1" base="$2" data="$3"
  deployment="$4"
  local stack="$build/tools/devstack/xingyu-devstack"
  if port_open $((base + 1)); then
    echo "port $((base + 1)) is already in use; set XINGYU_DEVSTACK_PORT_BASE to another base" >&2
    return 1
  fi
  mkdir -p "$data"
  # shellcheck disable=SC2086  # XINGYU_DEVSTACK_ARGS holds several options
  # Everything goes to the log; the SMS codes the demo "sends" also come to this terminal.
  "$stack" --data "$data" --port-base "$base" ${XINGYU_DEVSTACK_ARGS:-} \
    > >(tee "$build/devstack-$base.log" | grep --line-buffered '短信验证码' >&2) 2>&1 &
  stack_pid=$!
  trap stop_devstack EXIT
  # Bounded wait: about ten seconds for every service to listen.
  local up=false
  for _ in $(seq 1 100); do
    up=true
    for offset in 1 2 3 4 5 6 7; do
      port_open $((base + offset)) || { up=false; break; }
    done
    $up && break
    kill -0 "$stack_pid" 2>/dev/null || { cat "$build/devstack-$base.log" >&2; return 1; }
    sleep 0.1
  done
  if ! $up; then
    echo "the demo stack did not answer; see $build/devstack-$base.log" >&2
    return 1
  fi
  "$stack" --print-deployment --port-base "$base" >"$deployment"
}
