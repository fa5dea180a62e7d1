"""The skin artwork as vector drawings: one function per image id.

Each function returns the SVG body of one image; `IMAGES` maps the id to its
size and function. Coordinates are in 1x pixels: rectangles sit on whole
pixels and 1-pixel strokes on half pixels, so the images stay crisp at 1x and
at 2x, where every unit becomes two pixels.

One palette serves every window: dark panels, one accent (the blue of the
played part of the seek bar), white glyphs on dark, slate glyphs on the light
converter window.
"""
import math

# Dark panels.
BAND_TOP, BAND_BOTTOM = "#2C313A", "#1B1E23"        # title band
BAND_HIGHLIGHT, BAND_SHADOW = "#3B424D", "#0D0F12"
PANEL_TOP, PANEL_BOTTOM = "#23272D", "#17191D"      # bottom bar
FLOAT_TOP, FLOAT_BOTTOM = "#22262C", "#16191D"      # view panel
WELL = "#101216"                                    # the well behind play and stop
WELL_EDGE = "#2E343D"

# The accent and its states.
ACCENT = "#0D55E7"
ACCENT_LIGHT = "#2F6EF0"
ACCENT_HOVER_TOP, ACCENT_HOVER_BOTTOM = "#4D88F6", "#2363EC"
ACCENT_PRESSED_TOP, ACCENT_PRESSED_BOTTOM = "#0B47C4", "#093DA8"
ACCENT_DARK = "#0941B3"

# Glyphs.
GLYPH = "#FFFFFF"
SLATE = "#3B4452"           # glyphs and text on the light window
LIGHT_LINE = "#B1B1B1"      # the converter's own frame colour
DISABLED_FILL_TOP, DISABLED_FILL_BOTTOM = "#A3AAB4", "#979EA8"

FONT = "DejaVu Sans"

IMAGES = {}


def image(image_id, width, height):
    def register(draw):
        IMAGES[image_id] = (width, height, draw)
        return draw
    return register


def document(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}\n</svg>\n')


def vgradient(gid, stops, y1=0, y2=None, units="objectBoundingBox"):
    """A vertical gradient; stops are (offset, colour[, opacity])."""
    parts = []
    for stop in stops:
        offset, colour = stop[0], stop[1]
        opacity = f' stop-opacity="{stop[2]}"' if len(stop) > 2 else ""
        parts.append(f'<stop offset="{offset}" stop-color="{colour}"{opacity}/>')
    if units == "userSpaceOnUse":
        coords = f'x1="0" y1="{y1}" x2="0" y2="{y2}" gradientUnits="userSpaceOnUse"'
    else:
        coords = 'x1="0" y1="0" x2="0" y2="1"'
    return f'<linearGradient id="{gid}" {coords}>{"".join(parts)}</linearGradient>'


def defs(*items):
    return "<defs>" + "".join(items) + "</defs>"


# ---------------------------------------------------------------- panels ---

def band(width):
    """The title band, 30 pixels high: caption bar and converter title."""
    return (defs(vgradient("band", [(0, BAND_TOP), (1, BAND_BOTTOM)])) +
            f'<rect width="{width}" height="30" fill="url(#band)"/>'
            f'<rect width="{width}" height="1" fill="{BAND_HIGHLIGHT}"/>'
            f'<rect y="29" width="{width}" height="1" fill="{BAND_SHADOW}"/>')


def panel(width, height=40):
    """The bottom bar's panel. No edge lines: buttons take their background
    from slices of it, which must match wherever they are cut."""
    return (defs(vgradient("panel", [(0, PANEL_TOP), (1, PANEL_BOTTOM)])) +
            f'<rect width="{width}" height="{height}" fill="url(#panel)"/>')


def globe_mark(cx, cy, r, line=GLYPH, fill=ACCENT, stroke=1.0):
    """The application's mark: a globe with an equator and two meridians."""
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"/>'
            f'<g fill="none" stroke="{line}" stroke-width="{stroke}">'
            f'<circle cx="{cx}" cy="{cy}" r="{r - stroke / 2}"/>'
            f'<ellipse cx="{cx}" cy="{cy}" rx="{r * 0.42:.3f}" ry="{r - stroke / 2}"/>'
            f'<line x1="{cx - r + stroke / 2}" y1="{cy}" x2="{cx + r - stroke / 2}" y2="{cy}"/>'
            f'<ellipse cx="{cx}" cy="{cy}" rx="{r - stroke / 2}" ry="{r * 0.38:.3f}" '
            f'stroke-opacity="0.55"/></g>')


