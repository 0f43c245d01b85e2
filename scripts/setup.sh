#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine
# (run as root), fetches the third-party sources from Debian's source
# packages, applies our own patches from third_party/patches on top of
# Debian's and boots the Wine prefix. Every step checks first, so a second
# run finishes in a few seconds.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
srcdir="$top/third_party/src"

log() { printf '[setup] %s\n' "$*"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
    g++ cmake ninja-build make dpkg-dev patch
    clang libclang-rt-14-dev llvm-14
    wine wine32 wine64
    xvfb x11-utils imagemagick python3 python3-pil
    locales fonts-wqy-microhei
    googletest
    openssl libssl-dev
)

# --- i386 architecture (wine32) -------------------------------------------
need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "enabling the i386 architecture"
    as_root dpkg --add-architecture i386
    need_update=1
fi

# --- deb-src entries derived from the machine's own Debian sources ----------
# Each source list is copied with its type changed to deb-src, so the source
# packages come from the same suites and mirrors as the binary ones.
add_deb_src() {
    local f out
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        case "$f" in *-src.sources) continue ;; esac
        grep -q 'debian' "$f" || continue
        out="${f%.sources}-src.sources"
        [ -e "$out" ] && continue
        log "adding deb-src entries from $f"
        sed -e 's/^Types:.*/Types: deb-src/' "$f" | as_root tee "$out" >/dev/null
        need_update=1
    done
    if [ -f /etc/apt/sources.list ] && grep -qE '^deb[[:space:]].*debian' /etc/apt/sources.list; then
        out=/etc/apt/sources.list.d/debian-derived-src.list
        if [ ! -e "$out" ] && ! grep -qE '^deb-src[[:space:]]' /etc/apt/sources.list; then
            log "adding deb-src lines from /etc/apt/sources.list"
            grep -E '^deb[[:space:]].*debian' /etc/apt/sources.list |
                sed -e 's/^deb[[:space:]]/deb-src /' | as_root tee "$out" >/dev/null
            need_update=1
        fi
    fi
}
add_deb_src

missing=()
for p in "${packages[@]}"; do
    arch_p=$p
    [ "$p" = wine32 ] && arch_p=wine32:i386
    dpkg-query -W -f='${Status}' "$arch_p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

need_sources=0
for d in zlib tinyxml cpp-httplib; do
    compgen -G "$srcdir/$d-*/debian" >/dev/null || need_sources=1
done

if [ ${#missing[@]} -gt 0 ] || [ $need_sources -eq 1 ] || [ $need_update -eq 1 ]; then
    log "apt-get update"
    as_root apt-get update -qq
fi

if [ ${#missing[@]} -gt 0 ]; then
    log "installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

# --- locales --------------------------------------------------------------
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$' || ! locale -a 2>/dev/null | grep -qi '^en_US\.utf-\?8$'; then
    log "generating zh_CN.UTF-8 and en_US.UTF-8"
    as_root sed -i -e 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' -e 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    as_root locale-gen >/dev/null
fi

# --- third-party sources (Debian's patches applied by dpkg-source) ---------
# The newest version is tried first; when a mirror does not serve its files
# (it happens for the security suite), the next older version is taken.
fetch_source() {
    local pkg=$1 tmp v
    tmp=$(mktemp -d "$srcdir/.fetch.XXXXXX")
    chmod 755 "$tmp"
    for v in "" $(apt-cache showsrc "$pkg" | awk '/^Version:/ {print $2}' | sort -Vru); do
        if (cd "$tmp" && apt-get source -qq "$pkg${v:+=$v}" >/dev/null 2>&1); then
            log "unpacked $pkg ${v:-(newest)}"
            find "$tmp" -mindepth 1 -maxdepth 1 -type d -exec mv {} "$srcdir/" \;
            rm -rf "$tmp"
            return 0
        fi
        rm -rf "${tmp:?}"/*
    done
    rm -rf "$tmp"
    log "could not fetch the source package $pkg"
    return 1
}

mkdir -p "$srcdir"
for d in zlib tinyxml cpp-httplib; do
    if ! compgen -G "$srcdir/$d-*/debian" >/dev/null; then
        log "fetching the source package $d"
        fetch_source "$d"
    fi
done

# --- our own patches on top of Debian's -------------------------------------
# third_party/patches/<package>/series names, in order, patches (-p1) that fix
# faults found in the packaged sources. A patch that already reverses cleanly
# is in place, so a tree unpacked before a patch was added gets it on the
# next run and later runs change nothing; one that neither applies nor
# reverses means the sources changed under it, and setup stops.
apply_own_patches() {
    local pkg=$1 patchdir="$top/third_party/patches/$1" dir name file
    [ -f "$patchdir/series" ] || return 0
    for dir in "$srcdir/$pkg"-*/; do
        [ -d "$dir/debian" ] || continue
        while read -r name; do
            case "$name" in '' | '#'*) continue ;; esac
            file="$patchdir/$name"
            if patch -d "$dir" -p1 -R -s -f --dry-run -i "$file" >/dev/null 2>&1; then
                continue
            fi
            if ! patch -d "$dir" -p1 -N -s -f --dry-run -i "$file" >/dev/null 2>&1; then
                log "$name neither applies to nor is applied in $dir"
                return 1
            fi
            patch -d "$dir" -p1 -N -s -f --no-backup-if-mismatch -i "$file" >/dev/null
            log "applied $pkg/$name"
        done <"$patchdir/series"
    done
}

for d in zlib tinyxml cpp-httplib; do
    apply_own_patches "$d"
done

# --- the Wine prefix (not for scripts/fuzz.sh, which runs no Windows code) ---
if [ "${VEXA_SETUP_WINE:-1}" = 1 ] && { [ ! -f "$build/wineprefix/system.reg" ] || [ ! -f "$build/wineprefix/.booted" ]; }; then
    log "booting the Wine prefix in $build/wineprefix"
    mkdir -p "$build"
    "$top/scripts/wine-boot.sh" "$build/wineprefix"
fi
log "ready"
