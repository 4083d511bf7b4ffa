#!/bin/sh
# Every .cpp and .h file of the tree, build folders and hidden folders
# aside, must be as .clang-format has it; clang-format names each file and
# line that is not. Usage: check_style.sh CLANG_FORMAT SOURCE_DIR
set -eu
format="$1"
cd "$2"
find . -type d \( -name '.?*' -o -exec test -e '{}/CMakeCache.txt' ';' \) -prune \
  -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 "$format" --style=file --dry-run --Werror