@image(158, 16, 30)
def title_band():
    return band(16)


@image(189, 42, 30)
def title_band_left():
    return band(42) + globe_mark(16, 15, 8)


@image(188, 42, 30)
def title_band_right():
    return band(42)


@image(161, 60, 40)
def bottom_panel():
    return panel(60)


@image(185, 54, 40)
def bottom_panel_left():
    return panel(54)


@image(184, 35, 40)
def bottom_panel_right():
    return panel(35)


@image(314, 255, 40)
def bottom_panel_centre():
    # A recessed well behind play (x 115) and stop (x 157), both at y 5.
    return (panel(255) +
            defs(vgradient("well", [(0, "#0C0E11"), (1, WELL)])) +
            '<rect x="106.5" y="3.5" width="90" height="33" rx="16.5" '
            f'fill="url(#well)" stroke="{WELL_EDGE}" stroke-width="1"/>')


@image(398, 29, 26)
def float_panel():
    return (defs(vgradient("float", [(0, FLOAT_TOP), (1, FLOAT_BOTTOM)])) +
            '<rect width="29" height="26" fill="url(#float)"/>'
            f'<rect y="25" width="29" height="1" fill="{BAND_SHADOW}"/>')


def hover_frame(width, height, radius=4):
    return (f'<rect x="0.5" y="0.5" width="{width - 1}" height="{height - 1}" rx="{radius}" '
            f'fill="{GLYPH}" fill-opacity="0.11" stroke="{GLYPH}" stroke-opacity="0.26"/>')


@image(132, 24, 24)
def hover_frame_square():
    return hover_frame(24, 24)


@image(397, 29, 26)
def hover_frame_float():
    return hover_frame(29, 26)


# --------------------------------------------------------- caption glyphs ---

@image(131, 14, 14)
def minimise():
    return f'<rect x="2" y="10" width="10" height="2" fill="{GLYPH}"/>'


@image(147, 14, 14)
def maximise():
    return (f'<path fill="{GLYPH}" fill-rule="evenodd" '
            'd="M2 2h10v10h-10z M3 4h8v7h-8z"/>')


@image(344, 14, 14)
def restore():
    return (f'<path fill="{GLYPH}" fill-rule="evenodd" '
            'd="M2 5h8v7h-8z M3 7h6v4h-6z"/>'
            f'<path fill="{GLYPH}" d="M4 2h8v7h-2v-1h1v-4h-6v1h-1z"/>')


@image(129, 14, 14)
def close():
    return (f'<g stroke="{GLYPH}" stroke-width="1.7" stroke-linecap="round">'
            '<line x1="3" y1="3" x2="11" y2="11"/><line x1="11" y1="3" x2="3" y2="11"/></g>')


# ----------------------------------------------------------- transport ---

def round_button(state, glyph):
    """Play and pause: an accent disc. 27 x 24, so that the preview pane's
    18 x 16 button shows it at exactly two thirds."""
    tops = {"normal": (ACCENT_LIGHT, ACCENT), "hover": (ACCENT_HOVER_TOP, ACCENT_HOVER_BOTTOM),
            "pressed": (ACCENT_PRESSED_TOP, ACCENT_PRESSED_BOTTOM)}[state]
    ring = {"normal": 0.0, "hover": 0.35, "pressed": 0.0}[state]
    body = defs(vgradient("disc", [(0, tops[0]), (1, tops[1])]))
    body += f'<circle cx="13.5" cy="12" r="11.5" fill="url(#disc)"/>'
    if ring:
        body += (f'<circle cx="13.5" cy="12" r="11" fill="none" stroke="{GLYPH}" '
                 f'stroke-opacity="{ring}"/>')
    shift = 0.5 if state == "pressed" else 0
    return body + f'<g transform="translate({shift} {shift})" fill="{GLYPH}">{glyph}</g>'


