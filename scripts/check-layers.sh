#!/usr/bin/env bash
# Fails on any #include in src/ that runs up or sideways between folders
# (the allowed dependencies are in scripts/layers.txt).
exec python3 "$(dirname "$0")/include-rules.py" "$@"
