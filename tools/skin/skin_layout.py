"""Layout of the default skin package "default.zss".

Every picture of the package is described here: its size, the named
rectangles the programs cut out of it, and the colours it is drawn with.
draw_skin.py reads these tables and draws one function per picture; a new
picture gets a table here and a drawing function there. The player's own
package has its tables in player_layout.py.

Rectangles are (left, top, right, bottom) in picture pixels, right and
bottom exclusive, the way the programs cut them.
"""

# One palette for the whole launcher: deep navy with a cool cyan accent.
# The title text is drawn by the program in its own yellow, so the title
# strip stays dark and plain behind it.
PALETTE = {
    "outline":        (6, 13, 28),      # outermost edge of the box
    "frame_top":      (36, 64, 112),    # side frame, top of its gradient
    "frame_bottom":   (20, 38, 72),     # side frame, bottom of its gradient
    "frame_light":    (62, 96, 150),    # one-pixel highlight along the frame
    "strip_top":      (40, 70, 120),    # title strip gradient
    "strip_bottom":   (22, 43, 82),
    "strip_light":    (78, 112, 166),   # highlight line under the top edge
    "strip_shadow":   (9, 19, 40),      # line between strip and content
    "content":        (14, 28, 56),     # content area, tile list ground
    "top_panel_top":  (30, 58, 108),    # upper shutter gradient
    "top_panel_bottom": (14, 30, 62),
    "bottom_panel_top": (16, 32, 64),   # lower shutter gradient
    "bottom_panel_bottom": (9, 19, 42),
    "accent":         (70, 180, 240),   # cyan accent
    "accent_deep":    (30, 110, 200),
    "wordmark":       (232, 240, 252),
    "glyph":          (188, 204, 228),  # title-bar glyphs, normal
    "glyph_hover":    (255, 255, 255),
    "plate_hover":    (58, 94, 152),    # title-bar button hover plate
    "plate_hover_edge": (92, 130, 190),
    "plate_close":    (196, 52, 56),    # close button hover plate
    "plate_close_edge": (232, 104, 104),
    "plate_pressed":  (10, 22, 46),     # latched button, sunken
    "plate_pressed_edge": (4, 10, 24),
    "logo_gold":      (254, 214, 74),   # small title logo, matches the title text
    "logo_gold_deep": (222, 150, 30),
    "neutral":        (64, 68, 76),     # unused parts of a picture
    "tile_ground":    (14, 28, 56),     # around a tile's rounded corners
    "tile_fill":      (20, 38, 72),
    "tile_edge":      (44, 72, 118),
    "tile_edge_light": (58, 90, 140),
    "tile_hover_fill": (26, 52, 98),
    "tile_hover_edge": (70, 180, 240),
    "tile_hover_glow": (40, 110, 180),
    "scroll_track":   (12, 24, 48),
    "scroll_track_edge": (8, 17, 36),
    "scroll_thumb":   (54, 86, 138),
    "scroll_thumb_light": (80, 116, 172),
    "scroll_thumb_hover": (70, 110, 170),
    "scroll_thumb_pressed": (40, 130, 200),
    "scroll_arrow":   (160, 182, 214),
    "scroll_arrow_hover": (255, 255, 255),
    "scroll_button":  (20, 38, 74),
    "scroll_button_hover": (40, 68, 118),
    "scroll_button_pressed": (30, 100, 170),
    "notice_body_top": (24, 46, 86),    # notice body, behind the light grey text
    "notice_body_bottom": (12, 25, 52),
    "notice_band_top": (250, 251, 254),  # light band behind the black title
    "notice_band_bottom": (220, 229, 242),
    "notice_band_edge": (150, 170, 200),
}

