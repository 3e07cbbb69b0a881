#!/usr/bin/env bash
# The manual page and --help say the same: every option --help prints, in English and in
# Russian, is in the page, and the page names no option that --help does not know; the same
# exit statuses; and the page is of the version the program prints.
set -euo pipefail
program=$1
page=$2

# Options as a reader sees them: "-h", "--report-encoding"; "utf-8" and "byte-order" are not.
options() {
  grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | sort -u
}

# The page's source with roff's hyphens and font changes taken out.
text=$(sed -E 's/\\-/-/g; s/\\f(\[[^]]*\]|\(..|.)//g' "$page")
from_page=$(options <<<"$text")
status=0

# The usage in each language the program speaks names the page's options.
for language in en ru; do
  help=$(LANGUAGE=$language LC_ALL=C.UTF-8 "$program" --help)
  from_help=$(options <<<"$help")
  if [[ -z "$from_help" ]]; then
    echo "FAIL: --help ($language) printed no option:"
    echo "$help"
    exit 1
  fi
  missing=$(comm -23 <(echo "$from_help") <(echo "$from_page"))
  extra=$(comm -13 <(echo "$from_help") <(echo "$from_page"))
  if [[ -n "$missing" ]]; then
    echo "FAIL: options of --help ($language) that the manual page does not name:"
    echo "$missing"
    status=1
  fi
  if [[ -n "$extra" ]]; then
    echo "FAIL: options in the manual page that --help ($language) does not know:"
    echo "$extra"
    status=1
  fi
  echo "--help ($language) options: $(echo $from_help)"

  # The same exit statuses: "  0  done" in the usage, ".B 0" under EXIT STATUS in the page.
  help_codes=$(sed -nE 's/^  ([0-9]+)  .*/\1/p' <<<"$help" | sort -u)
  page_codes=$(sed -nE '/^\.SH EXIT STATUS/,/^\.SH /s/^\.B ([0-9]+)$/\1/p' "$page" | sort -u)
  echo "exit statuses ($language): $(echo $help_codes)"
  if [[ -z "$help_codes" || "$help_codes" != "$page_codes" ]]; then
    echo "FAIL: exit statuses: --help ($language) $(echo $help_codes), the manual page $(echo $page_codes)"
    status=1
  fi
done

# The page's header names the version the program prints.
version=$("$program" --version)
header=$(sed -nE 's/^\.TH [^"]*"[^"]*" "([^"]*)".*/\1/p' "$page")
if [[ "$header" != "$version" ]]; then
  echo "FAIL: the manual page is of '$header', the program says '$version'"
  status=1
fi
exit $status
