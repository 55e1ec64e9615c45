# shellcheck shell=bash
# The check of XLOG.txt after a normal run against xlog_expected.txt, byte for byte. Sourced by
# the end-to-end tests; run them with LC_ALL=C so bash treats the log's code-page-1251 text as
# bytes.

XlogExpected=()

# Reads xlog_expected.txt beside this file into XlogExpected, one "KIND TEXT" entry per log
# line, converted to the log's code page 1251 and with <TAB> made a tab.
xlog_load_expected() {
    local text line
    text=$(iconv -f UTF-8 -t CP1251 "$(dirname "${BASH_SOURCE[0]}")/xlog_expected.txt")
    XlogExpected=()
    while IFS= read -r line; do
        if [[ -n $line && $line != '#'* ]]; then
            XlogExpected+=("${line//<TAB>/$'\t'}")
        fi
    done <<<"$text"
}

# xlog_line_matches ENTRY LINE
xlog_line_matches() {
    local kind=${1%% *} text=${1#* }
    # shellcheck disable=SC2053 # unquoted on purpose: for glob the text is a pattern
    case $kind in
    exact | maybe) [[ $2 == "$text" ]] ;;
    glob) [[ $2 == $text ]] ;;
    *)
        echo "xlog_expected.txt: unknown kind in '$1'" >&2
        return 1
        ;;
    esac
}

# Prints TEXT in quotes, readably: UTF-8, tabs as \t.
xlog_quote() {
    local text
    text=$(iconv -f CP1251 -t UTF-8 <<<"$1")
    printf '"%s"' "${text//$'\t'/\\t}"
}

# Prints the log readably (UTF-8, tabs and CRs shown) for a failure report.
xlog_show() {
    echo "--- $1:"
    iconv -f CP1251 -t UTF-8 "$1" | sed -n l
}

# xlog_check FILE: every line starts with a "[-----12] " stamp and ends in CR LF, and the lines
# without their stamps are exactly those of xlog_expected.txt (where a "maybe" line may be
# missing), the close line last.
xlog_check() {
    local file=$1 i line stamp body
    local -a lines
    xlog_load_expected
    if [[ ! -s $file ]]; then
        echo "FAIL: $file is missing or empty"
        return 1
    fi
    if [[ $(tail -c 2 "$file" | od -An -tx1) != ' 0d 0a' ]]; then
        echo "FAIL: $file does not end in CR LF"
        xlog_show "$file"
        return 1
    fi
    mapfile -t lines <"$file"
    local j=0
    for i in "${!lines[@]}"; do
        line=${lines[i]}
        if [[ $line != *$'\r' ]]; then
            echo "FAIL: line $((i + 1)) does not end in CR LF"
            xlog_show "$file"
            return 1
        fi
        line=${line%$'\r'}
        # The stamp is at least seven characters of milliseconds, padded with '-'.
        stamp=${line%%] *}
        if [[ $line != "$stamp] "* || ! $stamp =~ ^\[-*[0-9]+$ || ${#stamp} -lt 8 ]]; then
            echo "FAIL: line $((i + 1)) has no time stamp: $(xlog_quote "$line")"
            xlog_show "$file"
            return 1
        fi
        body=${line#"$stamp] "}
        # A line that may be missing is passed over when this line is not it.
        while ((j < ${#XlogExpected[@]})) && [[ ${XlogExpected[j]%% *} == maybe ]] &&
            ! xlog_line_matches "${XlogExpected[j]}" "$body"; do
            j=$((j + 1))
        done
        if ((j >= ${#XlogExpected[@]})); then
            echo "FAIL: line $((i + 1)) is one too many: $(xlog_quote "$body")"
            xlog_show "$file"
            return 1
        fi
        if ! xlog_line_matches "${XlogExpected[j]}" "$body"; then
            echo "FAIL: line $((i + 1)) is $(xlog_quote "$body")"
            echo "      expected ${XlogExpected[j]%% *} $(xlog_quote "${XlogExpected[j]#* }")"
            xlog_show "$file"
            return 1
        fi
        j=$((j + 1))
    done
    while ((j < ${#XlogExpected[@]})) && [[ ${XlogExpected[j]%% *} == maybe ]]; do
        j=$((j + 1))
    done
    if ((j < ${#XlogExpected[@]})); then
        echo "FAIL: the log ends after ${#lines[@]} lines; next expected: $(xlog_quote "${XlogExpected[j]#* }")"
        xlog_show "$file"
        return 1
    fi
}

# xlog_without_saved_game FILE OUT: a game quit from play saves it, one line right after the main
# loop's stop line; checks that line and writes the log without it to OUT, for xlog_check.
xlog_without_saved_game() {
    local file=$1 out=$2 stop saved
    stop=$(grep -naF 'Engine  : Main Loop stop' "$file" | cut -d: -f1)
    saved=$(grep -naF 'Game    : Game saved to ' "$file" | cut -d: -f1)
    if [[ -z $stop || $saved != "$((stop + 1))" ]]; then
        echo "FAIL: expected one \"Game saved to\" line right after the main loop's stop (line ${stop:-none}), found it on line(s) ${saved:-none}"
        xlog_show "$file"
        return 1
    fi
    sed "${saved}d" "$file" >"$out"
}
