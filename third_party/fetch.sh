#!/usr/bin/env bash
# The upstream sources kept in third_party/ are exactly those of Debian bookworm's source packages: expat
# 2.5.0-1 (expat/) and zlib 1:1.2.13.dfsg-1, whose contrib/minizip and licence are in minizip/. This script
# downloads the packages' .dsc and original tarballs again, checks the tarballs' sha256 against the values
# recorded below (which the .dsc must list too), and checks that every file named in upstream.sha256 equals
# the tarball's, and that upstream.sha256 records the tarball's bytes.
#
# usage: third_party/fetch.sh [--offline | --restore]
#   (none)     download and check, as above; changes nothing
#   --restore  download, then put the tarball's file in place of every listed file that differs or is missing
#   --offline  no download: the committed files against upstream.sha256, and no file there unlisted (for CI)
# DEBIAN_MIRROR names another mirror of Debian's archive (default http://deb.debian.org/debian).
set -euo pipefail
cd "$(dirname "$0")"

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
# package folder, .dsc, original tarball, its sha256 (as the .dsc lists it), the tarball's top folder
packages=(
  "pool/main/e/expat expat_2.5.0-1.dsc expat_2.5.0.orig.tar.gz
   ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757 libexpat-R_2_5_0"
  "pool/main/z/zlib zlib_1.2.13.dfsg-1.dsc zlib_1.2.13.dfsg.orig.tar.bz2
   71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1 zlib-1.2.13.dfsg"
)

# Where a kept file comes from inside the unpacked tarballs.
upstream_path() {
  case "$1" in
    expat/*) echo "libexpat-R_2_5_0/expat/${1#expat/}" ;;
    minizip/LICENSE) echo "zlib-1.2.13.dfsg/LICENSE" ;;
    minizip/*) echo "zlib-1.2.13.dfsg/contrib/minizip/${1#minizip/}" ;;
    *) return 1 ;;
  esac
}

listed() { cut -c67- upstream.sha256; }

mode=${1:-check}
case "$mode" in
  check | --restore | --offline) ;;
  *)
    sed -n '8,12s/^# \{0,1\}//p' "$0"
    exit 2
    ;;
esac

status=0
if [ "$mode" = --offline ]; then
  sha256sum --quiet --strict -c upstream.sha256 || status=1
  # Every file of the upstream folders is listed, but the READMEs that are ours.
  unlisted=$(comm -23 <(find expat minizip -type f ! -name README.md | LC_ALL=C sort) <(listed | LC_ALL=C sort))
  if [ -n "$unlisted" ]; then
    echo "FAIL: not in upstream.sha256, so not checked against upstream:" $unlisted
    status=1
  fi
  [ $status -eq 0 ] && echo "ok: $(listed | wc -l) files of third_party/ as upstream.sha256 records them"
  exit $status
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for package in "${packages[@]}"; do
  read -r folder dsc tarball sha256 top <<<"$(echo $package)"
  for file in "$dsc" "$tarball"; do
    curl -fsS -o "$work/$file" "$mirror/$folder/$file" || {
      echo "FAIL: could not download $mirror/$folder/$file"
      exit 1
    }
  done
  if ! grep -q "^ $sha256 [0-9]* $tarball\$" "$work/$dsc"; then
    echo "FAIL: $dsc does not list $tarball with the sha256 recorded here ($sha256)"
    exit 1
  fi
  if [ "$(sha256sum <"$work/$tarball" | cut -d' ' -f1)" != "$sha256" ]; then
    echo "FAIL: $tarball does not have the sha256 its .dsc lists ($sha256)"
    exit 1
  fi
  tar -xf "$work/$tarball" -C "$work"
  [ -d "$work/$top" ] || {
    echo "FAIL: $tarball has no folder $top"
    exit 1
  }
done

while read -r recorded kept; do
  from=$(upstream_path "$kept") || {
    echo "FAIL: upstream.sha256 lists $kept, which comes from no package here"
    status=1
    continue
  }
  if [ ! -f "$work/$from" ]; then
    echo "FAIL: $kept: the package has no $from"
    status=1
    continue
  fi
  if [ "$(sha256sum <"$work/$from" | cut -d' ' -f1)" != "$recorded" ]; then
    echo "FAIL: upstream.sha256 records for $kept another sha256 than that of $from"
    status=1
  fi
  if ! cmp -s "$work/$from" "$kept"; then
    if [ "$mode" = --restore ]; then
      mkdir -p "$(dirname "$kept")"
      cp "$work/$from" "$kept"
      echo "restored: $kept"
    else
      echo "FAIL: $kept differs from $from (third_party/fetch.sh --restore puts it back)"
      status=1
    fi
  fi
done <upstream.sha256
[ $status -eq 0 ] && echo "ok: $(listed | wc -l) files of third_party/ equal those of Debian's source packages"
exit $status
