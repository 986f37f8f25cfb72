#!/bin/sh
# Runs a test program with umockdev's preload library, which must be in the process from its start. Under a
# sanitizer the preload then comes before the sanitizer's runtime, which the runtime accepts when told so.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
exec umockdev-wrapper "$@"
