#!/bin/sh
# Prints shipped_levels.sha256 from the history of the checkout $1: the SHA-256 sum and name of
# every version data/levels/*.lvl has had. Run it again when a level changes, so that the launcher
# replaces a player's copy of the version before.
set -eu
cd "$1"
echo "# Every version the shipped levels have had (dist/shipped_levels.sh prints them): a player's"
echo "# regular file that matches one by name and sum is a copy that an earlier launcher made."
for commit in $(git log --format=%H -- data/levels); do
    git ls-tree -r "$commit" data/levels
done | awk '$4 ~ /\.lvl$/ { print $3, $4 }' | sort -u | while read -r blob path; do
    printf '%s  %s\n' "$(git cat-file blob "$blob" | sha256sum | cut -d ' ' -f 1)" "${path##*/}"
done | LC_ALL=C sort -k 2,2 -k 1,1
