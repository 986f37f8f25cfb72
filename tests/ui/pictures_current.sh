#!/bin/sh
# The committed pictures are what their script draws: remakes them in a scratch folder and compares.
set -eu
resources=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 "$resources/make_pictures.py" "$scratch"
for made in "$scratch"/*.png; do
    cmp "$made" "$resources/$(basename "$made")"
done
