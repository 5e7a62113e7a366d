#!/usr/bin/env python3
"""Builds a site from every shipped and sample template with leafwright-cli and reads it in headless Chromium.

Each template must be an HTML5 page in UTF-8 with a viewport, balanced tags and every
placeholder. For each template: the sample article is built (pages cut by characters, two feeds, a header
logo on every second page, keyword links, bottom links with a long unbroken link, a text ad, a
468 x 60 and a 300 x 250 ad, and the Form Builder's form), then the browser
  - opens index.html and finds one "Page #k" link per page,
  - follows "Next Page >>" to the last page and "<< Previous Page" back to the first,
  - on every page finds no link to a missing local file and no image that failed to load,
    shows no empty logo, and has no sideways scrolling at phone width (360 px),
  - served over HTTP, shows the feed box with the latest items of an RSS and an Atom feed,
  - at 360 px and at 1440 px, finds the form, both ads and the long link inside their boxes
    and the article's and the boxes' text at WCAG AA contrast,
  - opened from disk (where the browser may not read the feeds), still shows the feed link;
and with no feeds, a script address as feed or a missing logo, shows neither box nor logo.
A project with a site address is built as well: its sitemap.xml must validate against the
sitemaps.org schema (xmllint) and name only files that exist, and the browser reads the
canonical, previous, next, description and Open Graph tags in the head of a page.
With --screenshots DIR it also saves DIR/<template>.png of the second page (the first page
of the article shown with its header logo).

Talks to chromedriver's WebDriver HTTP interface with the standard library only.
Exit status: 0 all good, 1 a check failed, 2 the tools could not be run.
"""

import argparse
import base64
import functools
import html.parser
import http.server
import json
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
NEXT = "Next Page >>"
PREVIOUS = "<< Previous Page"
PHONE = (360, 780)
DESKTOP = (1280, 1000)
WIDE = (1440, 1000)

RSS_FEED = """<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Compost Corner News</title><link>http://HOST/</link>
<description>Test feed</description>
<item><title>Autumn leaves: start a leaf cage now</title><link>http://HOST/news/leaves.html</link></item>
<item><title>Worm bins on balconies</title><link>http://HOST/news/worms.html</link></item>
<item><title>Five browns you already own</title><link>http://HOST/news/browns.html</link></item>
</channel></rss>
"""

ATOM_FEED = """<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>Garden Almanac</title>
<id>urn:leafwright:test</id><updated>2026-01-01T00:00:00Z</updated>
<entry><title>Sowing under glass in February</title><link href="http://HOST/almanac/feb.html"/>
<id>urn:leafwright:1</id><updated>2026-01-01T00:00:00Z</updated></entry>
<entry><title>Mulching fruit bushes</title><link rel="alternate" href="/almanac/mulch.html"/>
<id>urn:leafwright:2</id><updated>2026-01-01T00:00:00Z</updated></entry>
</feed>
"""

# The Form Builder's form, character for character as the dialog writes it (a table with the
# form's start tag inside it), with four fields.
FORM_CODE = [
    "<table width='40%' bgcolor='#eeeeee' ><tr><td align=center colspan=2><font face=arial size=2>"
    "<b>Get the compost newsletter</b></font></td></tr><form action='https://example.com/subscribe'>"
    + "".join(f"<tr><td bgcolor='#FFFFFF' width='40%'><font face=arial size=1>{caption}</font></td>"
              f"<td bgcolor='#FFFFFF' width='60%'><input type=text name={name}></td></tr>"
              for caption, name in [("Your first name", "first"), ("Email address", "email"),
                                    ("Town", "town"), ("How big is your garden?", "garden")])
    + "<tr><td align=center colspan=2><input type=submit name=Submit value=Submit></td></tr></form></table>",
]
# A text ad, then the two commonest ad sizes as ad services deliver them: a 468 x 60 banner
# image and a 300 x 250 box in a frame (both served by the check's own server).
AFFILIATE_CODES = [
    '<p><strong>Sponsored:</strong> <a href="https://example.com/tools">Garden tools at fair prices</a></p>',
    '<p><a href="https://example.com/banner"><img src="http://HOST/ads/banner-468x60.svg" width="468" height="60" '
    'alt="Compost bins, 468 x 60 banner"></a></p>',
    '<iframe src="http://HOST/ads/box-300x250.html" width="300" height="250" scrolling="no" '
    'title="Advertisement"></iframe>',
]
LONG_LINK = ("https://example.com/guides/composting/" + "a-very-long-address-that-has-no-spaces-in-it-at-all-"
             "so-it-cannot-wrap-between-words/and-keeps-going/index.html")
