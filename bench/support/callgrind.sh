# The steps the callgrind scripts under bench/ share; each of them sources this file after
# changing to the repository's folder. A script counts a benchmark's instructions under
# callgrind and divides them by the calls (blocks, builds, packets) that were measured.

# callgrind_setup <program> <its build target>: stops the script unless valgrind and the
# program are there; makes the scratch folder $work, removed when the script ends.
callgrind_setup() {
    if ! command -v valgrind >/dev/null 2>&1; then
        echo "valgrind is not installed (apt-get install valgrind)" >&2
        exit 1
    fi

    if [ ! -x "$1" ]; then
        echo "no $1: build it first (scripts/build $2)" >&2
        exit 1
    fi

    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
}

# callgrind_run [valgrind options...] -- <program> [arguments...]: runs the program under
# callgrind with collection off at the start (the benchmark, or a --toggle-collect option,
# turns it on), its output in $work/stdout and $work/stderr, and sets $total to the
# instructions collected; stops the script with the program's errors when it fails.
callgrind_run() {
    local options=()

    while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done

    shift
    local out="$work/callgrind.out"
    valgrind --tool=callgrind --collect-atstart=no "${options[@]}" --callgrind-out-file="$out" "$@" \
        >"$work/stdout" 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        exit 1
    }
    total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"
}

# callgrind_measured <label>: the count the benchmark last printed as "<label>: N" on stderr.
callgrind_measured() {
    sed -n "s/^$1: //p" "$work/stderr" | tail -1
}

# callgrind_per <count> <message> [decimals]: $total divided by <count>, rounded to
# [decimals] places (none by default); prints <message> and fails when nothing was counted.
# Assign its output (x="$(callgrind_per ...)"), so that its failure stops the script.
callgrind_per() {
    if [ -z "$1" ] || [ "$1" = 0 ] || [ -z "${total:-}" ] || [ "$total" = 0 ]; then
        echo "$2" >&2
        exit 1
    fi

    awk -v t="$total" -v c="$1" "BEGIN { printf \"%.${3:-0}f\", t / c }"
}

# callgrind_calls <dump> <function>: the calls of the function (its whole name up to the
# opening parenthesis) that the dump recorded: the "calls=" lines under each edge into it.
callgrind_calls() {
    awk -v name="$2" '
        /^c?fn=\(/ {
            id = $0; sub(/^c?fn=/, "", id); sub(/\).*/, ")", id)
            rest = $0; sub(/^c?fn=\([0-9]+\) ?/, "", rest)
            if (rest != "") names[id] = rest
            into = ($0 ~ /^cfn=/) && index(names[id], name "(") == 1
            next
        }
        /^calls=/ && into { split($0, c, /[= ]/); sum += c[2]; into = 0 }
        END { print sum + 0 }' "$1"
}

# callgrind_inclusive <dump> <function>: the instructions the dump counted in the function
# (named as for callgrind_calls) and in everything it called.
callgrind_inclusive() {
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null | awk -v name="$2" '
        {
            at = index($0, name "(")
            if (at == 0) next
            before = substr($0, 1, at - 1)
            if (before !~ /(^| |:)$/) next
            n = $1; gsub(",", "", n)
            if (n + 0 > best) best = n + 0
        }
        END { print best + 0 }'
}
