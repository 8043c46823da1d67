#!/usr/bin/env bash
# Fails when an include crosses the layering of the code: platform/ includes
# only itself; foundation/ only itself and platform/; the model (device/,
# content/, audio/, export/, firmware/) no ui/ and no app/, and device/ no
# export/ (the application's start calls export's own sweep); ui/ no app/, and
# ui/framework/, which the feature folders of ui/ stand on, none of them.
# app/ may include everything, and nothing outside ui/ and app/ (fuzz
# targets included) includes ui/ or app/; benchmarks, which time views too,
# may include ui/ but not app/.
# Views reach the message thread one way only, through a MessageThreadPoster
# member that drops what is still queued when the view goes: ui/ may not call
# callOnMessageThread or juce::MessageManager::callAsync.
# Usage: check-layers.sh [root]   (root holds src/, fuzz/, benchmarks/)
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

folders=()
for f in src fuzz benchmarks; do [ -d "$f" ] && folders+=("$f"); done
[ ${#folders[@]} -gt 0 ] || { echo "layering: nothing to check in $PWD"; exit 1; }

bad=0
{ grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${folders[@]}" || true; } |
awk '
  function allowed(layer, top, room, targetRoom) {
    if (layer == "ui" && room == "framework" && top == "ui") return targetRoom == "framework"
    if (layer == "platform") return top == "platform"
    if (layer == "foundation") return top == "foundation" || top == "platform"
    if (layer == "ui" || layer == "benchmarks") return top != "app"
    if (layer == "app") return 1
    if (layer == "device" && top == "export") return 0
    return top != "ui" && top != "app"
  }
  BEGIN { known["platform"]; known["foundation"]; known["device"]; known["content"]; known["audio"]
          known["export"]; known["firmware"]; known["ui"]; known["app"]; bad = 0 }
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    target = rest; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
    top = target; sub(/\/.*$/, "", top)
    targetRoom = substr(target, length(top) + 2); sub(/\/.*$/, "", targetRoom)
    if (!(top in known)) next
    split(file, parts, "/")
    layer = parts[1] == "src" ? parts[2] : (parts[1] == "benchmarks" ? "benchmarks" : "outside")
    room = layer == "ui" ? parts[3] : ""
    if (!allowed(layer, top, room, targetRoom)) {
      who = layer == "outside" ? "code outside src" : (room == "framework" ? "ui/framework/" : layer "/")
      what = room == "framework" && top == "ui" ? "ui/" targetRoom : top
      printf "layering: %s:%s includes \"%s\" (%s may not include %s/)\n", file, line, target, who, what
      bad = 1
    }
  }
  END { exit bad }
' || bad=1

if [ -d src/ui ]; then
  { grep -rnE --include='*.h' --include='*.cpp' '\<callOnMessageThread\>|MessageManager::callAsync' src/ui || true; } |
  awk -F: '{ printf "layering: %s:%s posts past the poster (ui/ reaches the message thread through a MessageThreadPoster member)\n", $1, $2; bad = 1 }
           END { exit bad }' || bad=1
fi

[ "$bad" -eq 0 ] && echo "layering: all includes follow the layers; ui/ posts through its posters"
exit "$bad"
