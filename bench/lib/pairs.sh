# Shared by the benchmarks that hold two commands against each other in alternating
# pairs (A B A B …), so that a drift in the machine's speed weighs on both alike.

# The seconds of one run of a shell command, which writes where a user's would.
seconds() {
    local start=$EPOCHREALTIME
    bash -c "$1"
    local end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}'
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# paired <pairs> <command A> <command B>: that many pairs, after one that warms the
# caches up. Prints A's median seconds, B's, and the median over the pairs of B/A.
paired() {
    local pairs=$1 a=$2 b=$3 p ta tb as=() bs=() ratios=()
    for ((p = 0; p < pairs + 1; p++)); do
        ta=$(seconds "$a")
        tb=$(seconds "$b")
        ((p == 0)) && continue
        as+=("$ta")
        bs+=("$tb")
        ratios+=("$(awk -v x="$tb" -v y="$ta" 'BEGIN {printf "%.4f", x / y}')")
    done
    echo "$(printf '%s\n' "${as[@]}" | median) $(printf '%s\n' "${bs[@]}" | median)" \
        "$(printf '%s\n' "${ratios[@]}" | median)"
}
