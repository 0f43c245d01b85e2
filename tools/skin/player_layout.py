"""Layout of the live player's skin package "tv/default.zss".

The player lives in the launcher's "tv\\" folder and reads its own
"default.zss" there, holding "playerskin.bmp" (the player window and the
channel panel), "channelbar.bmp" (the rows of the channel list) and
"Scrollbar.bmp" (the channel list's scroll bar, the same picture as the
launcher's "scrollbar.bmp").

The programs cut these rectangles at fixed places, and many of them share
pixels: the title bar's right part holds the normal looks of the title
buttons in place, the control bar's left part holds those of the play,
stop and mute buttons, the left border's bottom piece shares its last rows
with the bottom band, and so on. draw_player_skin.py draws every picture so
that each cut shows the right thing where the program puts it.

Rectangles are (left, top, right, bottom) in picture pixels, right and
bottom exclusive. Positions in a window are (x, y); a negative value counts
from the right or the bottom edge: (-111, 5) is (w - 111, 5).
"""

from skin_layout import PALETTE as LAUNCHER_PALETTE


def _rect(x, y, w, h):
    return (x, y, x + w, y + h)


# The launcher's palette, and a few colours of the player's own. The frame
# and the title follow the launcher's box; the control bar is a little
# darker than the title so the video stands between two bands.
PALETTE = dict(LAUNCHER_PALETTE)
PALETTE.update({
    "well":           (6, 13, 28),      # behind and round the video (the picture's pixel (0, 0))
    "border_body":    (22, 42, 79),     # side borders
    "border_outer":   (20, 38, 72),
    "bar_top":        (32, 60, 106),    # control bar gradient, down to
    "bar_base":       (11, 22, 46),     # the flat last rows of the bar
    "band_top":       (18, 34, 66),     # band under the video
    "band_bottom":    (13, 26, 52),
    "video_top":      (4, 8, 18),       # preview only: the idle video area
    "video_bottom":   (1, 3, 8),
    "play_top":       (84, 196, 250),   # the big play button
    "play_bottom":    (24, 104, 196),
    "play_edge":      (10, 52, 112),
    "panel_ground":   (14, 28, 56),     # channel panel and channel list ground
    "panel_line":     (44, 72, 118),    # panel lines and the selected tab's outline
    "sidebar":        (10, 21, 44),     # unselected tabs
    "sidebar_hover":  (24, 46, 86),
    "row_fill_top":   (24, 45, 84),     # channel rows
    "row_fill_bottom": (17, 33, 64),
    "row_edge":       (38, 64, 108),
    "row_hot_top":    (34, 70, 126),
    "row_hot_bottom": (22, 46, 90),
    "knob_top":       (214, 226, 244),  # volume thumb
    "knob_bottom":    (146, 166, 200),
    "knob_edge":      (52, 78, 124),
    "meter_off":      (44, 70, 112),    # buffer indicator, unlit bars
    "neutral":        (48, 52, 60),     # parts of the picture no cut reaches
})

# ---------------------------------------------------------------------------
# "playerskin.bmp": the player window (frame, buttons, volume slider, buffer
# indicator) and the channel panel (tabs, edges, rail, open/close button).

PLAYERSKIN = {
    "size": (580, 186),
    "rects": {
        # title bar: left part copied, middle stretched, right part copied
        "title_left":       (0, 0, 150, 26),
        "title_middle":     (150, 0, 430, 26),
        "title_right":      (430, 0, 580, 26),
        # side borders: top piece copied, middle stretched, bottom piece copied
        "left_top":         (0, 25, 8, 75),
        "left_middle":      (0, 75, 8, 115),
        "left_bottom":      (0, 80, 8, 178),
        "right_top":        (572, 25, 580, 75),
        "right_middle":     (572, 75, 580, 115),
        "right_bottom":     (572, 80, 580, 178),
        # the band between the video and the control bar (normal mode)
        "band_left":        (0, 176, 150, 186),
        "band_middle":      (150, 176, 250, 186),
        # control bar: left part copied, middle stretched
        "bar_left":         (8, 131, 103, 175),
        "bar_middle":       (390, 131, 400, 175),
        # bottom edge: the last two rows of both corners, painted last
        "corner_bottom_left":  (0, 173, 8, 175),
        "corner_bottom_right": (572, 173, 580, 175),
        # title logo (part of title_left) and the title text's place
        "logo":             (10, 5, 26, 21),
        # volume slider
        "volume_track":     _rect(115, 150, 79, 12),
        "volume_thumb":     _rect(195, 150, 9, 13),
        "volume_fill":      _rect(210, 150, 79, 13),
        "volume_thumb_active": _rect(287, 150, 9, 13),  # shares two columns with volume_fill
        # buffer indicator
        "buffer_empty":     _rect(164, 84, 28, 15),
        "buffer_full":      _rect(164, 100, 28, 15),
        # channel panel
        "panel_ground_swatch": (462, 98, 474, 108),  # holds the ground pixel
        "tab_filler":       _rect(129, 84, 34, 33),
        "toggle_closed":    _rect(224, 120, 124, 9),
        "toggle_open":      _rect(336, 97, 124, 9),
        "rail_left":        _rect(11, 120, 200, 11),
        "rail_middle":      _rect(200, 120, 1, 11),    # a column of rail_left
        "rail_right":       _rect(369, 120, 200, 11),
        "edge_left":        _rect(113, 84, 7, 33),
        "edge_right":       _rect(121, 84, 7, 33),
    },
    # The colour round the pieces: the program fills the window with the
    # picture's pixel here before it paints the frame (the row between the
    # title and the video, the rows under the video).
    "well_pixel": (0, 0),
}

