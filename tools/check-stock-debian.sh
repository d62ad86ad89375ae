#!/usr/bin/env bash
# Runs `make test` as a new user meets it: in a fresh Debian root made by debootstrap from this
# machine's apt sources, holding only Debian's packages, with a clone of the committed branch and a
# clean environment. This machine's extra certificate authorities (/usr/local/share/ca-certificates)
# go into the root's system store, as a company's proxy authority would be on its machines; no
# NODE_EXTRA_CA_CERTS is passed in.
#
# Where Debian's own node is older than tools/with-node.sh's minimum (Debian 12), every call of it
# is written down, and the check fails unless each one only asked its version or was Debian's npm
# fetching the pinned release. Where it is new enough (Debian 13), nothing may be fetched.
# Afterwards `make build package fuzz-build` must build nothing. Last, the counts of each suite.
#
# Usage: tools/check-stock-debian.sh <suite>...   (for example bookworm trixie); as root.
# Each root is build/stock/<suite>, made afresh on every run; the log is build/stock/<suite>.log.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "$0")/.." && pwd)
readonly repo
readonly stock_dir="$repo/build/stock"
readonly host_sources=/etc/apt/sources.list.d/debian.sources
readonly clean_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
readonly node_calls=/var/log/stock-node-calls
readonly npm_pack_call='^/usr/bin/npm pack --loglevel=error (node-linux-[a-z0-9]+|npm)@[0-9.]+$'

say() { printf 'check-stock: %s\n' "$*" >&2; }
fail() {
  say "$*"
  exit 1
}

# True when version $1 is at least $2.
at_least() {
  [[ "$(printf '%s\n%s\n' "$2" "$1" | sort --version-sort | head -n1)" == "$2" ]]
}

host_suite() { . /etc/os-release && echo "$VERSION_CODENAME"; }

# The first archive address in this machine's Debian sources.
host_mirror() {
  awk '$1 == "URIs:" { print $2; exit }' "$host_sources"
}

# Nothing may be mounted below a root that is about to be removed.
check_unmounted() {
  if findmnt -rn -o TARGET | grep -q "^$1\(/\|$\)"; then
    fail "something is still mounted below $1; unmount it first"
  fi
}

make_root() {
  local suite=$1 target=$2
  check_unmounted "$target"
  rm -rf --one-file-system "$target"
  mkdir -p "$target"
  say "debootstrap $suite from $(host_mirror)"
  # In a mount namespace of its own, whatever debootstrap mounts goes away with it.
  unshare --mount --propagation private -- debootstrap --variant=minbase \
    --include=ca-certificates,git,make "$suite" "$target" "$(host_mirror)"
}