PLAY = '<path d="M11 6.8 L18.6 12 L11 17.2 Z" stroke="#FFFFFF" stroke-width="1" stroke-linejoin="round"/>'
PAUSE = '<rect x="9" y="7" width="3" height="10" rx="0.6"/><rect x="15" y="7" width="3" height="10" rx="0.6"/>'


@image(163, 27, 24)
def play():
    return round_button("normal", PLAY)


@image(164, 27, 24)
def play_hover():
    return round_button("hover", PLAY)


@image(162, 27, 24)
def play_pressed():
    return round_button("pressed", PLAY)


@image(215, 27, 24)
def pause():
    return round_button("normal", PAUSE)


@image(216, 27, 24)
def pause_hover():
    return round_button("hover", PAUSE)


@image(214, 27, 24)
def pause_pressed():
    return round_button("pressed", PAUSE)


@image(167, 14, 14)
def stop():
    return f'<rect x="3" y="3" width="8" height="8" rx="1.2" fill="{GLYPH}"/>'


SPEAKER = 'M2 5h3l4-3.2v10.4l-4-3.2h-3z'


@image(176, 18, 14)
def sound_on():
    return (f'<path d="{SPEAKER}" fill="{GLYPH}"/>'
            f'<g fill="none" stroke="{GLYPH}" stroke-width="1.4" stroke-linecap="round">'
            '<path d="M11.4 4.6 A3.4 3.4 0 0 1 11.4 9.4"/>'
            '<path d="M13.6 2.4 A6.4 6.4 0 0 1 13.6 11.6"/></g>')


@image(190, 18, 14)
def sound_muted():
    return (f'<path d="{SPEAKER}" fill="{GLYPH}"/>'
            f'<g stroke="{GLYPH}" stroke-width="1.4" stroke-linecap="round">'
            '<line x1="11.5" y1="4.5" x2="16" y2="9.5"/><line x1="16" y1="4.5" x2="11.5" y2="9.5"/></g>')


FOLDER = ('<path d="M8 9.5 a1.5 1.5 0 0 1 1.5 -1.5 h4.2 l2 2 h7.8 a1.5 1.5 0 0 1 1.5 1.5 v1.5 '
          'h-17 z" fill="#FFFFFF" fill-opacity="0.72"/>'
          '<path d="M8.6 13.5 h18.2 a1 1 0 0 1 1 1.2 l-1.6 8.1 a1.5 1.5 0 0 1 -1.5 1.2 h-15.2 '
          'a1.5 1.5 0 0 1 -1.5 -1.5 v-7.8 a1.2 1.2 0 0 1 0.6 -1.2 z" fill="#FFFFFF"/>'
          '<path d="M17 16.2 v5.2 M14.4 18.6 l2.6 -2.6 l2.6 2.6" fill="none" stroke="#0D55E7" '
          'stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>')


@image(186, 34, 32)
def open_file():
    return FOLDER


@image(187, 34, 32)
def open_file_hover():
    return (f'<rect x="3.5" y="3.5" width="27" height="25" rx="4" fill="{GLYPH}" '
            f'fill-opacity="0.11" stroke="{GLYPH}" stroke-opacity="0.26"/>' + FOLDER)


@image(194, 34, 32)
def open_file_pressed():
    return (f'<rect x="3.5" y="3.5" width="27" height="25" rx="4" fill="#000000" '
            f'fill-opacity="0.28" stroke="{GLYPH}" stroke-opacity="0.18"/>'
            f'<g transform="translate(0.5 0.5)">{FOLDER}</g>')


@image(456, 20, 20)
def converter():
    # Two arrows chasing each other round a circle: turn this file into another.
    arrow = ('<path d="M4.2 8.2 A6 6 0 0 1 15.1 6.1" fill="none" stroke="#FFFFFF" '
             'stroke-width="1.6" stroke-linecap="round"/>'
             '<path d="M16.9 3.2 L16.6 8.2 L12.2 6.6 Z" fill="#FFFFFF"/>')
    return arrow + f'<g transform="rotate(180 10 10)">{arrow}</g>'


