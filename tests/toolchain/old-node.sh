#!/usr/bin/env bash
# Builds the page bundle and runs the page tests through the Makefile with Debian 12's own
# Node.js 18 first on PATH, and checks that every step ran on the pinned Node.js instead: the old
# node may only be asked its version. Debian's nodejs and libnode packages are unpacked into a
# temporary folder, never installed.
set -euo pipefail
cd "$(dirname "$0")/../.."

readonly old_version=18.20.4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "old-node: $*" >&2
  exit 1
}

debian_version=$(apt-cache madison nodejs | awk -v want="$old_version" \
  '$3 ~ "^" want "\\+" { print $3; exit }')
[[ -n "$debian_version" ]] || fail "Debian's archive offers no nodejs $old_version"
(cd "$work" && apt-get download -q "nodejs=$debian_version" "libnode108=$debian_version" \
  2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done

# Each run of the old node is written down, so the check below sees what ran on it.
mkdir "$work/bin"
cat >"$work/bin/node" <<WRAPPER
#!/bin/sh
printf '%s\n' "\$*" >>'$work/calls'
LD_LIBRARY_PATH='$work/root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)' \
  exec '$work/root/usr/bin/node' "\$@"
WRAPPER
chmod +x "$work/bin/node"
old_path="$work/bin:$PATH"
seen=$(PATH="$old_path" node --version)
[[ "$seen" == "v$old_version" ]] || fail "the unpacked node reports $seen, not v$old_version"
: >"$work/calls"

# The pinned node may already be there; fetching it needs a working npm, which the bare
# unpacked node cannot run.
tools/with-node.sh --pinned node --version >/dev/null

rm -f web/build/index.html
PATH="$old_path" make --no-print-directory web test-web 2>&1 | tee "$work/make.log"
grep -q "with-node: using Node.js .* the node on PATH is $old_version" "$work/make.log" ||
  fail "the Makefile did not say it used the pinned Node.js"
if grep -vx -- --version "$work/calls"; then
  fail "the steps above ran on Node.js $old_version"
fi
echo "old-node: the web build and the page tests ran on the pinned Node.js, not on $old_version"