# The apt sources of this machine, for the root's suite, its own fetch settings (those no package
# installed: a package's own would clash with the root's version of it), and its extra certificate
# authorities in the root's system store.
configure_root() {
  local suite=$1 target=$2 from
  from=$(host_suite)
  rm -f "$target/etc/apt/sources.list"
  sed "s/\b$from\b/$suite/g" "$host_sources" >"$target/etc/apt/sources.list.d/debian.sources"
  grep -l '^Acquire::' /etc/apt/apt.conf.d/* 2>/dev/null | while read -r conf; do
    dpkg-query --search "$conf" >/dev/null 2>&1 || cp "$conf" "$target/etc/apt/apt.conf.d/"
  done
  cp /etc/resolv.conf "$target/etc/resolv.conf"
  cp -r /usr/local/share/ca-certificates/. "$target/usr/local/share/ca-certificates/"
  chroot "$target" /usr/bin/env -i PATH="$clean_path" update-ca-certificates
}

# Debian's node, once installed, is /usr/bin/node.debian; /usr/bin/node writes each call down.
divert_node() {
  local target=$1
  chroot "$target" /usr/bin/env -i PATH="$clean_path" dpkg-divert --quiet --local --rename \
    --divert /usr/bin/node.debian --add /usr/bin/node
  cat >"$target/usr/bin/node" <<WRAPPER
#!/bin/sh
printf '%s\n' "\$*" >>$node_calls
exec /usr/bin/node.debian "\$@"
WRAPPER
  chmod 755 "$target/usr/bin/node"
  : >"$target$node_calls"
}

clone_branch() {
  local target=$1 commit branch
  commit=$(git -C "$repo" rev-parse HEAD)
  branch=$(git -C "$repo" rev-parse --abbrev-ref HEAD)
  if [[ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]]; then
    say "the worktree has changes that are not committed; checking the commit $commit without them"
  fi
  git clone --quiet --no-checkout "$repo" "$target/root/vellumar"
  git -C "$target/root/vellumar" checkout --quiet -B "$branch" "$commit"
  say "cloned $branch at $commit"
}

# Runs a command in the root as root with a clean environment. Its own mount and process
# namespaces take the mounts and any process left behind away when it ends, however it ends.
in_root() {
  local target=$1
  shift
  unshare --mount --pid --fork --kill-child --propagation private -- bash -c '
    set -e
    root=$1 path=$2
    shift 2
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    trap "umount --lazy \"$root/dev/shm\" \"$root/dev/pts\" \"$root/dev\" \"$root/sys\" \"$root/proc\"" EXIT
    chroot "$root" /usr/bin/env -i HOME=/root PATH="$path" LANG=C.UTF-8 CI=true "$@"
  ' in-root "$target" "$clean_path" "$@"
}

# Debian's node is new enough when it is at least tools/with-node.sh's minimum.
debian_node_is_new_enough() {
  local target=$1 minimum version
  minimum=$(sed -n 's/^readonly minimum_version=//p' "$repo/tools/with-node.sh")
  version=$(chroot "$target" /usr/bin/node.debian --version | sed 's/^v//')
  at_least "$version" "$minimum"
}

# What ran on Debian's node during `make test`, against what may.
check_node_calls() {
  local target=$1 log=$2
  if debian_node_is_new_enough "$target"; then
    if grep -q '^with-node: using Node.js' "$log" || compgen -G "$target/root/vellumar/build/node-v*" >/dev/null; then
      say "the pinned Node.js was fetched although Debian's own node is new enough"
      return 1
    fi
    say "every Node.js step ran on Debian's own node"
    return 0
  fi
  grep -q '^with-node: using Node.js .* the node on PATH is' "$log" || {
    say "tools/with-node.sh never said it used the pinned Node.js"
    return 1
  }
  if grep -Evx -e '--version' -e "$npm_pack_call" "$target$node_calls"; then
    say "the calls above ran on Debian's old node: only --version and Debian's npm fetching" \
      "the pinned release may"
    return 1
  fi
  say "Debian's old node ran only: $(sort "$target$node_calls" | uniq -c | paste -sd ';')"
}

# A second build with nothing changed must build nothing.
check_no_op() {
  local target=$1 output
  output=$(in_root "$target" make -C /root/vellumar --no-print-directory build package fuzz-build 2>&1)
  if grep -E 'npm (ci|run build)|Embedding|Linking|CPack|Building' <<<"$output"; then
    say "make build package fuzz-build with nothing changed built the lines above again"
    return 1
  fi
  say "make build package fuzz-build with nothing changed built nothing"
}

# Each suite's counts, from the summary lines after the make step that runs it.
suite_counts() {
  sed 's/\x1b\[[0-9;]*m//g' "$1" | awk '
    function show() { if (suite != "" && counts != "") print "  " suite ": " counts; counts = "" }
    function step(name) { show(); suite = name }
    /^ctest --test-dir/ { step("unit (ctest)") }
    /with-node\.sh npm test$/ { step("pages (vitest)") }
    /tests\/fuzz\/run\.sh/ { step("fuzz (libFuzzer)") }
    /node --test .*tests\/toolchain\// { step("toolchain (node:test)") }
    /node --test .*tests\/e2e\// { step("end-to-end (node:test)") }
    /node --test .*tests\/desktop\// { step("desktop (node:test)") }
    /tests passed, [0-9]+ tests failed out of/ { sub(/^ +/, ""); counts = $0 }
    /^ +(Test Files|Tests) +[0-9]/ { sub(/^ +/, ""); counts = counts (counts == "" ? "" : "; ") $0 }
    /^(# |ℹ )(tests|pass|fail) [0-9]+$/ { counts = counts (counts == "" ? "" : ", ") $2 " " $3 }
    /^fuzz: [0-9]+ passed, [0-9]+ failed$/ { counts = $2 " " $3 " " $4 " " $5 }
    END { show() }'
}

check_suite() {
  local suite=$1 target="$stock_dir/$1" log="$stock_dir/$1.log" started status=0
  started=$SECONDS
  make_root "$suite" "$target"
  configure_root "$suite" "$target"
  divert_node "$target"
  clone_branch "$target"
  say "make test in Debian $suite (log: ${log#"$repo"/})"
  in_root "$target" make -C /root/vellumar --no-print-directory test >"$log" 2>&1 || status=$?
  tail -n 30 "$log"
  ((status == 0)) || say "make test failed in Debian $suite with status $status"
  check_node_calls "$target" "$log" || status=1
  if [[ -e "$target/root/.npm" ]]; then
    say "npm wrote to ~/.npm instead of build/"
    status=1
  fi
  if ((status == 0)); then
    check_no_op "$target" || status=1
  fi
  say "Debian $suite: $(((SECONDS - started) / 60)) minutes; counts:"
  suite_counts "$log" >&2
  return "$status"
}

main() {
  (($# > 0)) || fail "usage: tools/check-stock-debian.sh <suite>... (for example bookworm trixie)"
  ((EUID == 0)) || fail "debootstrap, chroot and mount need root"
  [[ -r "$host_sources" ]] || fail "no $host_sources to take the apt sources from"
  mkdir -p "$stock_dir"
  local suite failed=()
  for suite in "$@"; do
    check_suite "$suite" || failed+=("$suite")
  done
  ((${#failed[@]} == 0)) || fail "make test failed in Debian ${failed[*]}"
  say "make test passed in Debian $*"
}

# Read whole before it runs, so that editing this file during a run changes nothing.
main "$@"
exit
