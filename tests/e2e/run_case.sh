#!/usr/bin/env bash
# Runs one whole build through the command-line tool and compares the site byte for byte.
# Usage: run_case.sh CLI CASE_DIR   (filled in with the page engine)
set -euo pipefail
echo "no e2e runner yet"; exit 1
