#!/usr/bin/env bash
# Runs the end-to-end tests again and again while every core is kept busy, the way `./test`
# (ctest -j2) and CI machines load them: a test that passes here only by chance fails sooner or
# later. For developers before they stop; `./test` does not run it.
#
#   tools/stress-e2e.sh [-n RUNS] [-b BUILD_TREE] [CTEST_ARGUMENTS...]
#
# RUNS defaults to 10, BUILD_TREE to build/test (built first); further arguments go to ctest,
# e.g. `-R main_window` for one suite. Every run goes to the end; the script prints how many
# failed and exits with 1 if any did. The logs of failed runs stay in BUILD_TREE/stress-e2e/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)

runs=10
tree=$ROOT/build/test
while getopts n:b: option; do
    case $option in
    n) runs=$OPTARG ;;
    b) tree=$(realpath "$OPTARG") ;;
    *) echo "usage: $0 [-n RUNS] [-b BUILD_TREE] [CTEST_ARGUMENTS...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: RUNS must be a positive number" >&2
    exit 2
fi
command -v stress-ng >/dev/null || { echo "stress-ng is missing (tools/setup.sh installs it)" >&2; exit 2; }

cmake --build "$tree"
logs=$tree/stress-e2e
mkdir -p "$logs"

cores=$(nproc)
stress-ng --cpu "$cores" --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT

failed=0
for run in $(seq 1 "$runs"); do
    log=$logs/run-$run.log
    start=$SECONDS
    if (cd "$tree" && ctest -L e2e -j2 --output-on-failure "$@") >"$log" 2>&1; then
        echo "run $run of $runs: passed ($((SECONDS - start)) s)"
        rm -f "$log"
    else
        failed=$((failed + 1))
        echo "run $run of $runs: FAILED ($((SECONDS - start)) s), log: $log"
        grep -E '^(FAIL|ERROR):|Error: |timed out' "$log" | sort -u | sed 's/^/    /' || true
    fi
done
echo "$failed of $runs runs failed, with $cores cores kept busy by stress-ng"
[[ $failed -eq 0 ]]
