#!/usr/bin/env bash
# Installs the .deb with dpkg into a clean root whose package database holds this machine's
# packages (so dpkg itself checks that every Depends is present), then starts both programs from
# that root the way a new user does: not root, an empty home, no network. xingyu-cli prints its
# version; the window opens offscreen on its first screen, shows that no service is configured,
# and ends cleanly when its window is closed. Given this build's demo stack, the installed
# xingyu-cli then works against it in a network of its own (only loopback): sets a private key and
# gets an answer to a question. The manual pages read with man after the install.
#   check_install.sh <package.deb> <version> [xingyu-devstack]
set -euo pipefail
deb="$1"
version="$2"
stack="${3:-}"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f "$deb" ]] || fail "no package at $deb"
for tool in dpkg dpkg-query unshare setpriv man; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/available"
# The machine's installed packages as the clean root's database, without their file lists: dpkg
# checks the dependencies against them and installs nothing else.
cp /var/lib/dpkg/status "$admin/status"
dpkg-query -W -f '${binary:Package}\n' | while read -r package; do : >"$admin/info/$package.list"; done
force=()
[[ $(id -u) -eq 0 ]] || force=(--force-not-root)
dpkg "${force[@]}" --root="$root" --log=/dev/null --install "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg --install"; }
status=$(dpkg-query --admindir="$admin" -W -f '${Status} ${Version}' xingyu)
[[ "$status" == "install ok installed $version" ]] || fail "package state: $status"

# A user of its own: as root the programs run as nobody; a home and a runtime folder that are empty.
as_user=()
home="$work/home"
runtime="$work/runtime"
mkdir -p "$home" "$runtime"
if [[ $(id -u) -eq 0 ]]; then
  id nobody >/dev/null 2>&1 || skip "no user 'nobody' to run the programs as"
  chown nobody "$home" "$runtime"
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  offline=(unshare --net)
else
  offline=(unshare --map-root-user --net)
fi
chmod 700 "$runtime"
"${offline[@]}" true 2>/dev/null || skip "no network namespace can be made here (unshare --net)"
run() {
  # The user's environment only: no deployment, no data folder, no display.
  "${offline[@]}" "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" \
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}

out=$(run "$root/usr/bin/xingyu-cli" --version) || fail "xingyu-cli --version: $out"
[[ "$out" == *"$version"* ]] || fail "xingyu-cli --version printed: $out"
set +e
out=$(run "$root/usr/bin/xingyu" --startup-report 2>&1)
code=$?
set -e
((code == 0)) || fail "the window did not end cleanly on its close (exit $code): $out"
[[ "$out" == *"first-frame-ms "* ]] || fail "the window showed no first screen: $out"
[[ "$out" == *"no-service-notice shown"* ]] || fail "the first screen does not say that no service is configured: $out"
[[ -d "$home/.config/xingyu" && -d "$home/.local/share/xingyu" ]] || fail "the user's folders were not made"

online=""
if [[ -n "$stack" ]]; then
  ip=$(command -v ip || true)
  [[ -n "$ip" ]] || fail "ip (iproute2) is not installed: scripts/setup installs it"
  mkdir -p "$work/online"
  chmod 755 "$work/online"
  answer=$("${offline[@]}" "$(dirname "$0")/cli_against_stack.sh" "$ip" "$stack" "$root/usr/bin/xingyu-cli" \
    "$work/online" "$home" "$runtime" "${as_user[@]}") || fail "xingyu-cli against the demo stack: $answer"
  online=", xingyu-cli answered by the demo stack (${#answer} characters)"
fi

for program in xingyu xingyu-cli; do
  page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -M "$root/usr/share/man" "$program" 2>/dev/null) || fail "man $program"
  grep -qF -- "--data-dir" <<<"$page" || fail "man $program shows no options"
done
echo "install ok: dpkg --root, xingyu-cli $version, the window offscreen as $(run id -un 2>/dev/null || echo the user) without network$online"