# Window buttons: control id, size, top-left points of the normal, hover and
# pressed looks, position in the window.
PLAYER_BUTTONS = {
    "min":        (4,    (18, 18), (471, 5),   (115, 33), (226, 33), (-111, 5)),
    "topmost":    (1002, (18, 18), (498, 5),   (140, 33), (251, 33), (-83, 5)),
    "max":        (5,    (18, 18), (522, 5),   (165, 33), (276, 33), (-58, 5)),
    "close":      (1,    (18, 18), (547, 5),   (190, 33), (301, 33), (-32, 5)),
    "play":       (7,    (34, 34), (11, 136),  (20, 78),  (20, 33),  (10, -38)),
    "stop":       (6,    (21, 21), (57, 144),  (66, 86),  (66, 41),  (56, -30)),
    "mute":       (8,    (21, 21), (81, 144),  (90, 86),  (90, 41),  (81, -30)),
    "fullscreen": (10,   (21, 21), (485, 144), (476, 86), (476, 41), (-70, -30)),
    "mini":       (11,   (21, 21), (539, 144), (530, 86), (530, 41), (-42, -30)),
}

# Looks a button takes in a state of the window (normal, hover, pressed).
PLAYER_BUTTON_STATES = {
    "muted":        ("mute", (90, 41), (90, 41), (90, 41)),
    "topmost_on":   ("topmost", (251, 33), (251, 33), (251, 33)),
    "restore":      ("max", (276, 61), (165, 61), (276, 33)),
    "mini_on":      ("mini", (530, 41), (530, 41), (530, 41)),
}

PLAYER_WINDOW = {
    "size": (528, 372),
    "mini_size": (256, 204),
    "video": (8, 27),                  # size (w - 16) x (h - 84), in mini mode (w - 16) x (h - 69)
    "volume": (115, -25),              # the slider, shown while w > 300
    "volume_size": (79, 13),
    "buffer": (-155, 6),
    "title_text": (33, 5),
    "title_colour": (180, 180, 180),
    "title_font": (16, 6, 700),        # height, width, weight
    "title": ("VEXALive %s", "2008 Beta1", "VEXALive"),  # the long one while w > 349
}


def player_frame(w, h):
    """The frame of a w x h player window as (piece, destination) pairs in
    painting order, destinations (left, top, right, bottom); a piece is
    stretched when its destination is of another size. Pieces whose
    destination is empty (the title middle of a narrow window) are left out.

    Order matters where pieces meet: the borders go before the band, whose
    first columns repeat the border; the two corner rows go last, because the
    last rows of the border pieces are the band's first rows."""
    out = [
        ("title_left", (0, 0, 150, 26)),
        ("title_middle", (150, 0, w - 150, 26)),
        ("title_right", (w - 150, 0, w, 26)),
        ("left_top", (0, 25, 8, 75)),
        ("left_middle", (0, 75, 8, h - 98)),
        ("left_bottom", (0, h - 98, 8, h)),
        ("right_top", (w - 8, 25, w, 75)),
        ("right_middle", (w - 8, 75, w, h - 98)),
        ("right_bottom", (w - 8, h - 98, w, h)),
        ("band_left", (0, h - 54, 150, h - 44)),
        ("band_middle", (150, h - 54, w - 8, h - 44)),
        ("bar_left", (8, h - 44, 103, h)),
        ("bar_middle", (103, h - 44, w - 8, h)),
        ("corner_bottom_left", (0, h - 2, 8, h)),
        ("corner_bottom_right", (w - 8, h - 2, w, h)),
    ]
    return [(name, d) for name, d in out if d[2] > d[0] and d[3] > d[1]]


