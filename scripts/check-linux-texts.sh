#!/usr/bin/env bash
# Fails on text in src/ and app/ that names macOS, a Mac, Finder, System
# Settings, VoiceOver, the Dock or a Mac key glyph (the literals that must
# stay are listed with their reasons in linux-texts.py).
exec python3 "$(dirname "$0")/linux-texts.py" "$@"
