#!/usr/bin/env python3
"""Makes the contact sheets of docs/ from the shipped files: one picture of every template's
first page and one of every header logo.

Each template gets a site built from the sample article by leafwright-cli (with the header logo
on every page, one matching the template's look, and the same feeds, ads, form and bottom
links as the browser check), served over HTTP; headless Chromium takes the first screen of
its first page at 1280 x 800. ImageMagick then writes
  docs/site-screenshots/<template>.jpg   that screen, 800 x 500,
  docs/contact-sheet-templates.jpg       every template, labelled, four to a row,
  docs/contact-sheet-logos.jpg           every logo of Themes/Images at full size, labelled.
Usage: contact_sheet.py --cli PATH/TO/leafwright-cli [--docs DIR]
"""

import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "site"))
import check_sites  # noqa: E402  the browser check's WebDriver client, projects and server

# The logo each template is shown with; any template not named gets the Garden Journal.
LOGOS = {
    "Blank-Framed": "plain-white.jpg", "Blank-White": "kitchen-notes.gif", "Harbor": "ocean-breeze.gif",
    "Meadow": "garden-journal.jpg", "Midnight": "city-lights.gif", "Newsprint": "book-nook.jpg",
    "Parchment": "coffee-house.jpg", "Sunrise": "sunrise-studio.gif",
    "Column-Sage": "herb-garden.jpg", "Column-Rose": "rose-garden.jpg", "Column-Ocean": "island-hopper.jpg",
    "Sidebar-Slate": "gadget-guide.jpg", "Sidebar-Forest": "mountain-trail.jpg", "Sidebar-Plum": "calm-yoga.jpg",
    "Magazine-Coral": "spice-route.gif", "Magazine-Teal": "travel-log.jpg", "Magazine-Mustard": "bee-keeping.jpg",
    "Newsletter-Navy": "pension-planner.gif", "Newsletter-Mint": "green-kitchen.gif",
    "Newsletter-Berry": "sweet-tooth.jpg", "Minimal-Paper": "paper-crafts.gif", "Minimal-Mono": "code-notes.gif",
    "Minimal-Sepia": "knit-and-purl.jpg", "Dark-Ember": "photo-walk.jpg", "Dark-Abyss": "star-gazer.jpg",
    "Dark-Moss": "weekend-cycling.gif", "Print-Report": "market-watch.gif", "Print-Ledger": "money-matters.gif",
    "Print-Journal": "study-hall.gif",
}
SCREEN = (1280, 800)


def montage(tiles, out, tile, columns, label_size, label=None):
    subprocess.run(["montage", *(["-label", label] if label else []), "-font", "DejaVu-Sans",
                    "-pointsize", str(label_size), *map(str, tiles), "-tile", f"{columns}x", "-geometry", f"{tile}+10+8",
                    "-background", "#f0f0f0", "-strip", "-quality", "82", str(out)], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="path of leafwright-cli")
    parser.add_argument("--assets", default=str(HERE.parent / "assets"))
    parser.add_argument("--docs", default=str(HERE.parent / "docs"))
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    args = parser.parse_args()
    assets, docs = pathlib.Path(args.assets).resolve(), pathlib.Path(args.docs).resolve()
    templates = sorted((assets / "Themes").glob("*.html"))
    logos = sorted(p for p in (assets / "Themes" / "Images").iterdir() if p.suffix in (".gif", ".jpg"))

    work = pathlib.Path(tempfile.mkdtemp(prefix="leafwright-sheet-"))
    app, sites, shots = work / "app", work / "www" / "sites", work / "shots"
    for folder in (app, sites, shots, work / "profile"):
        folder.mkdir(parents=True)
    server, host = check_sites.serve(work / "www")
    driver = None
    try:
        shutil.copy(assets / "RSS.INI", app / "RSS.INI")
        check_sites.write_projects(app, templates, assets, sites, host, logos=LOGOS, header_on_page=1, edges=False)
        driver = check_sites.WebDriver(args.chromedriver, args.chromium, work / "profile")
        # The window's height includes the browser's own bar: size it so the page gets SCREEN.
        driver.size(SCREEN[0], SCREEN[1])
        extra = SCREEN[1] - driver.run("return innerHeight")
        driver.size(SCREEN[0], SCREEN[1] + extra)
        (docs / "site-screenshots").mkdir(parents=True, exist_ok=True)
        pictures = []
        for template in templates:
            name = template.stem
            # Feeds and build stamps go to a cache of this run's own, not the user's.
            subprocess.run([args.cli, "--app-folder", str(app), "build", name], check=True, capture_output=True,
                           env={**os.environ, "XDG_CACHE_HOME": str(work / "cache")})
            index = (sites / name / "index.html").read_text(encoding="utf-8")
            first = re.search(r'href="([^"]+)">Page #1<', index).group(1)
            driver.open(f"http://{host}/sites/{urllib.parse.quote(name)}/{first}")
            driver.wait_loaded()
            for _ in range(100):
                if driver.run(check_sites.PAGE_FACTS)["feedItems"]:
                    break
                time.sleep(0.05)
            time.sleep(0.3)
            png = shots / f"{name}.png"
            driver.screenshot(png)
            jpg = docs / "site-screenshots" / f"{name}.jpg"
            subprocess.run(["convert", str(png), "-resize", "800x500", "-strip", "-quality", "80", str(jpg)], check=True)
            pictures.append(jpg)
            print(f"{name}: {jpg}")
        labelled = []
        for jpg in pictures:
            tile = shots / f"{jpg.stem}.miff"
            subprocess.run(["convert", str(jpg), "-resize", "400x250", "-set", "label", jpg.stem + ".html", str(tile)],
                           check=True)
            labelled.append(tile)
        montage(labelled, docs / "contact-sheet-templates.jpg", "400x250", 4, 15)
        montage([f"{p}[0]" for p in logos], docs / "contact-sheet-logos.jpg", "728x90", 2, 14, "%f")
        print(f"{docs / 'contact-sheet-templates.jpg'}: {len(pictures)} templates")
        print(f"{docs / 'contact-sheet-logos.jpg'}: {len(logos)} logos")
    finally:
        if driver:
            driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
