#!/usr/bin/env bash
# Installs a built tree as a package would (`cmake --install BUILD --prefix /usr` into a temporary DESTDIR) and
# checks what lands there: the console and no simulator, the desktop entry and the AppStream file passing their
# validators and agreeing with the console's own identity, the icon at every size it claims, the copyright file.
# With --with-sim it also installs the sim component on its own.
#
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR [--with-sim]
set -uo pipefail

cmake=$1
build=$2
source=$3
with_sim=${4:-}

app_id=network.vorn.stakeboard
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

tmp=$(mktemp -d -t stakeboard-install-test.XXXXXX)
# cmake --install writes its manifest into the build directory; keep a manifest from a real install intact.
manifests=(install_manifest.txt install_manifest_sim.txt)
mkdir "$tmp/saved"
for manifest in "${manifests[@]}"; do
  [[ -f "$build/$manifest" ]] && cp -p "$build/$manifest" "$tmp/saved/"
done
cleanup() {
  for manifest in "${manifests[@]}"; do
    if [[ -f "$tmp/saved/$manifest" ]]; then
      cp -p "$tmp/saved/$manifest" "$build/$manifest"
    else
      rm -f "$build/$manifest"
    fi
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

root=$tmp/root
if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi

# Everything under the prefix, nothing beside it.
outside=$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)
[[ -z "$outside" ]] || fail "installed outside the prefix: $outside"

usr=$root/usr
[[ -x "$usr/bin/stakeboard" ]] || fail "bin/stakeboard missing or not executable"
[[ ! -e "$usr/bin/stakeboard-sim" ]] || fail "bin/stakeboard-sim installed by a plain install"
desktop=$usr/share/applications/$app_id.desktop
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
for file in "$desktop" "$metainfo" "$usr/share/doc/stakeboard/copyright" \
  "$usr/share/icons/hicolor/scalable/apps/$app_id.svg"; do
  [[ -s "$file" ]] || fail "${file#"$root"} missing or empty"
done

# A PNG's width and height are the two big-endian 32-bit numbers after the IHDR tag (bytes 16-23).
for size in 16 24 32 48 64 128 256 512; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [[ ! -f "$png" ]]; then
    fail "${png#"$root"} missing"
    continue
  fi
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [[ ${header:0:16} == 89504e470d0a1a0a && ${header:24:8} == 49484452 ]] || { fail "${png#"$root"} is not a PNG"; continue; }
  width=$((16#${header:32:8}))
  height=$((16#${header:40:8}))
  [[ $width == "$size" && $height == "$size" ]] || fail "${png#"$root"} is ${width}x${height}, not ${size}x${size}"
done
if [[ -f "$usr/share/icons/hicolor/scalable/apps/$app_id.svg" ]]; then
  grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/$app_id.svg" || fail "the scalable icon is not an SVG"
fi

# The validators: errors and warnings fail, hints and infos are shown.
if [[ -f "$desktop" ]]; then
  report=$(desktop-file-validate "$desktop" 2>&1)
  status=$?
  [[ -n "$report" ]] && echo "$report"
  if [[ $status -ne 0 ]] || grep -qE ': (error|warning): ' <<<"$report"; then
    fail "desktop-file-validate rejects the desktop entry"
  fi
fi
if [[ -f "$metainfo" ]]; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo file"
fi

# The entry must start the installed program and match the running window: Qt names the window's class
# (WM_CLASS) after the application name and uses the identifier as the desktop file name.
entry() { sed -n "s/^$1=//p" "$desktop" | head -1; }
if [[ -f "$desktop" ]]; then
  exec_program=$(entry Exec | cut -d' ' -f1)
  [[ -x "$usr/bin/$exec_program" ]] || fail "Exec=$exec_program is not an installed program"
  icon=$(entry Icon)
  [[ -f "$usr/share/icons/hicolor/48x48/apps/$icon.png" ]] || fail "Icon=$icon names no installed icon"
  app_name=$(sed -n 's/.*std::string_view Name = "\([^"]*\)".*/\1/p' "$source/src/app/app_metadata.h")
  app_identifier=$(sed -n 's/.*std::string_view Identifier = "\([^"]*\)".*/\1/p' "$source/src/app/app_metadata.h")
  [[ -n "$app_name" && -n "$app_identifier" ]] || fail "no Name or Identifier found in src/app/app_metadata.h"
  [[ $(entry StartupWMClass) == "$app_name" ]] || fail "StartupWMClass=$(entry StartupWMClass), the window's class is $app_name"
  [[ $app_id == "$app_identifier" ]] || fail "the desktop file is $app_id.desktop, the console calls itself $app_identifier"
fi
if [[ -f "$metainfo" ]]; then
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo file does not launch $app_id.desktop"
  grep -q "<release version=\"$(sed -n 's/.*std::string_view Version = "\([^"]*\)".*/\1/p' "$source/src/app/app_metadata.h")\"" "$metainfo" ||
    fail "the metainfo file has no release for the console's version"
fi

# The simulator's own component installs it and nothing else.
if [[ $with_sim == --with-sim ]]; then
  sim_root=$tmp/sim
  if DESTDIR=$sim_root "$cmake" --install "$build" --prefix /usr --component sim >"$tmp/install-sim.log" 2>&1; then
    installed=$(cd "$sim_root" && find . -type f | sort)
    [[ $installed == "./usr/bin/stakeboard-sim" ]] || fail "the sim component installs: $installed"
  else
    cat "$tmp/install-sim.log" >&2
    fail "cmake --install --component sim failed"
  fi
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install tree checked: $(cd "$root" && find . -type f | wc -l) files"
