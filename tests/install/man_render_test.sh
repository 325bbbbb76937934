#!/usr/bin/env bash
# man_render_test.sh VERSION MANDIR: the manual pages as man(1) shows them
# (groff) and as mandoc does. Each footer names dramor VERSION (a bare .Os
# reads "BSD"), and what a reader copies from a page reads as the programs
# take it. Skipped (77) without groff and mandoc.
set -uo pipefail
version="$1" dir="$2"
fail=0
check() { echo "FAIL: $*" >&2; fail=1; }
renderers=()
command -v groff >/dev/null && renderers+=(groff)
command -v mandoc >/dev/null && renderers+=(mandoc)
[ ${#renderers[@]} -gt 0 ] || { echo "neither groff nor mandoc is installed"; exit 77; }

render() {  # RENDERER PAGE: the page as plain text, 80 columns, without the
            # overstrikes of bold and underline
  case "$1" in
    groff) groff -mandoc -Tutf8 -rLL=80n -P-c "$2" 2>/dev/null ;;
    mandoc) mandoc -T utf8 -O width=80 "$2" ;;
  esac | sed 's/.\x08//g'
}

# PAGE, then a text the rendered page must hold (fixed strings).
cases=(
  "dramor-record.1|MS+HOLD:KEY"
  "dramor-record.1|MS:KEY"
  "dramor.6|1 when there is no display to open the window on"
)
for r in "${renderers[@]}"; do
  for page in "$dir"/*.[16]; do
    footer="$(render "$r" "$page" | sed '/^ *$/d' | tail -n 1)"
    [[ "$footer" =~ ^dramor\ $version\ .*\ dramor\ $version$ ]] || check "$r: ${page##*/}: footer \"$footer\""
  done
  for c in "${cases[@]}"; do
    page="${c%%|*}" text="${c#*|}"
    render "$r" "$dir/$page" | tr -s ' \n' ' ' | grep -qF -- "$text" || check "$r: $page does not read \"$text\""
  done
done
exit $fail
