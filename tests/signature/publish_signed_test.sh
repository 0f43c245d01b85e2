#!/usr/bin/env bash
# scripts/publish-signed.sh end to end: the build's release published into a
# fresh folder carries the four signatures, each verifies with the public
# key, a changed file no longer does, and a check with the wrong public key
# fails the command.
#   publish_signed_test.sh TOP BUILD OUT PRIVATE PUBLIC OTHER_PUBLIC
set -euo pipefail
top=$1 build=$2 out=$3 private=$4 public=$5 other=$6
rm -rf "$out"
publish() {
    BUILD="$build" bash "$top/scripts/publish-signed.sh" --key "$private" --check "$1" \
        --release "$build/dist" --out "$out" --version 1.0.0.2 --base-url http://127.0.0.1:18080 \
        --content "$build/demo-tiles/tiles.tsv" --feeds "$build/demo-feeds/feeds.tsv" \
        --channels "$build/demo-channels/channels.tsv"
}
publish "$public"
for file in vexabox/update.xml vexabox/content.xml rss/vexabox.opml vexachannels/channel.zip; do
    openssl dgst -sha256 -verify "$public" -signature "$out/$file.sig" "$out/$file" >/dev/null
    cp "$out/$file" "$out/changed"
    printf 'x' >>"$out/changed"
    if openssl dgst -sha256 -verify "$public" -signature "$out/$file.sig" "$out/changed" >/dev/null 2>&1; then
        echo "a changed copy of $file still verifies" >&2
        exit 1
    fi
done
grep -q 'sha256="[0-9a-f]\{64\}"' "$out/vexabox/update.xml"
if publish "$other" >/dev/null 2>&1; then
    echo "publishing checked against the wrong public key succeeded" >&2
    exit 1
fi
echo "published, signed and checked"
