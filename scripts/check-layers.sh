#!/usr/bin/env bash
# Fails when an include crosses the rooms of the code. The rank table and the
# allowed exceptions are the two tables of docs/ARCHITECTURE.md, read from
# there: a file of a room (src/device/link, src/firmware, fuzz, benchmarks...)
# may include its own room's headers and those of the rooms ranked below it,
# and nothing else but the headers its row of the exceptions names. So no new
# include cycle between rooms gets in, and a room without a rank is refused
# until it has one. Headers of no room ("BinaryData.h", the tests' support/)
# are not looked at.
# An OS header (<sys/...>, <unistd.h>, <fcntl.h>, <pthread.h>...) belongs in
# src/platform/ only: src/ and fuzz/ include one elsewhere only where the
# exceptions name it. Benchmarks, like the tests, may.
# An exception that is no longer needed fails too, when the tree checked
# carries its own docs/ARCHITECTURE.md: the map must stay true.
# Views reach the message thread one way only, through a MessageThreadPoster
# member that drops what is still queued when the view goes: ui/ may not call
# callOnMessageThread or juce::MessageManager::callAsync.
# Usage: check-layers.sh [root]   (root holds src/, fuzz/, benchmarks/; a root
# without docs/ARCHITECTURE.md is checked against this tree's tables)
set -euo pipefail
own_doc="$(cd "$(dirname "$0")/.." && pwd)/docs/ARCHITECTURE.md"
root="${1:-$(dirname "$0")/..}"
cd "$root"

doc=docs/ARCHITECTURE.md
stale_check=1
if [ ! -f "$doc" ]; then
  doc="$own_doc"
  stale_check=0
fi
[ -f "$doc" ] || { echo "layering: no rank table ($doc is missing)"; exit 1; }

folders=()
for f in src fuzz benchmarks; do [ -d "$f" ] && folders+=("$f"); done
[ ${#folders[@]} -gt 0 ] || { echo "layering: nothing to check in $PWD"; exit 1; }

bad=0
{ grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${folders[@]}" || true; } |
awk -v doc="$doc" -v staleCheck="$stale_check" '
  function cell(line, n,    parts) { split(line, parts, "|"); return parts[n + 1] }
  function unquote(text) { gsub(/`/, "", text); gsub(/^[[:space:]]+|[[:space:]]+$/, "", text); return text }
  # The room of a path below src/ ("device/link/Comm.h" -> "device/link",
  # "firmware/VolumeCopy.h" -> "firmware"), or "" for a header of no room.
  function roomOf(path,    parts, n) {
    n = split(path, parts, "/")
    if (!(parts[1] in tops)) return ""
    return (parts[1] in splitTops) && n > 2 ? parts[1] "/" parts[2] : parts[1]
  }
  function refuse(file, line, target, why) {
    printf "layering: %s:%s includes %s (%s)\n", file, line, target, why
    bad = 1
  }
  function excepted(file, target) {
    if ((file SUBSEP target) in allowed) { used[file SUBSEP target] = 1; return 1 }
    return 0
  }
  BEGIN {
    section = ""
    while ((getline line < doc) > 0) {
      if (line ~ /^<!-- ranks/) { section = "ranks"; continue }
      if (line ~ /^<!-- exceptions/) { section = "exceptions"; continue }
      if (line ~ /^<!-- end /) { section = ""; continue }
      if (line !~ /^\|/ || line ~ /^\|[-| ]*$/) continue
      if (section == "ranks" && unquote(cell(line, 1)) ~ /^[0-9]+$/) {
        room = unquote(cell(line, 2))
        rank[room] = unquote(cell(line, 1)) + 0; ++ranks
        n = split(room, parts, "/")
        if (room != "fuzz" && room != "benchmarks") tops[parts[1]]
        if (n > 1) splitTops[parts[1]]
      } else if (section == "exceptions" && cell(line, 1) ~ /`/) {
        file = unquote(cell(line, 1))
        headers = cell(line, 2)
        while (match(headers, /`[^`]+`/)) {
          target = substr(headers, RSTART + 1, RLENGTH - 2)
          allowed[file SUBSEP target]; order[++exceptions] = file SUBSEP target
          headers = substr(headers, RSTART + RLENGTH)
        }
      }
    }
    if (ranks == 0) { printf "layering: %s has no rank table\n", doc; bad = 1; exit }
    os = "^(sys/.*|unistd|fcntl|termios|dirent|poll|signal|execinfo|pthread|sched|pty|dlfcn|pwd|grp|spawn|semaphore|syslog|utmp|libgen|glob|ftw|fnmatch|mntent|netdb|ifaddrs|netinet/.*|arpa/.*|linux/.*)\\.h$"
  }
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    target = rest; sub(/^[^"<]*["<]/, "", target); sub(/[">].*$/, "", target)
    split(file, parts, "/")
    from = parts[1] == "src" ? roomOf(substr(file, 5)) : parts[1]
    if (rest ~ /^[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*</) {
      if (target ~ os && parts[1] != "benchmarks" && from != "platform" && !excepted(file, "<" target ">"))
        refuse(file, line, "<" target ">", "an OS header outside src/platform/: put the call behind a small platform/ class")
      next
    }
    to = roomOf(target)
    if (to == "" || to == from) next
    if (!(from in rank)) { refuse(file, line, "\"" target "\"", from " has no rank in docs/ARCHITECTURE.md"); next }
    if (!(to in rank)) { refuse(file, line, "\"" target "\"", to " has no rank in docs/ARCHITECTURE.md"); next }
    if (rank[to] < rank[from]) next
    if (!excepted(file, target))
      refuse(file, line, "\"" target "\"", from " (rank " rank[from] ") may include only rooms ranked below it, not " to " (rank " rank[to] ")")
  }
  END {
    if (staleCheck)
      for (i = 1; i <= exceptions; ++i)
        if (!(order[i] in used)) {
          split(order[i], pair, SUBSEP)
          printf "layering: %s lets %s include %s, which it no longer does or needs: drop it\n", doc, pair[1], pair[2]
          bad = 1
        }
    exit bad
  }
' || bad=1

if [ -d src/ui ]; then
  { grep -rnE --include='*.h' --include='*.cpp' '\<callOnMessageThread\>|MessageManager::callAsync' src/ui || true; } |
  awk -F: '{ printf "layering: %s:%s posts past the poster (ui/ reaches the message thread through a MessageThreadPoster member)\n", $1, $2; bad = 1 }
           END { exit bad }' || bad=1
fi

[ "$bad" -eq 0 ] && echo "layering: every include keeps to the rooms' ranks; ui/ posts through its posters"
exit "$bad"
