# shellcheck shell=bash
# A scratch working folder for one run of a program: a copy of the program, the content's Data
# beside it linked (shared, not copied), removed again when the test ends; and fail, which shows
# the run's log. Sourced after scripts/game.sh and xlog.sh.
#   workdir_init PROGRAM PREFIX   sets work

work=''

workdir_cleanup() {
    game_kill
    rm -rf "$work"
}

fail() {
    echo "FAIL: $*"
    if [[ -f $work/XLOG.txt ]]; then
        xlog_show "$work/XLOG.txt"
    fi
    exit 1
}

# A copy of the program, so the test shows it needs nothing but its working folder.
workdir_init() {
    local data
    work=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")
    # The game's settings and saved game go to a scratch folder, never the user's own.
    export XDG_CONFIG_HOME=$work/config
    trap workdir_cleanup EXIT
    cp "$1" "$work/"
    data=$(dirname "$1")/Data
    if [[ -d $data ]]; then
        ln -s "$(realpath "$data")" "$work/Data"
    fi
}
