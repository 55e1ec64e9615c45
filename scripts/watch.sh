# shellcheck shell=bash disable=SC2034,SC2154 # Hero* are read by callers; GameWindow is game.sh's
# Watching Vexmire 3D from outside through its window's pixels: grabbing pictures with shot
# (tools/shot.cpp), waiting for the picture to stand still, and finding the hero on the fixed
# camera's view and walking it to a column. Sourced after scripts/game.sh by the tour of run.sh and
# by the end-to-end tests, which set Shot (the shot program) and Pictures (a folder) and define
# fail MESSAGE (which must not return).

Shot=''
Pictures=''

# watch_grab NAME: the window as it is now, in $Pictures/NAME.bmp.
watch_grab() {
    "$Shot" grab "$GameWindow" "$Pictures/$1.bmp" || fail "could not read the game's window"
}

# watch_settle NAME X Y W H [SECONDS]: waits (up to SECONDS, 60 by default) until the rectangle
# stands still and keeps the last picture as $Pictures/NAME.bmp; each distinct picture on the way
# is in $Pictures/NAME/, listed in $Pictures/NAME.list as "NUMBER MILLISECONDS". Still means
# unchanged through two frames the game drew once 100 ms (five updates) had passed since the last
# change (shot series counts the frames): whatever moves in the game moves every update, so a
# slow renderer makes the wait longer, never its answer different.
watch_settle() {
    local name=$1 x=$2 y=$3 w=$4 h=$5 seconds=${6:-60} last
    rm -rf "${Pictures:?}/$name"
    mkdir "$Pictures/$name"
    "$Shot" series "$GameWindow" "$Pictures/$name" "$x" "$y" "$w" "$h" 100 "$seconds" >"$Pictures/$name.list" ||
        fail "the picture in x $x y $y w $w h $h did not stand still within $seconds s"
    last=$(tail -n 1 "$Pictures/$name.list")
    cp "$Pictures/$name/${last%% *}.bmp" "$Pictures/$name.bmp"
}

# brightness FILE X Y W H: the mean of (R + G + B) / 3 over the rectangle.
brightness() {
    "$Shot" mean "$1" "$2" "$3" "$4" "$5" | awk '{ printf "%.1f\n", ($1 + $2 + $3) / 3 }'
}

# fp 'EXPRESSION': floating-point comparison for the shell, true when awk finds it so.
fp() {
    awk "BEGIN { exit !($1) }"
}

# ---- The hero on the fixed camera's view ------------------------------------------------------
# The fixed camera looks down -z from world (17, -10, 30) with a 45-degree field over 768 rows:
# 30.9 pixels a unit at the level's back (z 0). The hero figure stands about 0.6 in front of
# that, where a unit is 30.9 * 30 / 29.4 = 31.5 pixels: screen x of world x is
# 512 + (x - 17) * 31.5 and screen y of world y is 384 - (y + 10) * 31.5. Cell (x, y) spans world
# x..x+1 and -y..-y+1, and the figure stands in the middle of its cell's width.
HeroUnit=31.5

# cell_left X, row_top Y: the screen edges of cell column X and row Y at the hero's depth.
cell_left() { awk -v x="$1" -v u=$HeroUnit 'BEGIN { printf "%.1f\n", 512 + (x - 17) * u }'; }
row_top() { awk -v y="$1" -v u=$HeroUnit 'BEGIN { printf "%.1f\n", 384 + (y - 11) * u }'; }

HeroRow=''        # the row the hero walks on
HeroWalk=()       # the rectangle of rows HeroRow - 1 to HeroRow + 1 across the playing field
HeroReference=''  # a picture with the hero on its start cell
HeroStartX=''     # that cell's column
HeroStartCentre='' # the hero's screen x there, once measured (hero_measure_start)

# hero_walk_begin PICTURE COLUMN ROW: PICTURE shows the hero standing on cell (COLUMN, ROW).
hero_walk_begin() {
    HeroReference=$1 HeroStartX=$2 HeroRow=$3 HeroStartCentre=''
    local top
    top=$(row_top $((HeroRow - 1)))
    HeroWalk=(20 "${top%.*}" 986 $((3 * 32)))
}

# hero_walk_runs PICTURE: the runs of columns in which PICTURE differs from the reference: one
# where the hero was, one where it is (none while it has not moved).
hero_walk_runs() {
    "$Shot" runs "$HeroReference" "$1" x "${HeroWalk[@]}" 40
}

# hero_runs_apart PICTURE: true when PICTURE shows the hero clear of the figure in the reference:
# two runs of difference, their middles at least two cells apart (the figure is about a cell wide).
hero_runs_apart() {
    hero_walk_runs "$1" | awk -v u=$HeroUnit '{ c[NR] = $3 } END { exit !(NR == 2 && c[2] - c[1] >= 2 * u) }'
}

