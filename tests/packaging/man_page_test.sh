#!/usr/bin/env bash
# The manual page and --help name the same options: every option --help prints is in the
# page, and the page names no option that --help does not know.
set -euo pipefail
program=$1
page=$2

# Options as a reader sees them: "-h", "--report-encoding"; "utf-8" and "byte-order" are not.
options() {
  grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | sort -u
}

help=$("$program" --help)
# The page's source with roff's hyphens and font changes taken out.
text=$(sed -E 's/\\-/-/g; s/\\f(\[[^]]*\]|\(..|.)//g' "$page")

from_help=$(options <<<"$help")
from_page=$(options <<<"$text")
if [[ -z "$from_help" ]]; then
  echo "FAIL: --help printed no option:"
  echo "$help"
  exit 1
fi

status=0
missing=$(comm -23 <(echo "$from_help") <(echo "$from_page"))
extra=$(comm -13 <(echo "$from_help") <(echo "$from_page"))
if [[ -n "$missing" ]]; then
  echo "FAIL: options of --help that the manual page does not name:"
  echo "$missing"
  status=1
fi
if [[ -n "$extra" ]]; then
  echo "FAIL: options in the manual page that --help does not know:"
  echo "$extra"
  status=1
fi
echo "--help options: $(echo $from_help)"
exit $status
