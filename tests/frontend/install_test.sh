#!/bin/sh
# A staged install (DESTDIR) of the build given as $1: the program, its desktop entry, the MIME
# types its entry names and the icon it names are where the freedesktop.org rules look, the
# entry passes desktop-file-validate, and the installed program runs.
set -eu
build=$1
stage=$(mktemp -d /tmp/ombrel-install-XXXXXX)
trap 'rm -rf "$stage"' EXIT
fail() {
  echo "install: $*" >&2
  exit 1
}

DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage/log" || fail "cmake --install failed"
root=$stage/usr
program=$root/bin/ombrel
entry=$root/share/applications/ombrel.desktop
types=$root/share/mime/packages/ombrel.xml
icon=$root/share/icons/hicolor/scalable/apps/ombrel.svg
for f in "$program" "$entry" "$types" "$icon"; do
  [ -f "$f" ] || fail "missing ${f#"$stage"}"
done
[ -x "$program" ] || fail "the program is not executable"

# The entry opens one file given by the file manager, by the installed program's name.
grep -qx 'Type=Application' "$entry" || fail "entry: no Type=Application"
grep -qx 'Exec=ombrel %f' "$entry" || fail "entry: Exec is not 'ombrel %f'"
grep -qx 'Icon=ombrel' "$entry" || fail "entry: Icon is not the installed icon's name"
# Every type the entry opens is defined by the installed MIME file.
mime=$(sed -n 's/^MimeType=//p' "$entry")
[ -n "$mime" ] || fail "entry: no MimeType"
for t in $(echo "$mime" | tr ';' ' '); do
  grep -qF "<mime-type type=\"$t\">" "$types" || fail "MIME type $t is not defined"
done
# Cartridge images plain and compressed, and game states.
for g in '*.col' '*.rom' '*.col.gz' '*.rom.gz' '*.col.zip' '*.rom.zip' '*.frz'; do
  grep -qF "<glob pattern=\"$g\"" "$types" || fail "no MIME glob for $g"
done
grep -q '<svg ' "$icon" || fail "the icon is not an SVG picture"
# Beside it the same picture as PNGs, for desktops and toolkits without an SVG renderer: each
# starts with the PNG signature and has the size of its folder (the header's width and height).
for n in 16 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${n}x$n/apps/ombrel.png
  [ -f "$png" ] || fail "missing ${png#"$stage"}"
  signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || fail "${png#"$stage"} is not a PNG picture"
  size=$(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) "x" ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }')
  [ "$size" = "${n}x$n" ] || fail "${png#"$stage"} is $size"
done

# The types each file name gets from the MIME database built from the installed file, as a file
# manager asks (GIO, with the staged tree searched first; scripts/deps.sh installs gio and
# update-mime-database). Each file holds what its name promises: a cartridge image, its gzip
# and its zip forms; plain archives stay the archive manager's.
data=$stage/data
mkdir -p "$data/home" "$data/files"
cp -R "$root/share/mime" "$data/mime"
update-mime-database "$data/mime" >"$stage/log" 2>&1 || fail "update-mime-database failed"
printf '\125\252' >"$data/cart"
head -c 4096 /dev/zero >>"$data/cart"
(
  cd "$data"
  for base in stars.col stars.rom; do cp cart "files/$base"; done
  for base in stars.col stars.rom other; do
    gzip -c cart >"files/$base.gz"
    cmake -E tar cf "files/$base.zip" --format=zip cart
  done
  gzip -c cart >files/stars.frz
) || fail "the sample files could not be made"
while read -r name type; do
  got=$(cd "$data/files" && GIO_USE_VFS=local XDG_DATA_HOME="$data/home" \
    XDG_DATA_DIRS="$data:/usr/share" gio info -a standard::content-type "$name" |
    sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$type" ] || fail "$name is of type '$got', not $type"
done <<TYPES
stars.col application/x-colecovision-rom
stars.rom application/x-colecovision-rom
stars.col.gz application/x-colecovision-rom-gzip
stars.rom.gz application/x-colecovision-rom-gzip
stars.col.zip application/x-colecovision-rom-zip
stars.rom.zip application/x-colecovision-rom-zip
stars.frz application/x-ombrel-state
other.gz application/gzip
other.zip application/zip
TYPES

# The entry as the desktop's own validator sees it (scripts/deps.sh installs it).
if command -v desktop-file-validate >/dev/null 2>&1; then
  problems=$(desktop-file-validate "$entry" 2>&1) || fail "entry: desktop-file-validate: $problems"
  [ -z "$problems" ] || fail "entry: desktop-file-validate: $problems"
else
  echo "install: desktop-file-validate is not installed; the entry was not validated" >&2
fi
# Game states carry the program's icon but are not opened through the entry: a state holds
# no cartridge, so it is defrosted into its running game from the Options menu.
case ";$mime" in *";application/x-ombrel-state;"*) fail "entry: claims game states" ;; esac

# The installed program answers without a display.
"$program" --version | grep -q '^Ombrel v' || fail "the installed program does not run"
echo "installed: $(cd "$root" && find . -type f | sort | tr '\n' ' ')"
