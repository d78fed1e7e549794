#!/bin/sh
# Times Quorvil on the benchmark PMP against `cat` reading the same file and
# writing the same number of bytes into the same folder (warm cache), and
# measures its peak memory. Goal: at most 1.3 x cat's time, at most 32 MB.
#
#   quorvil.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
quorvil=$build/bin/Quorvil
results=$media/quorvil-times.csv
cd "$media"

hyperfine --style basic --warmup 2 --runs 10 --prepare sync --export-csv "$results" \
  -n quorvil "'$quorvil' bench.pmp" \
  -n cat "cat bench.pmp > bench.cat"
rm -f bench.cat

rss_kb=$(/usr/bin/time -v "$quorvil" bench.pmp 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
rm -f bench.pmp.264 bench.pmp.0.aac bench.pmp.1.aac

# CSV columns: command,mean,stddev,median,user,system,min,max
awk -F, -v rss_kb="$rss_kb" '
  $1 == "quorvil" { q = $2 } $1 == "cat" { c = $2 }
  END {
    ratio = q / c; mb = rss_kb / 1024
    printf "quorvil %.3f s, cat %.3f s, ratio %.2f (goal <= 1.30)\n", q, c, ratio
    printf "peak RSS %.1f MB (goal <= 32)\n", mb
    if (ratio > 1.3 || mb > 32) { print "goal missed"; exit 1 }
    print "goal met"
  }' "$results"