@image(181, 26, 18)
def seek_thumb():
    # Centred on column 11 (the thumb x) and row 9 (the track's rows 8 and 9).
    return (f'<circle cx="11.5" cy="9" r="7.5" fill="{ACCENT}" fill-opacity="0.28"/>'
            '<circle cx="11.5" cy="9" r="5.5" fill="#FFFFFF"/>'
            f'<circle cx="11.5" cy="9" r="2.4" fill="{ACCENT}"/>')


@image(305, 11, 11)
def volume_thumb():
    return ('<circle cx="5.5" cy="5.5" r="5.5" fill="#FFFFFF"/>'
            f'<circle cx="5.5" cy="5.5" r="2.2" fill="{ACCENT}"/>')


# ------------------------------------------------------ view-mode panel ---

def selected_tile():
    return (defs(vgradient("sel", [(0, ACCENT_LIGHT), (1, ACCENT)])) +
            '<rect width="24" height="24" rx="5" fill="url(#sel)"/>')


GLYPH_STROKE = f'fill="none" stroke="{GLYPH}" stroke-linecap="round" stroke-linejoin="round"'

SPHERE = (f'<g {GLYPH_STROKE}><circle cx="12" cy="12" r="8" stroke-width="1.5"/>'
          '<ellipse cx="12" cy="12" rx="3.6" ry="8" stroke-width="1.1"/>'
          '<ellipse cx="12" cy="12" rx="8" ry="3" stroke-width="1.1"/></g>')
TILE = (f'<g {GLYPH_STROKE}><rect x="3.75" y="7.75" width="16.5" height="8.5" rx="1" stroke-width="1.5"/>'
        '<path d="M8 8v8 M12 8v8 M16 8v8 M4 12h16" stroke-width="1" stroke-opacity="0.7"/></g>')
HALFBALL = (f'<g {GLYPH_STROKE}><path d="M4 14 A8 8 0 0 1 20 14" stroke-width="1.5"/>'
            '<ellipse cx="12" cy="14" rx="8" ry="2.6" stroke-width="1.5"/>'
            '<path d="M12 6 A3.4 8 0 0 0 8.6 14 M12 6 A3.4 8 0 0 1 15.4 14" stroke-width="1" '
            'stroke-opacity="0.75"/></g>')
LAYER = (f'<g {GLYPH_STROKE}><path d="M3.5 8.5 Q12 5 20.5 8.5 V15.5 Q12 12 3.5 15.5 Z" '
         'stroke-width="1.5"/><path d="M9 7.1 V13.7 M15 7.1 V13.7" stroke-width="1" '
         'stroke-opacity="0.7"/></g>')
DIRECTION = (f'<g {GLYPH_STROKE} stroke-width="1.6"><path d="M8 18.5 V5.5 M4.8 8.7 L8 5.5 L11.2 8.7"/>'
             '<path d="M16 5.5 V18.5 M12.8 15.3 L16 18.5 L19.2 15.3"/></g>')
RESET = (f'<g {GLYPH_STROKE}><circle cx="12" cy="12" r="5.5" stroke-width="1.5"/>'
         '<path d="M12 2.8 V5.4 M12 18.6 V21.2 M2.8 12 H5.4 M18.6 12 H21.2" stroke-width="1.6"/></g>'
         f'<circle cx="12" cy="12" r="1.7" fill="{GLYPH}"/>')


def view_button(glyph, selected):
    return (selected_tile() if selected else "") + glyph


for _normal, _selected, _glyph in ((412, 413, SPHERE), (418, 419, TILE), (416, 417, HALFBALL),
                                   (420, 421, LAYER), (431, 430, DIRECTION), (432, 433, RESET)):
    image(_normal, 24, 24)(lambda g=_glyph: view_button(g, False))
    image(_selected, 24, 24)(lambda g=_glyph: view_button(g, True))


# ------------------------------------------------------ converter window ---