BOTTOM_LINKS = [
    '<a href="index.html">All pages</a> | <a href="https://example.com/about">About us</a> | '
    '<a href="https://example.com/contact">Contact</a>',
    f'<a href="{LONG_LINK}">{LONG_LINK}</a>',
]
AD_FILES = {
    "banner-468x60.svg": '<svg xmlns="http://www.w3.org/2000/svg" width="468" height="60">'
                         '<rect width="468" height="60" fill="#2f6b2f"/><text x="16" y="38" font-size="22" '
                         'fill="#fff" font-family="sans-serif">Compost bins: 468 x 60</text></svg>',
    "box-300x250.html": '<!DOCTYPE html><meta charset="utf-8"><title>Ad</title><body style="margin:0">'
                        '<div style="width:300px;height:250px;background:#f2a541;font:20px sans-serif;'
                        'display:flex;align-items:center;justify-content:center">Ad 300 x 250</div></body>',
}
KEYWORD_LINKS = [
    "leaf mould,index.html|leaf mould",
    "brandling worms,https://en.wikipedia.org/wiki/Eisenia_fetida|brandling worms",
]

# One JavaScript pass over the page in the browser: every fact the checks need.
PAGE_FACTS = """
const facts = {links: [], badImages: [], shownEmptyImages: 0, next: null, previous: null};
for (const a of document.querySelectorAll('a[href]')) {
  const text = a.textContent.trim();
  facts.links.push({href: a.href, text: text});
  if (text === 'Next Page >>') facts.next = a.href;
  if (text === '<< Previous Page') facts.previous = a.href;
}
for (const img of document.images) {
  const src = img.getAttribute('src');
  const r = img.getBoundingClientRect();
  if (src === null || src.trim() === '') { if (r.width > 0 && r.height > 0) facts.shownEmptyImages++; }
  else if (!img.complete || img.naturalWidth === 0) facts.badImages.push(img.src);
}
const feed = document.querySelector('.lw-feed');
facts.feedShown = !!feed && !feed.hidden && feed.getBoundingClientRect().height > 0;
facts.feedHref = feed ? (feed.querySelector('h3 a') || {}).href || '' : '';
facts.feedItems = feed ? Array.from(feed.querySelectorAll('li')).map(li => li.textContent.trim()) : [];
facts.title = document.title;
facts.overflow = document.documentElement.scrollWidth - document.documentElement.clientWidth;
let article = null;
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let t = walker.nextNode(); t; t = walker.nextNode())
  if (!['SCRIPT', 'STYLE'].includes(t.parentElement.tagName) &&
      t.textContent.length >= 200 && (!article || t.textContent.length > article.textContent.length)) article = t;
facts.articleFontPx = article ? parseFloat(getComputedStyle(article.parentElement).fontSize) : 0;
facts.charset = document.characterSet;
facts.viewport = !!document.querySelector('meta[name=viewport]');
return facts;
"""


