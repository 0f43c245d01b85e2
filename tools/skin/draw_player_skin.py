#!/usr/bin/python3
"""Draws the live player's skin package (the player's own "default.zss",
shipped in the launcher's "tv\\" folder).

    draw_player_skin.py OUT/tv/default.zss [--preview-dir DIR]

The pictures follow the tables of player_layout.py; player_pictures.py
draws them and player_preview.py puts the previews together. With
--preview-dir the pictures are also written there as PNG files at 1:1,
together with the player window put together from its pieces (528 x 372
and the mini size 256 x 204), the same window with the closed channel panel
hanging over its lower edge, and the open channel panel.

Needs only Python 3 and Pillow.
"""
import argparse
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import draw_skin as D  # noqa: E402
import player_layout as PL  # noqa: E402
import player_pictures  # noqa: E402
import player_preview  # noqa: E402

PICTURES = {
    "playerskin.bmp": player_pictures.draw_playerskin,
    "channelbar.bmp": player_pictures.draw_channelbar,
    "Scrollbar.bmp": D.draw_scrollbar,
}


def main():
    ap = argparse.ArgumentParser(description="Draws the player's skin package.")
    ap.add_argument("output", type=Path, help="the .zss archive to write")
    ap.add_argument("--preview-dir", type=Path, help="also write PNG copies and composed previews here")
    args = ap.parse_args()

    pictures = {name: PICTURES[name]() for name in PL.PACKAGE}
    sizes = {name: img.size for name, img in pictures.items()}
    for name, rects in PL.all_cut_rects().items():
        for rect in rects:
            assert rect[2] <= sizes[name][0] and rect[3] <= sizes[name][1], (name, rect)
    player_pictures.check_looks_on_ground(pictures["playerskin.bmp"])
    player_preview.check_button_surroundings(pictures["playerskin.bmp"])

    args.output.parent.mkdir(parents=True, exist_ok=True)
    tmp = args.output.with_name(args.output.name + ".tmp")
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, img in pictures.items():
            info = zipfile.ZipInfo(name, date_time=D.ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, D.bmp_bytes(img))
    tmp.replace(args.output)

    if args.preview_dir:
        out = args.preview_dir
        out.mkdir(parents=True, exist_ok=True)
        skin, bar, scroll = (pictures[n] for n in PL.PACKAGE)
        skin.save(out / "playerskin.png")
        bar.save(out / "channelbar.png")
        W = PL.PLAYER_WINDOW
        compose_player = player_preview.compose_player
        compose_player(skin, W["size"]).save(out / "player-composed.png")
        compose_player(skin, W["mini_size"], mini=True, states=("mini_on", "topmost_on")).save(
            out / "player-mini-composed.png")
        compose_player(skin, W["size"], states=("topmost_on", "muted"), panel_rail=True).save(
            out / "player-panel-closed.png")
        player_preview.compose_panel(skin, bar, scroll).save(out / "player-panel-composed.png")


if __name__ == "__main__":
    main()
