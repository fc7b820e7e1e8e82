#!/bin/sh
# Every program has its manual page, and every page renders as man renders it (preconv,
# the man macros, a UTF-8 terminal) without a single warning.
source_dir=$1
status=0
for page in sandrova.1 banksim.1 linesim.1 fake3780.1 sandrova.5; do
    [ -f "$source_dir/man/$page" ] || { echo "missing manual page man/$page"; status=1; }
done
for page in "$source_dir"/man/*.[1-9]; do
    warnings=$(LC_ALL=C.UTF-8 groff -k -ww -z -b -man -Tutf8 "$page" 2>&1)
    if [ -n "$warnings" ]; then
        printf '%s:\n%s\n' "$page" "$warnings"
        status=1
    fi
done
exit $status
