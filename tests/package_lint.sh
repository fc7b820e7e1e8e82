#!/bin/sh
# The Debian package, built as scripts/package builds it (in a folder of its own under the
# build tree), holds the systemd units of packaging/systemd and gets no error from lintian;
# its warnings are shown. Skipped (77) where lintian or dpkg-deb is missing.
source_dir=$1
folder=$2/package-lint
for tool in lintian dpkg-deb; do
    command -v $tool >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
"$source_dir/scripts/package" "$folder" >/dev/null || exit 1
deb=$(ls "$folder"/*.deb)
status=0
for unit in "$source_dir"/packaging/systemd/*; do
    dpkg-deb -c "$deb" | grep -q " \./usr/lib/systemd/system/$(basename "$unit")\$" ||
        { echo "$(basename "$unit") is not in the package"; status=1; }
done
lintian --fail-on error --info "$deb" || status=1
exit $status