# hero_measure_start PICTURE: takes the hero's place on its start cell from PICTURE, in which it
# has walked clear of it: HeroStartCentre and HeroStartMiddle become the screen x and y of the middle
# of the figure left behind.
HeroStartMiddle=''
hero_measure_start() {
    local runs near first last
    mapfile -t runs < <(hero_walk_runs "$1")
    ((${#runs[@]} == 2)) ||
        fail "expected the hero at two places (start, now); the difference has ${#runs[@]} runs: ${runs[*]}"
    # The start is the run nearer the start cell.
    near=$(printf '%s\n' "${runs[@]}" | awk -v c="$(cell_left "$HeroStartX")" -v u=$HeroUnit '
        { d = $3 - (c + u / 2); if (d < 0) d = -d; if (best == "" || d < best) { best = d; x = $3; a = $1; b = $2 } }
        END { print x, a, b }')
    read -r HeroStartCentre first last <<<"$near"
    HeroStartMiddle=$("$Shot" runs "$HeroReference" "$1" y "$first" "${HeroWalk[1]}" $((last - first + 1)) \
        "${HeroWalk[3]}" 40 | awk 'NR == 1 { print $3 }')
}

HeroHeldMs=''     # how long hero_walk_clear held Right
HeroFrameGapMs='' # the longest wait it saw between two different pictures while the hero walked
HeroSeenAt=''

# Grabs the window while Right is held: true once UNTIL (milliseconds, now_ms) has passed and the
# hero stands clear of its start. Keeps HeroFrameGapMs, which tells how late the game may have seen
# the press and the release (it reads the keyboard once a frame).
hero_walked_clear() {
    local until=$1 now
    watch_grab walking
    now=$(now_ms)
    if [[ -f $Pictures/walked.bmp ]] && ! cmp -s "$Pictures/walking.bmp" "$Pictures/walked.bmp"; then
        if [[ -n $HeroSeenAt ]] && ((now - HeroSeenAt > HeroFrameGapMs)); then
            HeroFrameGapMs=$((now - HeroSeenAt))
        fi
        HeroSeenAt=$now
    fi
    mv "$Pictures/walking.bmp" "$Pictures/walked.bmp"
    ((now >= until)) && hero_runs_apart "$Pictures/walked.bmp"
}

# hero_walk_clear MILLISECONDS: holds Right, on the reference picture of hero_walk_begin, for at
# least MILLISECONDS and until the hero stands clear of its start cell (whatever the frame rate),
# lets go, waits for the picture to settle as $Pictures/right.bmp and takes the hero's start from
# it (hero_measure_start). HeroHeldMs is how long Right was down.
hero_walk_clear() {
    local from
    HeroFrameGapMs=0 HeroSeenAt=''
    rm -f "$Pictures/walked.bmp"
    game_hold_key Right
    from=$(now_ms)
    wait_for 60 "$GamePid" hero_walked_clear $((from + $1)) ||
        fail "the hero did not walk clear of its start cell within 60 s of Right held; the difference has the runs: $(hero_walk_runs "$Pictures/walked.bmp" | tr '\n' ' ')"
    game_release_key Right
    HeroHeldMs=$(($(now_ms) - from))
    watch_settle right "${HeroWalk[@]}"
    hero_measure_start "$Pictures/right.bmp"
}

# hero_column PICTURE: the hero's column in cells, from the run of difference farthest from its
# start.
hero_column() {
    local centre
    centre=$(hero_walk_runs "$1" | awk -v s="$HeroStartCentre" '
        { d = $3 - s; if (d < 0) d = -d; if (d > best) { best = d; c = $3 } }
        END { if (best > 20) print c }')
    [[ -n $centre ]] || fail "the hero is not to be seen away from its start cell in ${1##*/}"
    awk -v c="$centre" -v s="$HeroStartCentre" -v x0="$HeroStartX" -v u=$HeroUnit \
        'BEGIN { printf "%.2f\n", x0 + (c - s) / u }'
}

HeroColumn='' # where hero_walk_to left the hero
HeroFoot=''   # the picture it took there

# hero_walk_to COLUMN PICTURE: walks the hero, now on PICTURE (settled), to within 0.3 of COLUMN,
# where its column rounds to COLUMN. Presses of a length that should cover most of the way, each
# followed by a look, bring it there whatever the frame rate; a press that fell between two
# updates moved nothing, and the next one is longer; one that went past, and the next is shorter.
hero_walk_to() {
    local target=$1 scale=1 attempt off key seconds before side last_side=''
    HeroFoot=$2
    HeroColumn=$(hero_column "$HeroFoot")
    for attempt in $(seq 1 12); do
        off=$(awk -v c="$HeroColumn" -v t="$target" 'BEGIN { printf "%.2f\n", c - t }')
        fp "$off >= -0.3 && $off <= 0.3" && return 0
        key=Right side=left
        fp "$off > 0" && key=Left side=right
        [[ -n $last_side && $side != "$last_side" ]] && scale=$(awk -v f="$scale" 'BEGIN { print f / 2 }')
        last_side=$side
        seconds=$(awk -v o="$off" -v f="$scale" 'BEGIN { o = o < 0 ? -o : o; s = o / 5 * 0.8 * f; printf "%.2f\n", s < 0.05 ? 0.05 : s }')
        game_hold_key $key
        sleep "$seconds"
        game_release_key $key
        watch_settle walk$attempt "${HeroWalk[@]}"
        HeroFoot=$Pictures/walk$attempt.bmp
        before=$HeroColumn
        HeroColumn=$(hero_column "$HeroFoot")
        fp "$before == $HeroColumn" && scale=$(awk -v f="$scale" 'BEGIN { print f * 2 }')
    done
    fp "$HeroColumn >= $target - 0.3 && $HeroColumn <= $target + 0.3" ||
        fail "could not bring the hero to column $target; it is at $HeroColumn"
}

# hero_climb_rows REFERENCE PICTURE X: how many rows apart the hero's head is in the two pictures:
# the top rows of the highest and the lowest run of difference in the hero's column at pixel X.
hero_climb_rows() {
    "$Shot" runs "$1" "$2" y $(($3 - 20)) 130 40 615 40 |
        awk -v u=$HeroUnit 'NR == 1 { top = $1 } { bottom = $1; n++ }
            END { printf "%.2f\n", (n >= 2 ? (bottom - top) / u : 0) }'
}

# hero_screen_x COLUMN: the screen x of the figure's middle with the hero at COLUMN.
hero_screen_x() {
    awk -v c="$1" -v u=$HeroUnit 'BEGIN { printf "%d\n", 512 + (c + 0.5 - 17) * u }'
}