def video_rect(w, h, mini):
    x, y = PLAYER_WINDOW["video"]
    return (x, y, x + w - 16, y + h - (69 if mini else 84))


def place(pos, w, h):
    x, y = pos
    return (x if x >= 0 else w + x, y if y >= 0 else h + y)


# The channel panel under the player window (506 x 180).
PANEL = {
    "size": (506, 180),
    "ground_pixel": (465, 102),          # panel and channel list ground
    "line_pixel": (335 + 0, 62 + 3),     # pixel (0, 3) of the selected tab look at (335, 62)
    # tab buttons: control id, normal, hover, pressed (selected); 34 x 33
    "tabs": [
        (1003, (195, 84), (335, 28), (335, 62), (7, 0)),    # hot news
        (1004, (230, 84), (370, 28), (370, 62), (7, 34)),   # programme list
        (1005, (265, 84), (405, 28), (405, 62), (7, 68)),   # chat room
        (1006, (300, 84), (440, 28), (440, 62), (7, 102)),  # match schedule
    ],
    "tab_size": (34, 33),
    "filler": (1007, (129, 84), (7, 136)),
    "toggle_size": (124, 9),
    "html": (45, 5),                     # size (W - 171) x (H - 20)
    "list": (380, 4, 499, 166),
}


def panel_frame(W, H):
    """The channel panel's painting after its ground fill: the three lines
    (colour of the line pixel) and the pieces, as in player_frame."""
    lines = [(40, H - 12, 40 + W - 47, H - 11),   # bottom line
             (40, 0, 41, H - 11),                  # line right of the tabs
             (7, 0, 7 + W - 14, 1)]                # top line
    pieces = [
        ("rail_left", (0, H - 11, 200, H)),
        ("rail_middle", (200, H - 11, W - 200, H)),
        ("rail_right", (W - 200, H - 11, W, H)),
        ("edge_left", (0, 0, 7, H - 11)),
        ("edge_right", (W - 7, 0, W, H - 11)),
    ]
    return lines, pieces


def toggle_place(W, H):
    tw, th = PANEL["toggle_size"]
    return ((W - tw) // 2, H - 2 - th)


# ---------------------------------------------------------------------------
# "channelbar.bmp": one channel row (99 x 43) in two looks, and the row's
# small buttons and playing mark.

CHANNELBAR = {
    "size": (99, 103),
    "rects": {
        "row_hot":     (0, 1, 99, 44),     # hovered or selected
        "row":         (0, 46, 99, 89),
        "playing":     (35, 90, 49, 103),  # stretched to 12 x 12 at (68, 6)
        "play":        (3, 90, 17, 103),   # normal and disabled
        "play_hover":  (19, 90, 33, 103),  # hover and pressed
        "chat":        (51, 90, 65, 103),
        "chat_hover":  (67, 90, 81, 103),
        "chat_on":     (83, 90, 97, 103),  # pressed and disabled: the chat is open
    },
    # row coordinates
    "picture": (4, 4, 77, 21),
    "name": (2, 26, 97, 40),
    "play_button": (68, 6, 82, 18),
    "chat_button": (83, 6, 97, 18),
    "mark": (68, 6, 80, 18),
    "row_height": 43,
    "name_colour": (170, 170, 170),
    "name_colour_selected": (255, 255, 255),
}

# Entries of the player's package, in archive order.
PACKAGE = ["playerskin.bmp", "channelbar.bmp", "Scrollbar.bmp"]


def all_cut_rects():
    """Every rectangle the player cuts out of its pictures, by picture:
    the named pieces and every button look. Used to check the sizes."""
    ps = set(PLAYERSKIN["rects"].values())
    for _, (bw, bh), n, hv, pr, _ in PLAYER_BUTTONS.values():
        ps.update(_rect(x, y, bw, bh) for x, y in (n, hv, pr))
    for button, *looks in PLAYER_BUTTON_STATES.values():
        bw, bh = PLAYER_BUTTONS[button][1]
        ps.update(_rect(x, y, bw, bh) for x, y in looks)
    tw, th = PANEL["tab_size"]
    for _, n, hv, pr, _ in PANEL["tabs"]:
        ps.update(_rect(x, y, tw, th) for x, y in (n, hv, pr))
    for px, py in (PANEL["ground_pixel"], PANEL["line_pixel"], PLAYERSKIN["well_pixel"]):
        ps.add((px, py, px + 1, py + 1))
    return {"playerskin.bmp": sorted(ps), "channelbar.bmp": sorted(CHANNELBAR["rects"].values())}
