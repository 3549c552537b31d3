#!/usr/bin/env bash
# run_seeded.sh TRIALS COMMAND...: runs COMMAND TRIALS times, each in a fresh process with
# ZIRBOLAT_SEED set to BASE, BASE+1, ... BASE is printed; set ZIRBOLAT_SEED to repeat a series.
set -u
trials=$1
shift
base=${ZIRBOLAT_SEED:-$(( $(date +%s) % 1000000 ))}
echo "seeds $base to $((base + trials - 1))"
for ((i = 0; i < trials; ++i)); do
    if ! ZIRBOLAT_SEED=$((base + i)) "$@" >/tmp/zirbolat-seeded.$$ 2>&1; then
        cat /tmp/zirbolat-seeded.$$
        echo "failed with ZIRBOLAT_SEED=$((base + i))"
        rm -f /tmp/zirbolat-seeded.$$
        exit 1
    fi
done
rm -f /tmp/zirbolat-seeded.$$
echo "$trials trials passed"