def accent_button(state, width=70, height=35):
    """Start, Stop and Add: the caption is drawn over it in white."""
    fills = {"normal": (ACCENT_LIGHT, ACCENT), "hover": (ACCENT_HOVER_TOP, ACCENT_HOVER_BOTTOM),
             "pressed": (ACCENT_PRESSED_TOP, ACCENT_PRESSED_BOTTOM),
             "disabled": (DISABLED_FILL_TOP, DISABLED_FILL_BOTTOM)}[state]
    edge = {"normal": ACCENT_DARK, "hover": ACCENT, "pressed": "#08348F", "disabled": "#8B929C"}[state]
    body = defs(vgradient("fill", [(0, fills[0]), (1, fills[1])]))
    body += (f'<rect x="0.5" y="0.5" width="{width - 1}" height="{height - 1}" rx="5" '
             f'fill="url(#fill)" stroke="{edge}"/>')
    if state in ("normal", "hover"):
        body += (f'<path d="M5.5 1.5 H{width - 5.5}" stroke="#FFFFFF" stroke-opacity="0.28"/>')
    return body


@image(439, 70, 35)
def action_normal():
    return accent_button("normal")


@image(438, 70, 35)
def action_hover():
    return accent_button("hover")


@image(440, 70, 35)
def action_pressed():
    return accent_button("pressed")


@image(437, 70, 35)
def action_disabled():
    return accent_button("disabled")


def light_button(state, width, height, radius=4):
    """Browse, Open, Upload and the rotation buttons: light, with a dark caption."""
    fill_top, fill_bottom, edge = {
        "normal": ("#FFFFFF", "#F1F2F4", LIGHT_LINE),
        "hover": ("#FFFFFF", "#F6F8FC", ACCENT),
        "pressed": ("#DFE3E9", "#E8EBEF", "#98A1AD"),
        "disabled": ("#B7BDC5", "#B1B7BF", "#A1A7B0")}[state]
    gid = "light" + state
    return (defs(vgradient(gid, [(0, fill_top), (1, fill_bottom)])) +
            f'<rect x="0.5" y="0.5" width="{width - 1}" height="{height - 1}" rx="{radius}" '
            f'fill="url(#{gid})" stroke="{edge}"/>')


@image(353, 60, 28)
def plain_normal():
    return light_button("normal", 60, 28)


@image(352, 60, 28)
def plain_hover():
    return light_button("hover", 60, 28)


@image(351, 60, 28)
def plain_pressed():
    return light_button("pressed", 60, 28)


@image(399, 60, 28)
def plain_disabled():
    return light_button("disabled", 60, 28)


def upload_glyph(colour, dx=0, dy=0):
    return (f'<g transform="translate({dx} {dy})" fill="none" stroke="{colour}" stroke-width="1.6" '
            'stroke-linecap="round" stroke-linejoin="round">'
            '<path d="M11.5 22.5 H9.8 a4.3 4.3 0 0 1 -0.6 -8.55 a6.2 6.2 0 0 1 12 -1.6 '
            'a4.6 4.6 0 0 1 4.6 10.15 H23.5"/>'
            '<path d="M17.5 26 V16.5 M14 19.8 L17.5 16.3 L21 19.8"/></g>')


@image(457, 35, 35)
def upload():
    return light_button("normal", 35, 35) + upload_glyph(SLATE)


@image(458, 35, 35)
def upload_hover():
    return light_button("hover", 35, 35) + upload_glyph(ACCENT)


def rotation_button(angle):
    # An arrow that shows where the top of the picture goes.
    arrow = ('<path d="M18 9 L25 17 H21 V26.5 H15 V17 H11 Z" fill="#0D55E7" '
             'stroke="#0941B3" stroke-width="1" stroke-linejoin="round"/>')
    return light_button("normal", 36, 36, radius=5) + f'<g transform="rotate({angle} 18 18)">{arrow}</g>'


for _id, _angle in ((422, 0), (423, 180), (424, 270), (425, 90)):
    image(_id, 36, 36)(lambda a=_angle: rotation_button(a))


# ------------------------------------------------------ upload services ---

def service_button(width, name, glyph):
    """A neutral glyph on a slate tile with the service's name below."""
    x = (width - 36) / 2
    return (f'<rect x="{x}" y="2" width="36" height="36" rx="8" fill="{SLATE}"/>'
            f'<g transform="translate({x} 2)">{glyph}</g>'
            f'<text x="{width / 2}" y="54" font-family="{FONT}" font-size="10.5" '
            f'text-anchor="middle" fill="{SLATE}">{name}</text>')


