#!/usr/bin/env python3
"""Regenerates the application's artwork from its vector drawings.

Run from anywhere: python3 tools/artwork/make_artwork.py
It writes each drawing of skin_art.py as an SVG source into
tools/artwork/svg/, renders it with rsvg-convert (Debian's librsvg2-bin) into
resources/skin/<id>.png and, at twice the size, <id>@2x.png, lists them in
resources/skin.qrc and renders the application icon (resources/icons/464.png, and on its own
at the sizes of skin_art.ICON_SIZES). It also writes the desktop's icon
theme copy of the icon: resources/desktop/icons/hicolor/<N>x<N>/apps/ at the
sizes of skin_art.DESKTOP_ICON_SIZES and scalable/apps/ as SVG. The output
depends only on the drawings, rsvg-convert and the DejaVu fonts.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import skin_art  # noqa: E402

SVG_DIR = os.path.join(HERE, "svg")
SKIN_DIR = os.path.join(ROOT, "resources", "skin")
ICON_DIR = os.path.join(ROOT, "resources", "icons")
QRC = os.path.join(ROOT, "resources", "skin.qrc")
HICOLOR_DIR = os.path.join(ROOT, "resources", "desktop", "icons", "hicolor")
APP_ID = "org.nivaro.Player"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def render(svg_path, png_path, width, height):
    subprocess.run(["rsvg-convert", "--width", str(width), "--height", str(height),
                    "--output", png_path, svg_path], check=True)


def clear(folder, ending):
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            if name.endswith(ending):
                os.remove(os.path.join(folder, name))


def write_desktop_icons(svg_path, small_path):
    """The icon theme's copy: a PNG a size, and the full drawing as the
    scalable icon (it has no text and no references, so it needs nothing the
    desktop might lack)."""
    if os.path.isdir(HICOLOR_DIR):
        shutil.rmtree(HICOLOR_DIR)
    for size in skin_art.DESKTOP_ICON_SIZES:
        source = small_path if size <= skin_art.SMALL_ICON else svg_path
        folder = os.path.join(HICOLOR_DIR, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        render(source, os.path.join(folder, f"{APP_ID}.png"), size, size)
    scalable = os.path.join(HICOLOR_DIR, "scalable", "apps", f"{APP_ID}.svg")
    os.makedirs(os.path.dirname(scalable), exist_ok=True)
    shutil.copyfile(svg_path, scalable)


def main():
    if not shutil.which("rsvg-convert"):
        sys.exit("make_artwork: rsvg-convert is missing (Debian package librsvg2-bin)")
    clear(SVG_DIR, ".svg")
    clear(SKIN_DIR, ".png")
    entries = []
    for image_id in sorted(skin_art.IMAGES):
        width, height, draw = skin_art.IMAGES[image_id]
        svg_path = os.path.join(SVG_DIR, f"{image_id}.svg")
        write(svg_path, skin_art.document(width, height, draw()))
        os.makedirs(SKIN_DIR, exist_ok=True)
        for scale, suffix in ((1, ""), (2, "@2x")):
            name = f"{image_id}{suffix}.png"
            render(svg_path, os.path.join(SKIN_DIR, name), width * scale, height * scale)
            entries.append(f'    <file alias="{name}">skin/{name}</file>')
    write(QRC, "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/skin\">\n" +
          "\n".join(entries) + "\n  </qresource>\n</RCC>\n")

    width, height, draw = skin_art.ICON
    svg_path = os.path.join(SVG_DIR, "icon.svg")
    write(svg_path, skin_art.document(width, height, draw()))
    render(svg_path, os.path.join(ICON_DIR, "464.png"), width, height)
    render(svg_path, os.path.join(ICON_DIR, "464@2x.png"), width * 2, height * 2)
    small_path = os.path.join(SVG_DIR, "icon-small.svg")
    write(small_path, skin_art.document(width, height, draw(small=True)))
    for size in skin_art.ICON_SIZES:
        source = small_path if size <= skin_art.SMALL_ICON else svg_path
        render(source, os.path.join(ICON_DIR, f"464-{size}.png"), size, size)
    write_desktop_icons(svg_path, small_path)
    print(f"make_artwork: {len(skin_art.IMAGES)} skin images and the icon")


if __name__ == "__main__":
    main()