# The boxes of a page and what they hold, and the contrast of the text a reader reads.
# Each pasted piece must sit in the template's box for it: the form in .signup, the ads in
# .ad, the bottom links in .links; every element inside a box must lie inside the box's
# border, and the box inside the window. Contrast: the article's text and links and every
# text in the boxes, against the colour behind it (composited up the ancestors), at WCAG AA
# (4.5:1, or 3:1 for large text). Text over a background image cannot be measured: that is a
# fault for the article, and is passed over in the boxes.
BOX_FACTS = """
const long = arguments[0];
const out = {boxes: [], contrast: [], adWidth: null, width: document.documentElement.clientWidth};
const pieces = [
  ['the form', 'signup', document.querySelector('input[name=Submit]')],
  ['the 468x60 ad', 'ad', document.querySelector('img[src*="banner-468x60"]')],
  ['the 300x250 ad', 'ad', document.querySelector('iframe[src*="box-300x250"]')],
  ['the long link', 'links', Array.from(document.querySelectorAll('a')).find(a => a.href === long)],
];
const boxes = new Map();
for (const [what, cls, el] of pieces) {
  if (!el) { out.boxes.push(what + ' is missing'); continue; }
  const box = el.closest('.' + cls);
  if (!box) { out.boxes.push(what + ' is not inside an element of class "' + cls + '"'); continue; }
  if (!boxes.has(box)) boxes.set(box, {cls: cls, what: []});
  boxes.get(box).what.push(what);
  if (what === 'the 300x250 ad') out.adWidth = el.getBoundingClientRect().width;
}
for (const [box, {cls, what}] of boxes) {
  const name = 'the box of ' + what.join(' and ') + ' (.' + cls + ')';
  const r = box.getBoundingClientRect(), cs = getComputedStyle(box);
  if (r.width === 0 || r.height === 0) { out.boxes.push(name + ' is not shown'); continue; }
  if (r.left < -0.5 || r.right > out.width + 0.5)
    out.boxes.push(name + ' spans ' + Math.round(r.left) + '..' + Math.round(r.right) +
                   ' px, outside the window of ' + out.width + ' px');
  const inner = {left: r.left + parseFloat(cs.borderLeftWidth), right: r.right - parseFloat(cs.borderRightWidth),
                 top: r.top + parseFloat(cs.borderTopWidth), bottom: r.bottom - parseFloat(cs.borderBottomWidth)};
  const outside = [];
  for (const d of box.querySelectorAll('*'))
    for (const q of d.getClientRects())
      if ((q.width || q.height) && (q.left < inner.left - 0.5 || q.right > inner.right + 0.5 ||
                                   q.top < inner.top - 0.5 || q.bottom > inner.bottom + 0.5)) {
        outside.push('<' + d.tagName.toLowerCase() + '> at ' + Math.round(q.left) + '..' + Math.round(q.right) + ' px');
        break;
      }
  if (outside.length)
    out.boxes.push(name + ', ' + Math.round(inner.left) + '..' + Math.round(inner.right) + ' px inside its border, does not hold ' +
                   outside.length + ' element(s), the first ' + outside[0]);
}
const rgba = c => { const m = c.match(/rgba?\\(([^)]*)\\)/); if (!m) return null;
  const p = m[1].split(/[\\s,\\/]+/).filter(Boolean).map(Number); return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1]; };
const over = (top, under) => [0, 1, 2].map(i => top[i] * top[3] + under[i] * (1 - top[3])).concat([1]);
const behind = el => {
  const layers = [];
  for (let e = el; e; e = e.parentElement) {
    const cs = getComputedStyle(e);
    if (cs.backgroundImage !== 'none') return null;
    const c = rgba(cs.backgroundColor);
    if (c && c[3] > 0) { layers.push(c); if (c[3] >= 1) break; }
  }
  let colour = [255, 255, 255, 1];
  for (let i = layers.length - 1; i >= 0; i--) colour = over(layers[i], colour);
  return colour;
};
const lum = c => { const v = c.slice(0, 3).map(x => { x /= 255; return x <= 0.04045 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); });
  return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]; };
const seen = new Set();
const measure = (el, where, mustKnow) => {
  if (seen.has(el)) return; seen.add(el);
  const r = el.getBoundingClientRect();
  if (r.width === 0 || r.height === 0) return;
  const cs = getComputedStyle(el), back = behind(el);
  const label = where + ' <' + el.tagName.toLowerCase() + '> "' + el.textContent.trim().slice(0, 30) + '"';
  if (!back) { if (mustKnow) out.contrast.push(label + ': on a background image, contrast cannot be measured'); return; }
  const fore = over(rgba(cs.color), back);
  const a = lum(fore), b = lum(back), ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  const size = parseFloat(cs.fontSize), bold = parseInt(cs.fontWeight) >= 700;
  const least = size >= 24 || (bold && size >= 18.66) ? 3 : 4.5;
  if (ratio < least) out.contrast.push(label + ': ' + cs.color + ' on rgb(' + back.slice(0, 3).map(Math.round) + ') is ' +
                                       ratio.toFixed(2) + ':1, below ' + least + ':1');
};
const textParents = root => { const list = [];
  const w = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let t = w.nextNode(); t; t = w.nextNode())
    if (t.textContent.trim() && !['SCRIPT', 'STYLE'].includes(t.parentElement.tagName)) list.push(t.parentElement);
  return list; };
let article = null;
{ const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let t = w.nextNode(); t; t = w.nextNode())
    if (!['SCRIPT', 'STYLE'].includes(t.parentElement.tagName) && (!article || t.textContent.length > article.textContent.length)) article = t; }
if (article) {
  measure(article.parentElement, 'article text', true);
  for (const a of article.parentElement.querySelectorAll('a')) measure(a, 'article link', true);
}
for (const [cls, where] of [['signup', 'form box'], ['ad', 'ad box'], ['links', 'bottom links'], ['lw-feed', 'feed box']])
  for (const box of document.querySelectorAll('.' + cls))
    for (const el of textParents(box)) measure(el, where, false);
return out;
"""

