#!/bin/sh
# Times tovrane-cli converting the 10-minute two-stream AAC file and the
# 2-minute ten-stream AAC file against cat copying the same file in the same
# folder, side by side in one run, medians of ten. Goals: at most 6 x cat for
# the two-stream file, at most 8 x cat for the ten-stream one.
#
#   against-cat.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
cli=$build/bin/tovrane-cli

work_folder against-cat
ln -s ../bench.pmp two.pmp
ln -s ../short-aac10.pmp ten.pmp

results=$work/times.csv
hyperfine --style basic --warmup 1 --runs 10 --export-csv "$results" \
  --prepare 'rm -f two.mp4 ten.mp4 two.copy ten.copy' \
  -n cli-two "'$cli' two.pmp 2>/dev/null" \
  -n cat-two "cat two.pmp >two.copy" \
  -n cli-ten "'$cli' ten.pmp 2>/dev/null" \
  -n cat-ten "cat ten.pmp >ten.copy"
# Every run's outputs go before the next run, so one more for the check.
rm -f ten.mp4
"$cli" ten.pmp 2>/dev/null
[ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 ten.mp4 | grep -c audio)" = 10 ] ||
  { echo "against-cat: ten.mp4 does not hold ten audio tracks"; exit 1; }

# CSV columns: command,mean,stddev,median,user,system,min,max.
awk -F, '
  { median[$1] = $4 }
  END {
    two = median["cli-two"] / median["cat-two"]; ten = median["cli-ten"] / median["cat-ten"]
    printf "median: two streams %.3f s, cat %.3f s, %.1f x cat (goal <= 6)\n", median["cli-two"], median["cat-two"], two
    printf "median: ten streams %.3f s, cat %.3f s, %.1f x cat (goal <= 8)\n", median["cli-ten"], median["cat-ten"], ten
    if (two > 6 || ten > 8) { print "goal missed"; exit 1 }
    print "goal met"
  }' "$results"