# "main.bmp": the launcher box at the left, the cut-outs right of it.
MAIN = {
    "size": (464, 281),
    "rects": {
        # the box itself, stretched over the main window
        "box":             (0, 0, 351, 281),
        "title_strip":     (0, 0, 351, 27),
        "title_text":      (30, 7, 175, 20),    # drawn by the program
        "logo":            (8, 6, 24, 22),      # small mark left of the title
        "content":         (7, 27, 344, 273),   # content view
        "top_panel":       (7, 27, 343, 172),   # upper shutter's picture
        "bottom_panel":    (7, 172, 343, 273),  # lower shutter's picture
        "footer":          (7, 248, 333, 268),  # footer line, drawn by the program
        "status":          (7, 201, 343, 221),  # update status line, drawn by the program
        # title-bar buttons, normal state (part of the title strip)
        "min":             (270, 0, 290, 27),
        "set_to_top":      (290, 0, 315, 27),
        "close":           (316, 0, 340, 27),
        # title-bar buttons, other states (right of the box)
        "min_hover":       (356, 0, 376, 27),
        "set_to_top_hover": (375, 0, 400, 27),  # shares column 375 with min_hover
        "close_hover":     (400, 0, 424, 27),
        "set_to_top_on":   (435, 0, 460, 27),   # latched: window stays on top
        # content tiles: the tile picture is drawn into the middle
        "tile":            (356, 39, 436, 119),
        "tile_hover":      (356, 123, 436, 203),
    },
    # where the program puts things inside a tile (tile coordinates)
    "tile_picture":        (10, 0, 70, 60),
    "tile_caption":        (5, 61, 75, 75),
    "tile_hover_picture":  (8, 8, 72, 72),
    # window corners are cut by 11 x 11 ellipses
    "corner": 11,
}

# "scrollbar.bmp": 9 square cells across, one row per state.
SCROLLBAR = {
    "cell": 12,
    "columns": ["up", "down", "vthumb", "vtrack",
                "left", "right", "hthumb", "htrack", "corner"],
    "rows": ["normal", "hover", "pressed"],
    # the program keeps this many pixels at each end of a thumb cell
    # and tiles the rest
    "thumb_cap": 3,
}

# "popmsgskin.bmp": the feed notice, a window of 242 x 160 put together
# from these pieces (the program's table: corners and edges at fixed
# places, the body pressed from 151 to 124 rows). The pieces sit where the
# program cuts them; whatever lies between them is never shown.
POPMSG = {
    "size": (352, 404),
    "window": (242, 160),
    "rects": {
        "top_left":     (0, 0, 29, 27),      # drawn at (0, 0)
        "top_edge":     (29, 0, 30, 27),     # stretched over x 29..232
        "top_right":    (338, 0, 346, 27),   # drawn at (233, 0)
        "left_edge":    (0, 28, 8, 29),      # stretched over y 27..151
        "right_edge":   (339, 28, 347, 29),  # drawn at x 234, stretched likewise
        "bottom_left":  (0, 392, 8, 400),    # drawn at (0, 152)
        "bottom_right": (338, 392, 346, 400),  # drawn at (233, 152)
        "bottom_edge":  (9, 393, 10, 401),   # stretched over x 8..233, y 153..160
        "body":         (9, 239, 235, 390),  # 226 x 151 into (8, 28) 226 x 124
        "close":        (308, 0, 341, 19),   # close button, normal and disabled
        "close_hover":  (272, 0, 305, 19),   # close button, hover and pressed
    },
    # window coordinates
    "body_target": (8, 28, 234, 152),
    "close_button": (204, 0, 237, 19),
    "logo": (8, 5, 24, 21),                  # mark left of the header text
    "title_band": (8, 30, 234, 53),          # light band behind the black title
    # The pieces leave one-pixel gaps (row 27 and row 152 between the edges,
    # column 241 beside the right-hand corners); the program fills them with
    # the colour of the picture's pixel (0, 0), the outline.
}

# Entries of the package, in archive order.
PACKAGE = ["main.bmp", "scrollbar.bmp", "popmsgskin.bmp"]
