# Shared body of the fake tools; sourced by Quorvil, lame, MP4Box and
# neroAacEnc_SSE2 (see README.md for the environment they read).

# fake_log NAME ARG...: appends one line, NAME then TAB + argument for each
# argument; inside an argument "\" is written "\\", TAB "\t", newline "\n".
fake_log() {
  [ -n "${FAKE_LOG:-}" ] || return 0
  LC_ALL=C awk -- 'BEGIN {
    line = ARGV[1]
    for (i = 2; i < ARGC; i++) {
      line = line "\t"
      for (j = 1; j <= length(ARGV[i]); j++) {
        c = substr(ARGV[i], j, 1)
        if (c == "\\") c = "\\\\"
        else if (c == "\t") c = "\\t"
        else if (c == "\n") c = "\\n"
        line = line c
      }
    }
    print line
  }' "$@" >>"$FAKE_LOG"
}

# fake_mode KEY INPUT: prints the mode of this call (ok, fail, partial, killed);
# a mode limited by FAKE_<KEY>_ON applies only when INPUT ends with that text
# or the working folder's path holds it (a conversion's work folder is named
# after its input).
fake_mode() {
  eval "mode=\${FAKE_$1:-ok} on=\${FAKE_$1_ON:-}"
  if [ -n "$on" ]; then
    case "$2" in
      *"$on") ;;
      *) case "$PWD/" in *"$on"*) ;; *) mode=ok ;; esac ;;
    esac
  fi
  echo "$mode"
}

# fake_fail MODE FILE TEXT: the failures real tools show. fail exits 1 with
# FILE untouched; partial appends the first half of TEXT to FILE and exits 1
# (a full disk); killed appends the same and dies by SIGKILL; full fills the
# disk through FILE, then at once removes FILE and exits 1, as the stand-ins
# do on a full disk. ok returns.
fake_fail() {
  case "$1" in
    fail) exit 1 ;;
    full)
      cat /dev/zero >>"$2" 2>/dev/null
      rm -f -- "$2"
      exit 1 ;;
    partial|killed)
      half=$(printf '%s' "$3" | cut -c1-$(( (${#3} + 1) / 2 )))
      printf '%s' "$half" >>"$2"
      [ "$1" = partial ] && exit 1
      kill -KILL $$ ;;
  esac
}

# fake_write KEY INPUT OUTPUT TEXT: writes OUTPUT as the mode says: ok
# replaces it with TEXT, the failures as fake_fail says once it is replaced
# by an empty file (as a tool opening it for writing does).
fake_write() {
  mode=$(fake_mode "$1" "$2")
  [ "$mode" = fail ] || : >"$3"
  fake_fail "$mode" "$3" "$4"
  printf '%s\n' "$4" >>"$3"
}

# fake_start KEY NAME ARG...: logs the call and sleeps FAKE_<KEY>_SLEEP seconds;
# with FAKE_<KEY>_SLEEP_ON only when an ARG ends with that text or the working
# folder's path holds it (a conversion's work folder is named after its input).
fake_start() {
  key=$1; shift
  fake_log "$@"
  eval "pause=\${FAKE_${key}_SLEEP:-} sleepOn=\${FAKE_${key}_SLEEP_ON:-}"
  if [ -n "$pause" ] && [ -n "$sleepOn" ]; then
    matched=
    for arg in "$@"; do
      case "$arg" in *"$sleepOn") matched=1 ;; esac
    done
    case "$PWD/" in *"$sleepOn"*) matched=1 ;; esac
    [ -n "$matched" ] || pause=
  fi
  [ -z "$pause" ] || sleep "$pause"
}