class CheckFailed(Exception):
    pass


class WebDriver:
    """The few WebDriver commands the checks use."""

    def __init__(self, chromedriver, chromium, profile):
        self.port = free_port()
        self.process = subprocess.Popen(
            [chromedriver, f"--port={self.port}"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        for _ in range(100):
            try:
                self.call("GET", "/status")
                break
            except OSError:
                time.sleep(0.1)
        else:
            self.process.kill()
            raise RuntimeError("chromedriver did not start")
        # Scroll bars hidden, as on a phone: the page gets the whole width of the window.
        args = ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", f"--user-data-dir={profile}",
                f"--window-size={DESKTOP[0]},{DESKTOP[1]}"]
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": chromium, "args": args}}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            detail = json.loads(e.read() or b"{}").get("value", {})
            raise RuntimeError(f"WebDriver {method} {path}: {detail.get('message', e)}") from None

    def cmd(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def open(self, url):
        self.cmd("POST", "/url", {"url": url})

    def url(self):
        return self.cmd("GET", "/url")

    def run(self, script, *args):
        return self.cmd("POST", "/execute/sync", {"script": script, "args": list(args)})

    def click_link(self, text):
        found = self.cmd("POST", "/elements", {"using": "xpath", "value": f"//a[normalize-space(.)={xpath_literal(text)}]"})
        if not found:
            raise CheckFailed(f"no link \"{text}\" on {self.url()}")
        self.cmd("POST", f"/element/{found[0][ELEMENT]}/click", {})
        self.wait_loaded()

    def wait_loaded(self):
        for _ in range(200):
            if self.run("return document.readyState") == "complete":
                return
            time.sleep(0.05)

    def size(self, width, height):
        self.cmd("POST", "/window/rect", {"width": width, "height": height})

    def screenshot(self, path):
        path.write_bytes(base64.b64decode(self.cmd("GET", "/screenshot")))

    def quit(self):
        try:
            self.cmd("DELETE", "")
        except Exception:
            pass
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def xpath_literal(text):
    return "'" + text + "'" if "'" not in text else 'concat("' + '", "'.join(text.split('"')) + '")'


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    """Says nothing when the browser drops a connection it no longer needs."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def serve(www):
    """Serves the folder www (which holds the sites) on 127.0.0.1, with the test feeds in
    www/feeds and the ads in www/ads. Returns the running server and its host:port."""
    for folder in (www / "feeds", www / "ads"):
        folder.mkdir(parents=True, exist_ok=True)
    server = QuietServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(www)))
    host = f"127.0.0.1:{server.server_address[1]}"
    threading.Thread(target=server.serve_forever, daemon=True).start()
    (www / "feeds" / "news.rss").write_text(RSS_FEED.replace("HOST", host))
    (www / "feeds" / "almanac.atom").write_text(ATOM_FEED.replace("HOST", host))
    (www / "feeds" / "caf\u00e9 news.rss").write_text(RSS_FEED.replace("HOST", host))
    for file_name, text in AD_FILES.items():
        (www / "ads" / file_name).write_text(text)
    return server, host


def memo(lines):
    return "~$~".join(lines)


# Odd settings for the feed box and the logo, built with the first template:
# name -> (feeds, header logo or "").
EDGE_PROJECTS = {
    "edge-no-feeds": ([], ""),
    # a script address is refused; a byte that is not UTF-8 is still decoded
    "edge-odd-feeds": (["javascript:alert(1)", "http://HOST/feeds/caf\udce9 news.rss"], "missing-logo.gif"),
}


# The project built with a site address, and that address.
SEARCH_READY = "search-ready"
SITE_ADDRESS = "https://example.com/compost/"


def write_projects(app, templates, assets, sites, host, logos=None, header_on_page=2, edges=True):
    """Projects.ini with one project per template, as the window program would save it,
    plus the edge projects and the search-ready one. logos: template name -> header logo file
    name (default: the Garden Journal logo)."""
    feeds = [f"http://{host}/feeds/news.rss", f"http://{host}/feeds/almanac.atom"]
    images = assets / "Themes" / "Images"
    projects = [(t.stem, t, feeds, str(images / (logos or {}).get(t.stem, "garden-journal.jpg")), i % 2, "")
                for i, t in enumerate(templates)]
    for name, (edge_feeds, edge_logo) in EDGE_PROJECTS.items() if edges else []:
        projects.append((name, templates[0], [f.replace("HOST", host) for f in edge_feeds],
                         edge_logo and str(app / edge_logo), 1, ""))
    if edges:
        projects.append((SEARCH_READY, templates[0], feeds, str(images / "garden-journal.jpg"), 1, SITE_ADDRESS))
    out = []
    for name, template, feeds, logo, prefix_type, site_address in projects:
        out += [f"[{name}]",
                f"ProjectName={name} - Home Composting",
                f"ContentFile={assets / 'Sample' / 'Home-Composting.txt'}",
                f"PageTemplate={template}",
                f"OutputLocation={sites / name}",
                "CharsPerPage=3000",
                "ContentType=0",
                "PageBreak=",
                "FeedsList=" + "".join(f + "~$~" for f in feeds),
                "AffiliateCodes=" + memo(AFFILIATE_CODES).replace("HOST", host),
                "FormCode=" + memo(FORM_CODE),
                "BottomLinks=" + memo(BOTTOM_LINKS),
                "KeywordLinks=" + memo(KEYWORD_LINKS),
                "HeaderTitle=Home Composting",
                "HeaderSlogan=A practical guide for small gardens",
                "Prefix=compost",
                f"PrefixType={prefix_type}",
                f"HeaderLogo={logo}",
                f"HeaderOnPage={header_on_page}"]
        if site_address:
            out.append(f"SiteAddress={site_address}")
        out += ["LastRun=N/A", ""]
    (app / "Projects.ini").write_bytes("\r\n".join(out).encode("utf-8", "surrogateescape"))


def local_path(url, roots):
    """The file behind a file:// or local-server URL, or None for other places."""
    parts = urllib.parse.urlsplit(url)
    if parts.scheme == "file":
        return pathlib.Path(urllib.parse.unquote(parts.path))
    for prefix, folder in roots.items():
        if url.startswith(prefix):
            return folder / urllib.parse.unquote(urllib.parse.urlsplit(url).path).lstrip("/")
    return None


def check_page(driver, where, roots, problems, phone):
    facts = driver.run(PAGE_FACTS)
    for link in facts["links"]:
        path = local_path(link["href"], roots)
        if path is not None and not path.exists():
            problems.append(f"{where}: link \"{link['text']}\" leads to missing {path}")
    for src in facts["badImages"]:
        problems.append(f"{where}: image did not load: {src}")
    if facts["shownEmptyImages"]:
        problems.append(f"{where}: {facts['shownEmptyImages']} image(s) without a source are shown")
    if facts["charset"] != "UTF-8" or not facts["viewport"]:
        problems.append(f"{where}: charset {facts['charset']}, viewport meta {facts['viewport']}")
    if facts["articleFontPx"] and facts["articleFontPx"] < 15:
        problems.append(f"{where}: article text is {facts['articleFontPx']}px, too small to read")
    if phone and facts["overflow"] > 0:
        problems.append(f"{where}: scrolls sideways by {facts['overflow']}px at phone width")
    return facts


def walk_site(driver, name, site, roots, problems):
    """index.html, then Next to the end and Previous back to the start, checking each page."""
    index = site / "index.html"
    driver.open(index.as_uri())
    driver.wait_loaded()
    facts = check_page(driver, f"{name}/index.html", roots, problems, False)
    pages = [l["href"] for l in facts["links"] if l["text"].startswith("Page #")]
    if len(pages) < 3:
        problems.append(f"{name}: index.html lists {len(pages)} pages, expected several")
        return pages
    if len(set(pages)) != len(pages):
        problems.append(f"{name}: index.html links two pages to one file")
    if not facts["title"].startswith(name):
        problems.append(f"{name}: index title is \"{facts['title']}\"")

    driver.open(pages[0])
    driver.wait_loaded()
    seen = [driver.url()]
    while True:
        facts = check_page(driver, f"{name}/page {len(seen)}", roots, problems, False)
        if not facts["feedShown"] or not facts["feedHref"].startswith("http://"):
            problems.append(f"{name}/page {len(seen)}: feed box missing or without its link")
        if facts["next"] is None:
            break
        if len(seen) > len(pages):
            problems.append(f"{name}: \"{NEXT}\" runs past the last page")
            return pages
        driver.click_link(NEXT)
        seen.append(driver.url())
    if seen != pages:
        problems.append(f"{name}: \"{NEXT}\" visits {len(seen)} pages, the index lists {len(pages)}")
    back = [driver.url()]
    while driver.run(PAGE_FACTS)["previous"] is not None and len(back) <= len(pages):
        driver.click_link(PREVIOUS)
        back.append(driver.url())
    if back != list(reversed(seen)):
        problems.append(f"{name}: \"{PREVIOUS}\" does not lead back the same way")
    return pages


def check_phone(driver, name, site, pages, roots, problems):
    driver.size(*PHONE)
    for where, url in (("index.html", (site / "index.html").as_uri()), ("page 1", pages[0]), ("page 2", pages[1])):
        driver.open(url)
        driver.wait_loaded()
        check_page(driver, f"{name}/{where} (phone)", roots, problems, True)
    driver.size(*DESKTOP)


def check_boxes(driver, name, pages, site_url, problems):
    """At phone and wide desktop width, over HTTP with the feed box filled: every box holds
    the form, the ads and the long link, and the text reads at WCAG AA contrast. On the wide
    screen the 300 x 250 ad also shows at its full width."""
    for width, height in (PHONE, WIDE):
        driver.size(width, height)
        for k in (0, 1):
            page = pathlib.PurePosixPath(urllib.parse.urlsplit(pages[k]).path).name
            driver.open(site_url + page)
            driver.wait_loaded()
            for _ in range(100):
                if driver.run(PAGE_FACTS)["feedItems"]:
                    break
                time.sleep(0.05)
            facts = driver.run(BOX_FACTS, LONG_LINK)
            where = f"{name}/{page} at {width} px"
            problems.extend(f"{where}: {fault}" for fault in facts["boxes"] + facts["contrast"])
            if width == WIDE[0] and facts["adWidth"] is not None and facts["adWidth"] < 299.5:
                problems.append(f"{where}: the 300x250 ad is squeezed to {facts['adWidth']:.0f} px wide")
    driver.size(*DESKTOP)


def check_feeds(driver, name, pages, site_url, problems):
    """Over HTTP the feed box reads its feed: page 1 the RSS feed, page 2 the Atom feed."""
    expected = [["Autumn leaves: start a leaf cage now", "Worm bins on balconies", "Five browns you already own"],
                ["Sowing under glass in February", "Mulching fruit bushes"]]
    for k in (0, 1):
        driver.open(site_url + pathlib.PurePosixPath(urllib.parse.urlsplit(pages[k]).path).name)
        driver.wait_loaded()
        items = []
        for _ in range(100):
            items = driver.run(PAGE_FACTS)["feedItems"]
            if items:
                break
            time.sleep(0.05)
        if items != expected[k]:
            problems.append(f"{name}/page {k + 1} over HTTP: feed items {items}, expected {expected[k]}")


def check_edges(driver, sites, roots, problems):
    """No feeds and no logo: no feed box, no logo. A script feed address: no feed box. A feed
    address with a byte that is not UTF-8: the box links to it all the same."""
    hidden_box = ("const f = document.querySelector('.lw-feed');"
                  "return !f || (f.hidden && getComputedStyle(f.parentElement).display === 'none');")
    site = sites / "edge-no-feeds"
    for page in ("index.html", "compost1.html"):
        if not (site / page).exists():
            problems.append(f"edge-no-feeds: {page} was not built")
            continue
        driver.open((site / page).as_uri())
        driver.wait_loaded()
        check_page(driver, f"edge-no-feeds/{page}", roots, problems, False)
        if not driver.run(hidden_box):
            problems.append(f"edge-no-feeds/{page}: an empty feed box is shown")
    site = sites / "edge-odd-feeds"
    if not (site / "compost2.html").exists():
        problems.append("edge-odd-feeds: compost2.html was not built")
        return
    driver.open((site / "compost1.html").as_uri())
    driver.wait_loaded()
    check_page(driver, "edge-odd-feeds/compost1.html", roots, problems, False)
    if not driver.run(hidden_box):
        problems.append("edge-odd-feeds/compost1.html: a javascript: feed address is shown as a link")
    driver.open((site / "compost2.html").as_uri())
    driver.wait_loaded()
    facts = check_page(driver, "edge-odd-feeds/compost2.html", roots, problems, False)
    if not facts["feedShown"] or not facts["feedHref"].endswith("/feeds/caf%C3%A9%20news.rss"):
        problems.append(f"edge-odd-feeds/compost2.html: feed link is \"{facts['feedHref']}\"")


PLACEHOLDERS = ["%METATAGS%", "%JOBTITLE%", "%RSS%", "%HEADERIMAGE%", "%HEADER%", "%SLOGAN%", "%AFFILIATEFIRST%",
                "%FORMCODE%", "%BOTTOMLINKS%", "%ARTICLE%", "%PAGES%"]
REMOTE = re.compile(r"https?://\S*|//[\w.-]+\.\w+/\S*|url\([^)]*\)|@import[^;]*|@font-face|<link\b[^>]*|<script\b[^>]*\bsrc[^>]*",
                    re.IGNORECASE)
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class TagBalance(html.parser.HTMLParser):
    """Finds elements left open or closed out of order."""

    def __init__(self):
        super().__init__()
        self.open, self.faults = [], []

    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.faults.append(f"</{tag}> at line {self.getpos()[0]} closes <{self.open[-1] if self.open else ''}>")
        else:
            self.open.pop()


def check_template_source(template, problems):
    """What every shipped template promises before it is built: an HTML5 page in UTF-8 for
    phones, balanced tags, and every placeholder."""
    text = template.read_text(encoding="utf-8")
    head = text[:600].lower()
    if not head.startswith("<!doctype html>") or '<meta charset="utf-8">' not in head \
            or 'name="viewport"' not in head:
        problems.append(f"{template.name}: needs <!DOCTYPE html>, <meta charset=\"utf-8\"> and a viewport meta")
    for token in PLACEHOLDERS:
        if token not in text:
            problems.append(f"{template.name}: no {token}")
    # Styles inside the file, the reader's own fonts: a built site fetches nothing.
    for remote in REMOTE.finditer(text):
        problems.append(f"{template.name}: refers to something outside the file: {remote.group(0)}")
    balance = TagBalance()
    balance.feed(text)
    balance.close()
    problems.extend(f"{template.name}: {fault}" for fault in balance.faults)
    if balance.open:
        problems.append(f"{template.name}: elements left open: {balance.open}")


HEAD_TAGS = """
const attr = (selector, name) => { const e = document.head.querySelector(selector); return e ? e.getAttribute(name) : null; };
return {canonical: attr('link[rel=canonical]', 'href'), prev: attr('link[rel=prev]', 'href'),
        next: attr('link[rel=next]', 'href'), description: attr('meta[name=description]', 'content'),
        ogTitle: attr('meta[property="og:title"]', 'content'),
        ogDescription: attr('meta[property="og:description"]', 'content'),
        ogUrl: attr('meta[property="og:url"]', 'content'), ogImage: attr('meta[property="og:image"]', 'content'),
        title: document.title};
"""


def check_search_ready(driver, site, schema, problems):
    """sitemap.xml valid and naming only files that exist; robots.txt naming it; the tags of
    the second page read in the browser from its head."""
    import xml.etree.ElementTree as ElementTree
    name = SEARCH_READY
    sitemap = site / "sitemap.xml"
    if not sitemap.exists():
        problems.append(f"{name}: no sitemap.xml")
        return
    lint = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", str(schema), str(sitemap)],
                          capture_output=True, text=True)
    if lint.returncode != 0:
        problems.append(f"{name}: sitemap.xml does not validate: {lint.stderr.strip()}")
    ns = {"s": "http://www.sitemaps.org/schemas/sitemap/0.9"}
    locs = [e.text for e in ElementTree.parse(sitemap).getroot().findall("s:url/s:loc", ns)]
    for loc in locs:
        if not loc.startswith(SITE_ADDRESS) or not (site / urllib.parse.unquote(loc[len(SITE_ADDRESS):])).is_file():
            problems.append(f"{name}: sitemap names {loc}, which is not a file of the site")
    robots = (site / "robots.txt").read_text() if (site / "robots.txt").exists() else ""
    if f"Sitemap: {SITE_ADDRESS}sitemap.xml" not in robots:
        problems.append(f"{name}: robots.txt does not name the sitemap: {robots!r}")
    if len(locs) < 4 or locs[0] != SITE_ADDRESS + "index.html":
        problems.append(f"{name}: sitemap lists {locs}")
        return
    page = site / urllib.parse.unquote(locs[2][len(SITE_ADDRESS):])
    driver.open(page.as_uri())
    driver.wait_loaded()
    tags = driver.run(HEAD_TAGS)
    expected = {"canonical": locs[2], "prev": locs[1], "next": locs[3], "ogUrl": locs[2],
                "ogTitle": tags["title"], "ogImage": SITE_ADDRESS + "Images/garden-journal.jpg"}
    for key, value in expected.items():
        if tags[key] != value:
            problems.append(f"{name}/{page.name}: {key} is {tags[key]!r}, expected {value!r}")
    description = tags["description"] or ""
    if not description or len(description) > 155 or tags["ogDescription"] != description or "<" in description:
        problems.append(f"{name}/{page.name}: description {description!r}, og:description {tags['ogDescription']!r}")


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="path of leafwright-cli")
    parser.add_argument("--assets", default=str(here.parent.parent / "assets"), help="the assets folder")
    parser.add_argument("--template", action="append", help="check only this template (file name)")
    parser.add_argument("--screenshots", help="save a screenshot of each site into this folder")
    parser.add_argument("--phone", action="store_true", help="with --screenshots, also save <template>-phone.png")
    parser.add_argument("--keep", action="store_true", help="keep the work folder and print its path")
    parser.add_argument("--sitemap-schema", default=str(here.parent / "data" / "sitemap" / "sitemap.xsd"),
                        help="the sitemaps.org schema to validate sitemap.xml with")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    args = parser.parse_args()

    assets = pathlib.Path(args.assets).resolve()
    # The shipped templates and the sample templates users copy to start their own.
    templates = sorted((assets / "Themes").glob("*.htm*")) + sorted((assets / "Sample").glob("*.htm*"))
    if args.template:
        templates = [t for t in templates if t.name in args.template]
    if not templates:
        print("no templates to check", file=sys.stderr)
        return 2
    for tool in (args.chromium, args.chromedriver, args.cli):
        if not os.access(tool, os.X_OK):
            print(f"cannot run {tool}", file=sys.stderr)
            return 2

    work = pathlib.Path(tempfile.mkdtemp(prefix="leafwright-sites-"))
    app, sites, profile = work / "app", work / "www" / "sites", work / "profile"
    for folder in (app, sites, profile):
        folder.mkdir(parents=True)
    server, host = serve(work / "www")
    shutil.copy(assets / "RSS.INI", app / "RSS.INI")
    write_projects(app, templates, assets, sites, host)
    roots = {f"http://{host}/": work / "www"}

    problems = []
    for template in templates:
        check_template_source(template, problems)
    driver = None
    try:
        for name in [t.stem for t in templates] + list(EDGE_PROJECTS) + [SEARCH_READY]:
            run = subprocess.run([args.cli, "--app-folder", str(app), "build", name],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                problems.append(f"{name}: leafwright-cli exit {run.returncode}: {run.stderr.strip()}")
        driver = WebDriver(args.chromedriver, args.chromium, profile)
        for template in templates:
            name, site = template.stem, sites / template.stem
            if not (site / "index.html").exists():
                continue
            before = len(problems)
            pages = walk_site(driver, name, site, roots, problems)
            if len(pages) >= 3:
                check_phone(driver, name, site, pages, roots, problems)
                check_feeds(driver, name, pages, f"http://{host}/sites/{name}/", problems)
                check_boxes(driver, name, pages, f"http://{host}/sites/{name}/", problems)
                if args.screenshots:
                    shots = pathlib.Path(args.screenshots)
                    shots.mkdir(parents=True, exist_ok=True)
                    driver.open(f"http://{host}/sites/{name}/" + pathlib.PurePosixPath(
                        urllib.parse.urlsplit(pages[1]).path).name)
                    driver.wait_loaded()
                    time.sleep(0.5)
                    driver.screenshot(shots / f"{name}.png")
                    if args.phone:
                        driver.size(*PHONE)
                        driver.wait_loaded()
                        time.sleep(0.5)
                        driver.screenshot(shots / f"{name}-phone.png")
                        driver.size(*DESKTOP)
            print(f"{name}: {len(pages)} pages, {'ok' if len(problems) == before else 'PROBLEMS'}")
        before = len(problems)
        check_edges(driver, sites, roots, problems)
        print(f"feed box and logo edge cases: {'ok' if len(problems) == before else 'PROBLEMS'}")
        before = len(problems)
        check_search_ready(driver, sites / SEARCH_READY, pathlib.Path(args.sitemap_schema), problems)
        print(f"search-ready site: {'ok' if len(problems) == before else 'PROBLEMS'}")
    except (RuntimeError, OSError, CheckFailed) as e:
        problems.append(str(e))
    finally:
        if driver:
            driver.quit()
        server.shutdown()
        if args.keep:
            print(f"work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
