#!/usr/bin/env bash
# Publishes a release folder as a signed content server tree in one step:
# the publisher (build/tools/vexapublish.exe, under Wine) writes the tree,
# then the host signer (build/host-tools/tools/signer/vexasign) signs its
# manifest, content list, subscription list and channel package with the
# release's private key. With --check PUBLIC.pem every signature is checked
# afterwards with the public key the programs were built with.
#
#   bash scripts/publish-signed.sh --key PRIVATE.pem [--check PUBLIC.pem] \
#        --release DIR --out DIR --version 1.0.0.1 --base-url http://host[:port] \
#        [any further vexapublish options: --content, --feeds, --channels, ...]
#
# Old signatures of the four files are removed before publishing, so a
# publish that fails half-way leaves no signature beside a new file. Needs a
# finished build (bash scripts/test.sh or cmake --build build); BUILD=folder
# names another build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-"$top/build"}

usage() {
    echo "usage: $0 --key PRIVATE.pem [--check PUBLIC.pem] --release DIR --out DIR --version V --base-url URL [vexapublish options]" >&2
    exit 2
}

key="" check="" out=""
publish=()
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case "$1" in
        --key) key=$(realpath -e "$2") ;;
        --check) check=$(realpath -e "$2") ;;
        --out)
            mkdir -p "$2"
            out=$(realpath -e "$2")
            publish+=(--out "$out")
            ;;
        --release | --content | --feeds | --channels) publish+=("$1" "$(realpath -e "$2")") ;;
        *) publish+=("$1" "$2") ;;
    esac
    shift 2
done
[ -n "$key" ] && [ -n "$out" ] || usage

publisher="$build/tools/vexapublish.exe"
signer="$build/host-tools/tools/signer/vexasign"
for program in "$publisher" "$signer" "$build/wine-run.sh"; do
    [ -e "$program" ] || { echo "$0: $program is missing: build first" >&2; exit 1; }
done

signed=(vexabox/update.xml vexabox/content.xml rss/vexabox.opml vexachannels/channel.zip)
for file in "${signed[@]}"; do
    rm -f "$out/$file.sig"
done

"$build/wine-run.sh" "$publisher" "${publish[@]}"
"$signer" --key "$key" --tree "$out"

if [ -n "$check" ]; then
    for file in "${signed[@]}"; do
        [ -e "$out/$file" ] || continue
        openssl dgst -sha256 -verify "$check" -signature "$out/$file.sig" "$out/$file" >/dev/null ||
            { echo "$0: $out/$file.sig does not verify with $check" >&2; exit 1; }
    done
    echo "every signature verifies with $check"
fi
