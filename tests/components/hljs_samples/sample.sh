#!/usr/bin/env bash
# 构建
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for f in "$root"/*.md; do
  if [[ -f "$f" && ! -L $f ]]; then
    echo "found: ${f##*/}" | tee -a /tmp/log.txt >&2
  fi
done
count=$((1 + 2 * 3))
export PATH=/usr/local/bin:$PATH
case "$1" in start) exec ./run --port=8080 ;; *) exit 1 ;; esac
