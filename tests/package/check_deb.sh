#!/usr/bin/env bash
# Makes the .deb from an already built tree (no second build), unpacks it with dpkg-deb -x into a
# temporary root and checks what a user would get: desktop entry, metainfo, icons, the example
# deployment file, copyright, changelog and manual pages, a clean description, lintian without an
# error or a warning, both programs starting from the unpacked root, and no path of the build or
# source folder inside the installed programs. The package is kept as <out>/xingyu.deb for the
# install test.
#   check_deb.sh <build folder> <source folder> <out folder>
set -euo pipefail
build="$1"
source="$2"
out_dir="$3"
for tool in dpkg-deb dpkg-shlibdeps lintian man; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed; the .deb cannot be made or unpacked"
    exit 77
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
shopt -s nullglob
debs=("$work"/out/xingyu_*_*.deb)
((${#debs[@]} == 1)) || fail "expected one xingyu_<version>_<arch>.deb, got: ${debs[*]-none}"
deb="${debs[0]}"
version=$(sed -n 's/^project(xingyu VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[[ "$(basename "$deb")" == "xingyu_${version}_$(dpkg --print-architecture).deb" ]] || fail "file name $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6quick6 libqt6network6 libsodium23 qml6-module-qtquick-controls libqt6sql6-sqlite; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/xingyu usr/bin/xingyu-cli \
         usr/share/applications/app.xingyu.Xingyu.desktop usr/share/metainfo/app.xingyu.Xingyu.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/xingyu.svg usr/share/icons/hicolor/48x48/apps/xingyu.png \
         usr/share/icons/hicolor/256x256/apps/xingyu.png usr/share/doc/xingyu/deployment.example.json \
         usr/share/doc/xingyu/copyright usr/share/doc/xingyu/changelog.gz \
         usr/share/man/man1/xingyu.1.gz usr/share/man/man1/xingyu-cli.1.gz; do
  [[ -s "$root/$f" ]] || fail "missing $f"
done
if dpkg-deb -c "$deb" | grep -E 'devstack|tst_|bench|render_icon'; then fail "development programs in the package"; fi

# The description: one synopsis line, then lines under 80 characters with no joined CMake list.
description=$(dpkg-deb -f "$deb" Description)
if grep -q ';' <<<"$description"; then fail "a ';' in the description: $description"; fi
if awk 'length($0) > 80 { exit 1 }' <<<"$description"; then :; else fail "a description line over 80 characters"; fi
changelog_version=$(zcat "$root/usr/share/doc/xingyu/changelog.gz" | sed -n '1s/^xingyu (\([^)]*\)).*/\1/p')
[[ "$changelog_version" == "$version" ]] || fail "changelog names version '$changelog_version', not $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/xingyu/copyright" || fail "copyright is not machine-readable"

# Every option and environment variable the README names is in the manual pages.
for program in xingyu xingyu-cli; do
  page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -M "$root/usr/share/man" "$program" 2>/dev/null | col -b) || fail "man $program"
  for word in --data-dir --deployment --platform --verbose XINGYU_DATA_DIR XINGYU_DEPLOYMENT XINGYU_PLATFORM \
              QT_LOGGING_RULES XDG_CONFIG_HOME deployment.json; do
    grep -qF -- "$word" <<<"$page" || fail "man $program does not name $word"
  done
done

# lintian: no error and no warning (informational tags are printed, not failed on).
lintian_log="$work/lintian.log"
if ! lintian --fail-on error,warning --tag-display-limit 0 --display-info "$deb" >"$lintian_log" 2>&1; then
  cat "$lintian_log"
  fail "lintian"
fi
grep -v 'running with root privileges' "$lintian_log" || true

desktop-file-validate "$root/usr/share/applications/app.xingyu.Xingyu.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/app.xingyu.Xingyu.metainfo.xml" || fail "metainfo"

for program in xingyu xingyu-cli; do
  for folder in "$build" "$source"; do
    if grep -qaF "$folder" "$root/usr/bin/$program"; then fail "$program contains the path $folder"; fi
  done
done

# Run from a folder outside the source and build trees, with a fresh home, as an installed program is.
home="$work/home"
mkdir -p "$home"
cd "$work"
out=$(HOME="$home" "$root/usr/bin/xingyu-cli" --version) || fail "xingyu-cli --version"
[[ "$out" == *"$version"* ]] || fail "xingyu-cli --version printed: $out"
out=$(HOME="$home" QT_QPA_PLATFORM=offscreen "$root/usr/bin/xingyu" --version) || fail "xingyu --version"
[[ "$out" == *"$version"* ]] || fail "xingyu --version printed: $out"
mkdir -p "$out_dir"
cp "$deb" "$out_dir/xingyu.deb"
echo "package ok: $(basename "$deb")"
