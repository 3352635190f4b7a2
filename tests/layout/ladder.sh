#!/usr/bin/env bash
# The folders under src/ form a ladder: a file includes only its own folder
# and the folders below it, and only src/platform sees the window system,
# drawing, MIDI, JACK, HTTP or kernel headers, or the operating system's own
# (POSIX) headers: folders, files, processes and descriptors are reached
# through the functions of src/platform. Equal rungs (config and codegen, for
# example) do not include each other either.
set -u
src=${2:-$1}/src
[ -d "$src" ] || { echo "folder not found: $src"; exit 1; }

declare -A rung=([platform]=1 [gfx]=2 [midi]=3 [organ]=4
                 [config]=5 [codegen]=5 [midifile]=5 [remote]=5 [vkeys]=5 [app]=6)
bad=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  [ "$folder" = "$rel" ] && continue
  if [ -z "${rung[$folder]+set}" ]; then
    echo "$rel: folder $folder outside the ladder"; bad=1; continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    inc=${hit#*:}
    if [[ $inc =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"/]+)/ ]]; then
      to=${BASH_REMATCH[1]}
      [ "$to" = "$folder" ] && continue
      if [ -z "${rung[$to]+set}" ]; then
        echo "$rel:$line: includes $to/, outside the ladder"; bad=1
      elif [ "${rung[$to]}" -ge "${rung[$folder]}" ]; then
        echo "$rel:$line: $folder (rung ${rung[$folder]}) includes $to/ (rung ${rung[$to]})"; bad=1
      fi
    elif [[ $inc =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(SDL|cairo|rtmidi/|RtMidi|jack/|linux/|alsa/|httplib) ]]; then
      if [ "$folder" != platform ]; then
        echo "$rel:$line: platform header outside src/platform: ${inc#*include}"; bad=1
      fi
    elif [[ $inc =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(sys/|net/|netinet/|arpa/|(dirent|unistd|fcntl|poll|spawn|signal|syslog|strings|sched|pthread|pwd|grp|termios|dlfcn)\.h\>) ]]; then
      if [ "$folder" != platform ]; then
        echo "$rel:$line: operating-system header outside src/platform (call a function of src/platform instead): ${inc#*include}"; bad=1
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) | sort)
exit $bad