VIDEO_SERVICE = ('<rect x="7" y="10" width="22" height="16" rx="3.5" fill="none" stroke="#FFFFFF" '
                 'stroke-width="1.8"/><path d="M15.5 14 L21.5 18 L15.5 22 Z" fill="#FFFFFF"/>')
SOCIAL_SERVICE = ('<g fill="#FFFFFF"><circle cx="14" cy="13.5" r="3.6"/>'
                  '<path d="M7 27 a7 7 0 0 1 14 0 z"/>'
                  '<circle cx="23" cy="14.5" r="3" fill-opacity="0.7"/>'
                  '<path d="M21.6 27 a6.2 6.2 0 0 0 -2.2 -7.2 a6 6 0 0 1 9.6 5 v2.2 z" fill-opacity="0.7"/></g>')
FILM_SERVICE = ('<rect x="9" y="8" width="18" height="20" rx="2" fill="#FFFFFF"/>'
                '<g fill="#3B4452"><rect x="10.5" y="10" width="2" height="2.2"/>'
                '<rect x="10.5" y="14.6" width="2" height="2.2"/><rect x="10.5" y="19.2" width="2" height="2.2"/>'
                '<rect x="10.5" y="23.8" width="2" height="2.2"/><rect x="23.5" y="10" width="2" height="2.2"/>'
                '<rect x="23.5" y="14.6" width="2" height="2.2"/><rect x="23.5" y="19.2" width="2" height="2.2"/>'
                '<rect x="23.5" y="23.8" width="2" height="2.2"/>'
                '<path d="M16 14.5 L21 18 L16 21.5 Z"/></g>')


@image(453, 50, 60)
def service_video():
    return service_button(50, "Youtube", VIDEO_SERVICE)


@image(450, 55, 60)
def service_social():
    return service_button(55, "Facebook", SOCIAL_SERVICE)


@image(452, 60, 60)
def service_film():
    return service_button(60, "Youku", FILM_SERVICE)


# ------------------------------------------------------- range slider ---
# 966 x 18, drawn one row above a 16-pixel control: rows 1 to 16 show.

GROOVE_Y, GROOVE_H = 7, 4


@image(434, 966, 18)
def range_track():
    return (f'<rect x="1" y="{GROOVE_Y}" width="964" height="{GROOVE_H}" rx="2" fill="#C3C8CF"/>'
            f'<rect x="1" y="{GROOVE_Y}" width="964" height="1" fill="#AEB4BC"/>')


def trim_handle(x, left):
    """A 13-pixel handle outside the selection, rounded on its outer side."""
    if left:
        path = f"M{x + 13} 1.5 H{x + 3.5} a3 3 0 0 0 -3 3 V13.5 a3 3 0 0 0 3 3 H{x + 13} Z"
        grips = (x + 5.5, x + 8.5)
    else:
        path = f"M{x} 1.5 H{x + 9.5} a3 3 0 0 1 3 3 V13.5 a3 3 0 0 1 -3 3 H{x} Z"
        grips = (x + 4.5, x + 7.5)
    lines = "".join(f'<path d="M{g} 6 V12" stroke="#FFFFFF" stroke-opacity="0.85"/>' for g in grips)
    return f'<path d="{path}" fill="url(#handle)" stroke="{ACCENT_DARK}"/>' + lines


@image(435, 966, 18)
def range_selected():
    return (defs(vgradient("handle", [(0, ACCENT_LIGHT), (1, ACCENT)])) +
            f'<rect x="13" y="{GROOVE_Y}" width="940" height="{GROOVE_H}" fill="{ACCENT}"/>' +
            trim_handle(0, True) + trim_handle(953, False))


@image(436, 3, 18)
def range_marker():
    # A dark line with a light edge each side: it reads on the light track
    # and on the blue selection alike.
    return ('<rect x="0" y="1" width="3" height="16" fill="#FFFFFF" fill-opacity="0.75"/>'
            '<rect x="1" y="1" width="1" height="16" fill="#1B1E23"/>')


