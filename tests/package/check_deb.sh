#!/usr/bin/env bash
# Makes the .deb from an already built tree (no second build), unpacks it with dpkg-deb -x into a
# temporary root and checks what a user would get: desktop entry, metainfo, icons, the example
# deployment file, both programs starting from the unpacked root, and no path of the build or
# source folder inside the installed programs.
#   check_deb.sh <build folder> <source folder>
set -euo pipefail
build="$1"
source="$2"
for tool in dpkg-deb dpkg-shlibdeps; do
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
         usr/share/icons/hicolor/256x256/apps/xingyu.png usr/share/doc/xingyu/deployment.example.json; do
  [[ -s "$root/$f" ]] || fail "missing $f"
done
if dpkg-deb -c "$deb" | grep -E 'devstack|tst_|bench|render_icon'; then fail "development programs in the package"; fi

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
echo "package ok: $(basename "$deb")"
