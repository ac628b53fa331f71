#!/usr/bin/env bash
# Fails when a file of the tree includes a file its layer must not know. The
# rules file says, for each group of files, what they may include (see the
# head of layers.txt for its form). Every C++ and assembly file under the root
# is checked, except in hidden folders and CMake build folders.
#
# usage: check_layers.sh SOURCE_ROOT RULES_FILE
set -euo pipefail
set -f  # patterns are not file names to expand

root=$(cd "$1" && pwd) rules=$2

declare -A groups=()
rule_files=()    # the file patterns, in order
rule_allowed=()  # for each, the patterns of what those files may include
rule_file_regex=() rule_allowed_regex=()

# The regular expression of one pattern, into `regex`: a trailing "/" takes the
# folder's whole tree, "*" any part of one name, "anything" every path.
regex_of() {
  local pattern=$1
  if [ "$pattern" = anything ]; then
    regex='.*'
    return
  fi
  pattern=${pattern//./\\.}
  pattern=${pattern//\*/[^/]*}
  [[ $pattern == */ ]] && pattern="$pattern.*"
  regex="^$pattern\$"
}

number=0
while IFS= read -r line; do
  number=$((number + 1))
  line=${line%%#*}
  [[ $line =~ [^[:space:]] ]] || continue
  if [[ $line =~ ^[[:space:]]*(@[A-Za-z_]+)[[:space:]]*=(.*)$ ]]; then
    groups[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
  elif [[ $line =~ ^[[:space:]]*([^[:space:]:]+)[[:space:]]*:(.*)$ ]]; then
    files_pattern=${BASH_REMATCH[1]} patterns=() regexes=()
    for item in ${BASH_REMATCH[2]}; do
      if [[ $item == @* ]]; then
        if [ -z "${groups[$item]+set}" ]; then
          echo "$rules:$number: no group $item" >&2
          exit 2
        fi
        patterns+=(${groups[$item]})
      else
        patterns+=("$item")
      fi
    done
    for item in "${patterns[@]}"; do
      regex_of "$item"
      regexes+=("$regex")
    done
    regex_of "$files_pattern"
    rule_files+=("$files_pattern")
    rule_file_regex+=("$regex")
    rule_allowed+=("${patterns[*]}")
    rule_allowed_regex+=("${regexes[*]}")
  else
    echo "$rules:$number: cannot read: $line" >&2
    exit 2
  fi
done < "$rules"

# The number of the first rule whose files match the path, into `rule`, or
# nothing.
rule_for() {
  local i
  rule=
  for i in "${!rule_file_regex[@]}"; do
    if [[ $1 =~ ${rule_file_regex[$i]} ]]; then
      rule=$i
      return
    fi
  done
}

allows() {
  local regex
  for regex in ${rule_allowed_regex[$1]}; do
    [[ $2 =~ $regex ]] && return 0
  done
  return 1
}

# The path from the root of what `#include <delimiter><name>` in `file` names,
# or nothing for a header from outside the tree. A quoted name is looked for
# beside the including file first, as the compiler does.
resolve() {
  local file=$1 delimiter=$2 name=$3 path
  if [ "$delimiter" = '"' ]; then
    path=$name
    [ -e "$root/$(dirname "$file")/$name" ] && path="$(dirname "$file")/$name"
  elif [[ $name == */* ]] && [ -d "$root/${name%%/*}" ]; then
    path=$name
  else
    return 0
  fi
  if [[ /$path/ == */./* || /$path/ == */../* ]]; then
    realpath -m --relative-to="$root" "$root/$path"
  else
    echo "$path"
  fi
}

files=0 includes=0 failures=0
while IFS= read -r file; do
  files=$((files + 1))
  rule_for "$file"
  if [ -z "$rule" ]; then
    echo "$file: no layer rule covers this file" >&2
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r match; do
    [ -n "$match" ] || continue
    number=${match%%:*}
    if [[ $match =~ include[[:space:]]*([\"\<])([^\"\>]+) ]]; then
      delimiter=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
    else
      continue
    fi
    path=$(resolve "$file" "$delimiter" "$name")
    [ -n "$path" ] || continue
    includes=$((includes + 1))
    if ! allows "$rule" "$path"; then
      echo "$file:$number: includes $path, but ${rule_files[$rule]} may include only: ${rule_allowed[$rule]}" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$root/$file" || true)
done < <(cd "$root" && find . \( -name '.?*' -o -type d -exec test -e {}/CMakeCache.txt \; \) -prune -o \
              -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.S' \) \
              -print | sed 's|^\./||' | sort)

echo "checked $files files, $includes includes from the tree"
if [ $failures -gt 0 ]; then
  echo "FAIL: $failures against the layers" >&2
  exit 1
fi
echo "PASS"