# --------------------------------------------------------- idle picture ---

def globe_lines(cx, cy, r, colour, opacity):
    out = [f'<g fill="none" stroke="{colour}" stroke-opacity="{opacity}" stroke-width="1.6">',
           f'<circle cx="{cx}" cy="{cy}" r="{r}"/>']
    for k in (0.25, 0.55, 0.82):
        out.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{r * k:.2f}" ry="{r}"/>')
    for lat in (-60, -30, 0, 30, 60):
        y = cy - r * math.sin(math.radians(lat))
        half = r * math.cos(math.radians(lat))
        out.append(f'<ellipse cx="{cx}" cy="{y:.2f}" rx="{half:.2f}" ry="{half * 0.16:.2f}"/>')
    out.append("</g>")
    return "".join(out)


@image(463, 800, 800)
def idle_picture():
    # Seen through a window 512 pixels high at first (rows 144 to 655), and
    # whole in a larger one; it fades to the window's own near-black.
    return (defs('<radialGradient id="glow" cx="400" cy="380" r="400" gradientUnits="userSpaceOnUse">'
                 '<stop offset="0" stop-color="#132544"/><stop offset="0.45" stop-color="#0A1222"/>'
                 '<stop offset="0.92" stop-color="#010000"/><stop offset="1" stop-color="#010000"/>'
                 '</radialGradient>'
                 '<radialGradient id="orb" cx="360" cy="330" r="170" gradientUnits="userSpaceOnUse">'
                 f'<stop offset="0" stop-color="{ACCENT_LIGHT}" stop-opacity="0.55"/>'
                 f'<stop offset="1" stop-color="{ACCENT}" stop-opacity="0.05"/></radialGradient>') +
            '<rect width="800" height="800" fill="url(#glow)"/>'
            '<circle cx="400" cy="370" r="120" fill="url(#orb)"/>' +
            globe_lines(400, 370, 120, "#8FB4FF", 0.55) +
            f'<text x="400" y="548" font-family="{FONT}" font-size="22" text-anchor="middle" '
            'fill="#E8EDF5" letter-spacing="0.5">Nivaro Converter and Player</text>'
            f'<text x="400" y="580" font-family="{FONT}" font-size="14" text-anchor="middle" '
            'fill="#8C97A8">Open a 360° photo or video, or drop one here</text>')


# ------------------------------------------------------------- the icon ---

def application_icon(small=False):
    """The globe on a dark tile. Small sizes keep only the outline, the
    equator and one meridian, with strokes that stay a pixel wide."""
    stroke = 9 if small else 3.2
    lines = (f'<circle cx="64" cy="64" r="{44 - stroke / 2}"/>'
             f'<ellipse cx="64" cy="64" rx="{20 if small else 18}" ry="{44 - stroke / 2}"/>'
             f'<line x1="{20 + stroke / 2}" y1="64" x2="{108 - stroke / 2}" y2="64"/>')
    if not small:
        lines += '<ellipse cx="64" cy="64" rx="42.4" ry="16" stroke-opacity="0.55"/>'
    return (defs(vgradient("tile", [(0, "#2C313A"), (1, "#14171B")]),
                 '<radialGradient id="ball" cx="52" cy="50" r="52" gradientUnits="userSpaceOnUse">'
                 '<stop offset="0" stop-color="#4D88F6"/><stop offset="1" stop-color="#0A45BE"/>'
                 '</radialGradient>') +
            '<rect x="4" y="4" width="120" height="120" rx="26" fill="url(#tile)"/>'
            '<circle cx="64" cy="64" r="44" fill="url(#ball)"/>'
            f'<g fill="none" stroke="#FFFFFF" stroke-width="{stroke}">{lines}</g>')


ICON = (128, 128, application_icon)
# Sizes at which the icon is also rendered on its own, for window lists and
# desktop menus; the small ones from the simplified drawing.
ICON_SIZES = (16, 24, 32, 48, 64, 256)
SMALL_ICON = 32
# Sizes of the desktop's icon theme (hicolor), besides its scalable drawing.
DESKTOP_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
