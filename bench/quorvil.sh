#!/bin/sh
# Times Quorvil on the benchmark PMP against `cat` reading the same file and
# writing the same number of bytes into the same folder (warm cache; dd as a
# reference for copying the bytes through user space), and
# measures its peak memory. Goal: at most 1.3 x cat's time, at most 32 MB.
#
#   quorvil.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
quorvil=$build/bin/Quorvil
results=$media/quorvil-times.csv
cd "$media"

hyperfine --style basic --warmup 3 --runs 20 --prepare sync --export-csv "$results" \
  -n quorvil "'$quorvil' bench.pmp" \
  -n cat "cat bench.pmp > bench.cat" \
  -n dd "dd if=bench.pmp of=bench.dd bs=1M status=none"
rm -f bench.cat bench.dd

rss_kb=$(/usr/bin/time -v "$quorvil" bench.pmp 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
rm -f bench.pmp.264 bench.pmp.0.aac bench.pmp.1.aac

# CSV columns: command,mean,stddev,median,user,system,min,max
awk -F, -v rss_kb="$rss_kb" '
  $1 == "quorvil" { q = $4 } $1 == "cat" { c = $4 } $1 == "dd" { d = $4 }
  END {
    ratio = q / c; mb = rss_kb / 1024
    printf "median: quorvil %.3f s, cat %.3f s, ratio %.2f (goal <= 1.30)\n", q, c, ratio
    # cat copies inside the kernel (copy_file_range); dd shows the cost of the
    # same bytes through user space, which any splitter pays.
    printf "dd (user-space copy, for reference) %.3f s, %.2f x cat\n", d, d / c
    printf "peak RSS %.1f MB (goal <= 32)\n", mb
    if (ratio > 1.3 || mb > 32) { print "goal missed"; exit 1 }
    print "goal met"
  }' "$results"
