#!/bin/sh
# The package's systemd template units pass `systemd-analyze verify` for a customer's
# instance without a word of complaint. They name the installed /usr/bin/sandrova, which
# need not be installed here: the copies checked name the program of the build instead.
# Skipped (77) where systemd-analyze is missing.
source_dir=$1
program=$2
command -v systemd-analyze >/dev/null 2>&1 || { echo "no systemd-analyze: skipped"; exit 77; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
status=0
instances=""
for unit in "$source_dir"/packaging/systemd/*; do
    name=$(basename "$unit")
    grep -q '^ExecStart=/usr/bin/sandrova ' "$unit" || case "$name" in
        *.service) echo "$name: ExecStart names no /usr/bin/sandrova"; status=1 ;;
    esac
    sed "s#^ExecStart=/usr/bin/sandrova #ExecStart=$program #" "$unit" >"$folder/$name"
    instances="$instances ./$(echo "$name" | sed 's/@\./@kund1./')"
done
cd "$folder" || exit 1
# shellcheck disable=SC2086
complaints=$(systemd-analyze verify --man=no $instances 2>&1) || status=1
if [ -n "$complaints" ]; then
    echo "$complaints"
    status=1
fi
exit $status
