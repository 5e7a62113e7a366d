#!/usr/bin/env python3
"""Writes the generated page templates of Themes/: seven layouts, each in three colour schemes
and type pairings (Column-Sage.html, Sidebar-Slate.html, ...). The hand-made templates of
Themes/ (Meadow.html, Harbor.html, ...) are not touched.

Every template is a self-contained HTML5 page: its styles are inside it, its fonts are the
system's own, it reads on a 360-pixel phone and on a wide screen, and its boxes hold what
users paste into them: the Form Builder's table form, 468 x 60 and 300 x 250 ads, long
unbroken links. Before writing, the script checks every colour pair a reader meets (text on
its background, links, buttons, the header band) against the WCAG AA ratio of 4.5:1 and
stops on the first pair that fails.

    python3 assets/tools/make-templates.py          # write the files
    python3 assets/tools/make-templates.py --check  # exit 1 if a file differs from what it would write
    python3 assets/tools/make-templates.py --list   # file name and look, one a line
"""

import argparse
import pathlib
import sys

THEMES = pathlib.Path(__file__).resolve().parent.parent / "Themes"

# System font stacks only: nothing is fetched, every stack ends in a generic family.
FONTS = {
    "sans": 'system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,"Liberation Sans","DejaVu Sans",sans-serif',
    "humanist": '"Gill Sans","Gill Sans MT",Seravek,Calibri,"Trebuchet MS","DejaVu Sans",sans-serif',
    "grotesk": '"Helvetica Neue",Helvetica,Arial,"Liberation Sans",sans-serif',
    "narrow": '"Arial Narrow","Roboto Condensed","Liberation Sans Narrow","DejaVu Sans Condensed",sans-serif',
    "verdana": 'Verdana,Geneva,"DejaVu Sans",sans-serif',
    "georgia": 'Georgia,Cambria,"Liberation Serif","DejaVu Serif",serif',
    "charter": 'Charter,"Bitstream Charter","Sitka Text",Cambria,"DejaVu Serif",serif',
    "palatino": '"Palatino Linotype",Palatino,"Book Antiqua","URW Palladio L","DejaVu Serif",serif',
    "times": '"Times New Roman",Times,"Liberation Serif","DejaVu Serif",serif',
    "didone": 'Didot,"Bodoni 72","Bodoni MT","Hoefler Text","Times New Roman","Liberation Serif",serif',
    "slab": 'Rockwell,"Roboto Slab","Courier New","DejaVu Serif",serif',
    "mono": 'ui-monospace,"SF Mono",Menlo,Consolas,"Liberation Mono","DejaVu Sans Mono",monospace',
}


def scheme(name, look, **colours):
    return dict(name=name, look=look, **colours)


# Colours every layout uses. bg: the page; surface: behind the article; box: behind the side
# boxes; ink/muted: text; link; accent + on_accent: buttons; band + band_ink: the header
# (band may be a gradient, band_stops its colours for the contrast check); rule: lines;
# field: inputs. head/body: font stacks; size: body text size in pixels.
LAYOUTS = {}


def layout(name, summary):
    def register(fn):
        LAYOUTS[name] = (summary, fn)
        return fn
    return register


# The rules every generated template shares: boxes that hold whatever is pasted into them,
# the Form Builder's table form restyled to the template, the index table flowing on phones.
COMMON = """*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;background:var(--bg);color:var(--ink);font:var(--size)/var(--leading) var(--body)}
h1,h2,h3{font-family:var(--head)}
a{color:var(--link);text-underline-offset:.15em}
a:hover{color:var(--link-hover)}
:focus-visible{outline:3px solid var(--link);outline-offset:2px}
img,iframe,video,embed,object,ins,canvas,svg,table,input,select,textarea,button{max-width:100%}
img,video{height:auto}
img{border:0}
img[src=""]{display:none}
iframe{border:0;vertical-align:top}
.text,.box,footer{overflow-wrap:anywhere;min-width:0}
.text table{width:100%}
.text th{font-weight:normal;text-align:left;padding:.3rem .4rem}
@media (max-width:600px){.text table,.text tbody,.text tr{display:block}.text th{display:inline-block;min-width:6.5rem}}
.allpage{margin:.9rem 0 0;text-align:center;font-size:.95rem}
.pages:empty,.allpage:empty,.box:empty,.box.feed:has(>.lw-feed[hidden]){display:none}
.pages a{display:inline-block;margin:.25rem .15rem;padding:.55rem 1.1rem;text-decoration:none;background:var(--accent);color:var(--on-accent);border-radius:var(--radius);font:600 .95rem/1.3 var(--ui)}
.pages a:hover{background:var(--ink);color:var(--surface)}
.box{font-size:.95rem;line-height:1.55}
.box>:first-child,.box form>:first-child{margin-top:0}
.box>:last-child,.box form>:last-child{margin-bottom:0}
.ad{text-align:center}
.lw-feed h3{margin:0 0 .45rem;font-size:1.02rem}
.lw-feed ul{margin:0;padding-left:1.15rem}
.lw-feed li{margin:.25rem 0}
.signup table{width:100%;border-collapse:collapse;background:transparent}
.signup td{background:transparent;color:inherit;padding:.3rem .25rem;vertical-align:middle}
.signup font{font:inherit;color:inherit}
.signup input,.signup select,.signup textarea{font:inherit;color:var(--ink);background:var(--field);border:1px solid var(--rule);border-radius:var(--radius);padding:.4rem .55rem}
.signup input:not([type]),.signup input[type=text],.signup input[type=email],.signup select,.signup textarea{width:100%}
.signup input[type=submit],.signup button{background:var(--accent);color:var(--on-accent);border:0;font:600 .95rem/1.3 var(--ui);padding:.55rem 1.2rem;cursor:pointer}
.signup input[type=submit]:hover,.signup button:hover{background:var(--ink);color:var(--surface)}
footer .name{margin:.5rem 0 0}
"""

LOGO = '<img class="logo" src="%HEADERIMAGE%" alt="" onerror="this.style.display=\'none\'">'
FEED = '<div class="box feed">%RSS%</div>'
AD = '<div class="box ad">%AFFILIATEFIRST%</div>'
SIGNUP = '<div class="box signup">%FORMCODE%</div>'
FOOTER = '<footer><div class="links">%BOTTOMLINKS%</div><p class="name">%JOBTITLE%</p></footer>'


@layout("Column", "a centred column: the headline over a thin rule, the article on a card, feed, ad and form stacked under it")
def column(s):
    css = """header{max-width:46rem;margin:0 auto;padding:2.5rem 1.25rem 1.5rem;text-align:center}
header .logo{display:block;margin:0 auto 1.5rem;border-radius:var(--radius)}
header h1{margin:0;font-size:clamp(1.9rem,5.5vw,3rem);line-height:1.12;color:var(--heading);font-weight:700;letter-spacing:-.01em}
header p{margin:.6rem auto 0;max-width:34rem;color:var(--muted);font-size:1.1rem}
header::after{content:"";display:block;width:4.5rem;height:4px;margin:1.4rem auto 0;background:var(--accent);border-radius:2px}
.page{max-width:46rem;margin:0 auto;padding:0 1rem 1rem}
.card{background:var(--surface);border:1px solid var(--rule);border-radius:calc(var(--radius) * 2);padding:2rem clamp(1.1rem,5vw,3rem)}
.pages{margin:1.6rem 0 0;text-align:center}
.stack{display:grid;gap:1rem;margin:1.5rem 0 0}
.box{background:var(--box);border:1px solid var(--rule);border-left:5px solid var(--accent);border-radius:var(--radius);padding:1.1rem 1.3rem}
footer{max-width:46rem;margin:1.5rem auto 0;padding:1.5rem 1.25rem 2.5rem;text-align:center;color:var(--muted);font-size:.9rem;border-top:1px solid var(--rule)}
"""
    body = f"""<header>
{LOGO}
<h1>%HEADER%</h1>
<p>%SLOGAN%</p>
</header>
<div class="page">
<main class="card"><div class="text">%ARTICLE%</div><nav class="pages">%PAGES%</nav><p class="allpage">%ALLPAGE%</p></main>
<div class="stack">{FEED}{AD}{SIGNUP}</div>
</div>
{FOOTER}"""
    return css, body


@layout("Sidebar", "a header bar with the logo beside the headline, the article with a side column of feed, ad and form")
def sidebar(s):
    css = """.bar{background:var(--band);color:var(--band-ink);border-bottom:4px solid var(--accent)}
.bar .in{max-width:76rem;margin:0 auto;padding:1.5rem 1.25rem;display:flex;flex-wrap:wrap;align-items:center;gap:1rem 1.75rem}
.bar .logo{max-height:90px;width:auto;border-radius:var(--radius)}
.bar h1{margin:0;font-size:clamp(1.6rem,4vw,2.5rem);line-height:1.15;color:var(--band-ink)}
.bar p{margin:.3rem 0 0;color:var(--band-ink);opacity:.92;font-size:1.05rem}
.wrap{max-width:76rem;margin:2rem auto;padding:0 1.25rem;display:grid;grid-template-columns:minmax(0,1fr) 22rem;gap:2rem;align-items:start}
@media (max-width:940px){.wrap{grid-template-columns:minmax(0,1fr);margin-top:1.25rem}}
main{background:var(--surface);border:1px solid var(--rule);border-radius:var(--radius);min-width:0}
.text{padding:1.9rem clamp(1rem,4vw,2.6rem)}
.pages{border-top:1px solid var(--rule);padding:1rem 1.25rem;text-align:center}
aside{display:grid;gap:1.25rem;min-width:0}
.box{background:var(--box);border:1px solid var(--rule);border-top:4px solid var(--accent);border-radius:var(--radius);padding:1.1rem 1.2rem}
footer{background:var(--band);color:var(--band-ink);padding:1.75rem 1.25rem 2.25rem;text-align:center;font-size:.92rem}
footer a,footer a:hover{color:var(--band-ink)}
"""
    body = f"""<header class="bar"><div class="in">
{LOGO}
<div><h1>%HEADER%</h1><p>%SLOGAN%</p></div>
</div></header>
<div class="wrap">
<main><div class="text">%ARTICLE%</div><nav class="pages">%PAGES%</nav><p class="allpage">%ALLPAGE%</p></main>
<aside>{FEED}{AD}{SIGNUP}</aside>
</div>
{FOOTER}"""
    return css, body


@layout("Magazine", "a full-width coloured cover with a large headline, the article with a drop capital, feed, ad and form in a strip of cards")
def magazine(s):
    css = """.cover{background:var(--band);color:var(--band-ink);padding:clamp(2rem,6vw,4.5rem) 1.25rem clamp(2.5rem,7vw,5rem)}
.cover .in{max-width:64rem;margin:0 auto}
.cover .logo{display:block;margin:0 0 1.75rem;border-radius:var(--radius)}
.cover h1{margin:0;font-size:clamp(2.3rem,8vw,5rem);line-height:1.02;letter-spacing:-.03em;color:var(--band-ink);max-width:18ch;overflow-wrap:anywhere}
.cover p{margin:1rem 0 0;font:italic 1.2rem/1.45 var(--body);color:var(--band-ink);max-width:40rem;padding-left:1rem;border-left:4px solid var(--band-ink)}
main{max-width:64rem;margin:0 auto;padding:2.5rem 1.25rem 0}
main>*{max-width:42rem}
.text::first-letter{float:left;font:700 3.6em/.8 var(--head);margin:.06em .08em 0 0;color:var(--accent)}
.pages{margin:2rem 0 0;padding:1.25rem 0;border-top:2px solid var(--ink);text-align:center}
.strip{max-width:72rem;margin:2.5rem auto 0;padding:0 1.25rem;display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,22rem),1fr));gap:1.25rem;align-items:start}
.box{background:var(--box);border-radius:var(--radius);padding:1.25rem 1.35rem;border-bottom:4px solid var(--accent)}
footer{max-width:72rem;margin:2.5rem auto 0;padding:1.5rem 1.25rem 2.5rem;border-top:1px solid var(--rule);color:var(--muted);font-size:.9rem;display:flex;flex-wrap:wrap;justify-content:space-between;gap:.5rem 2rem}
footer .name{margin:0;font-weight:700;font-family:var(--head)}
"""
    body = f"""<header class="cover"><div class="in">
{LOGO}
<h1>%HEADER%</h1>
<p>%SLOGAN%</p>
</div></header>
<main><div class="text">%ARTICLE%</div><nav class="pages">%PAGES%</nav><p class="allpage">%ALLPAGE%</p></main>
<div class="strip">{FEED}{AD}{SIGNUP}</div>
{FOOTER}"""
    return css, body


@layout("Newsletter", "an e-mail newsletter: one narrow card on a tinted page, a coloured top edge, sections divided by rules")
def newsletter(s):
    css = """.mail{max-width:42rem;margin:2rem auto;background:var(--surface);border-top:8px solid var(--accent);border-radius:var(--radius);box-shadow:0 2px 18px rgba(0,0,0,.08)}
@media (max-width:700px){.mail{margin:0;border-radius:0}}
.head{padding:1.75rem clamp(1.1rem,5vw,2.5rem) 1.25rem;border-bottom:1px solid var(--rule);text-align:center}
.head .logo{display:block;margin:0 auto 1.25rem}
.head p{margin:0 0 .35rem;font:600 .8rem/1.4 var(--ui);letter-spacing:.14em;text-transform:uppercase;color:var(--muted)}
.head h1{margin:0;font-size:clamp(1.7rem,5vw,2.4rem);line-height:1.15;color:var(--heading)}
.text{padding:1.75rem clamp(1.1rem,5vw,2.5rem) .5rem}
.pages{padding:.5rem 1rem 1.5rem;text-align:center}
.box{margin:0 clamp(1.1rem,5vw,2.5rem);padding:1.25rem 0;border-top:1px dashed var(--rule)}
.box.signup{margin:0;padding:1.5rem clamp(1.1rem,5vw,2.5rem);background:var(--box);border-top:0;border-radius:0 0 var(--radius) var(--radius)}
footer{max-width:42rem;margin:0 auto 2.5rem;padding:0 1.25rem;text-align:center;color:var(--muted);font-size:.85rem}
"""
    body = f"""<div class="mail">
<header class="head">
{LOGO}
<p>%SLOGAN%</p>
<h1>%HEADER%</h1>
</header>
<main><div class="text">%ARTICLE%</div><nav class="pages">%PAGES%</nav><p class="allpage">%ALLPAGE%</p></main>
{AD}{FEED}{SIGNUP}
</div>
{FOOTER}"""
    return css, body


@layout("Minimal", "plain text and white space: a narrow measure, a small headline, boxes set off by hairlines only")
def minimal(s):
    css = """.page{max-width:38rem;margin:0 auto;padding:clamp(1.5rem,6vw,4.5rem) 1.25rem 2rem}
header{margin-bottom:2.5rem}
header .logo{display:block;margin:0 0 2rem}
header h1{margin:0;font-size:clamp(1.5rem,4vw,2rem);line-height:1.2;font-weight:700;color:var(--heading)}
header p{margin:.4rem 0 0;color:var(--muted)}
.pages{margin:2.5rem 0 0;display:flex;flex-wrap:wrap;justify-content:space-between;gap:.5rem}
.pages a{background:transparent;color:var(--link);padding:.35rem 0;border-bottom:2px solid var(--accent);border-radius:0}
.pages a:hover{background:transparent;color:var(--link-hover)}
.box{margin:2.5rem 0 0;padding-top:1.25rem;border-top:1px solid var(--rule)}
footer{margin-top:3rem;padding-top:1.25rem;border-top:1px solid var(--rule);color:var(--muted);font-size:.88rem}
"""
    body = f"""<div class="page">
<header>
{LOGO}
<h1>%HEADER%</h1>
<p>%SLOGAN%</p>
</header>
<main><div class="text">%ARTICLE%</div><nav class="pages">%PAGES%</nav><p class="allpage">%ALLPAGE%</p></main>
{FEED}{SIGNUP}{AD}
{FOOTER}
</div>"""
    return css, body


@layout("Dark", "a dark page with a coloured side panel that carries the logo, the headline and the boxes beside the article")
def dark(s):
    # The panel is two grid items, the header and the boxes, so that on a phone the article
    # comes straight after the headline and the boxes after the article.
    css = """.shell{display:grid;grid-template-columns:25rem minmax(0,1fr);grid-template-rows:auto 1fr auto;min-height:100vh}
.panel,.boxes{grid-column:1;background:var(--band);color:var(--band-ink);border-right:1px solid var(--rule);min-width:0}
.panel{padding:2rem 1.5rem 0}
.boxes{display:flex;flex-direction:column;gap:1rem;padding:2rem 1.5rem}
main{grid-column:2;grid-row:1/3;padding:clamp(1.5rem,5vw,3.5rem) clamp(1.1rem,5vw,3.5rem) 1rem;max-width:50rem;min-width:0}
@media (max-width:980px){.shell{grid-template-columns:minmax(0,1fr);grid-template-rows:none}
.panel,.boxes,main{grid-column:1;grid-row:auto;border-right:0}
.panel{padding-bottom:1.75rem;border-bottom:1px solid var(--rule)}
.boxes{border-top:1px solid var(--rule)}}
.panel .logo{display:block;margin:0 0 1.5rem;border-radius:var(--radius)}
.panel h1{margin:0;font-size:clamp(1.7rem,4vw,2.3rem);line-height:1.15;color:var(--band-ink)}
.panel p{margin:.5rem 0 0;color:var(--muted)}
.box{background:var(--box);border:1px solid var(--rule);border-radius:var(--radius);padding:1rem 1.1rem}
.lw-feed h3{color:var(--link)}
.pages{margin:2.25rem 0 0;padding-top:1.25rem;border-top:1px solid var(--rule)}
footer{grid-column:1/-1;padding:1.5rem;border-top:1px solid var(--rule);text-align:center;color:var(--muted);font-size:.9rem;background:var(--band)}
"""
    body = f"""<div class="shell">
<header class="panel">
{LOGO}
<h1>%HEADER%</h1>
<p>%SLOGAN%</p>
</header>
<main><div class="text">%ARTICLE%</div><nav class="pages">%PAGES%</nav><p class="allpage">%ALLPAGE%</p></main>
<aside class="boxes">{FEED}{AD}{SIGNUP}</aside>
{FOOTER}
</div>"""
    return css, body


@layout("Print", "a printed page: a white sheet on a grey desk, a letterhead with a heavy rule, justified text, notes in two columns")
def print_(s):
    css = """.sheet{max-width:52rem;margin:2.5rem auto;background:var(--surface);padding:clamp(1.25rem,6vw,4rem) clamp(1.1rem,7vw,4.5rem) 2.5rem;box-shadow:0 0 0 1px var(--rule),0 10px 30px rgba(0,0,0,.12)}
@media (max-width:760px){.sheet{margin:0;box-shadow:none}}
.letterhead{display:grid;gap:.75rem;padding-bottom:1rem;border-bottom:5px solid var(--accent);margin-bottom:.35rem}
.letterhead .logo{display:block}
.letterhead h1{margin:0;font-size:clamp(1.8rem,5vw,2.7rem);line-height:1.1;font-variant:small-caps;letter-spacing:.03em;color:var(--heading)}
.letterhead p{margin:0;font:italic 1.05rem/1.5 var(--body);color:var(--muted)}
.sub{border-top:1px solid var(--accent);margin-bottom:2rem}
.text{text-align:justify;hyphens:auto}
@media (max-width:600px){.text{text-align:left}}
.pages{margin:2rem 0 0;padding:.75rem 0;border-top:1px solid var(--rule);border-bottom:1px solid var(--rule);text-align:center}
.pages a{border-radius:0}
.notes{margin-top:2rem;display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,21rem),1fr));gap:1.5rem;align-items:start}
.box{border-top:2px solid var(--ink);padding-top:.8rem}
.box.signup{background:var(--box);border:1px solid var(--rule);border-top:2px solid var(--ink);padding:1rem 1.1rem}
footer{margin-top:2.5rem;padding-top:.75rem;border-top:1px solid var(--rule);display:flex;flex-wrap:wrap;justify-content:space-between;gap:.5rem 2rem;font-size:.85rem;color:var(--muted)}
footer .name{margin:0;font-variant:small-caps;letter-spacing:.05em}
@media print{body{background:#fff}.sheet{margin:0;box-shadow:none;max-width:none}.pages,.signup{display:none}}
"""
    body = f"""<div class="sheet">
<header class="letterhead">
{LOGO}
<h1>%HEADER%</h1>
<p>%SLOGAN%</p>
</header>
<div class="sub"></div>
<main><div class="text">%ARTICLE%</div><nav class="pages">%PAGES%</nav><p class="allpage">%ALLPAGE%</p></main>
<div class="notes">{FEED}{AD}{SIGNUP}</div>
{FOOTER}
</div>"""
    return css, body


# Three schemes for each layout: the file is <Layout>-<Scheme>.html.
SCHEMES = {
    "Column": [
        scheme("Sage", "sage green on warm white, Georgia text under sans headings",
               bg="#f6f4ee", surface="#ffffff", box="#fbfaf5", ink="#2a2f26", muted="#5b6354", heading="#2f4a2b",
               link="#35663a", link_hover="#1f3f23", accent="#4f7a3e", on_accent="#ffffff", rule="#dcdccf",
               field="#ffffff", head="sans", body="georgia", ui="sans", size=18, leading=1.75, radius="6px"),
        scheme("Rose", "dusty rose on blush, Palatino text and headings",
               bg="#fbf1f1", surface="#fffafa", box="#fff5f5", ink="#3b2a2e", muted="#6e5359", heading="#7a2f45",
               link="#9b2c4b", link_hover="#65172d", accent="#a8385a", on_accent="#ffffff", rule="#ecd3d8",
               field="#ffffff", head="palatino", body="palatino", ui="humanist", size=19, leading=1.7, radius="10px"),
        scheme("Ocean", "ocean blue on pale sky, sans text under Charter headings",
               bg="#eef5fa", surface="#ffffff", box="#f5fafd", ink="#1d2b36", muted="#4d5f6d", heading="#0d4a73",
               link="#0b5e91", link_hover="#063a5a", accent="#0b6aa2", on_accent="#ffffff", rule="#d3e2ec",
               field="#ffffff", head="charter", body="sans", ui="sans", size=17, leading=1.75, radius="8px"),
    ],
    "Sidebar": [
        scheme("Slate", "slate grey bar, amber edges, clean sans text",
               bg="#eef1f4", surface="#ffffff", box="#ffffff", ink="#1f2933", muted="#52606d", heading="#1f2933",
               link="#1d5fa0", link_hover="#0f3a63", accent="#d68a1c", on_accent="#1f2933", rule="#d5dbe1",
               field="#ffffff", band="#334155", band_ink="#ffffff", head="sans", body="sans", ui="sans",
               size=17, leading=1.7, radius="6px"),
        scheme("Forest", "deep forest green bar, Georgia text on ivory",
               bg="#f1f0e8", surface="#fffef9", box="#fbfaf2", ink="#26302a", muted="#56615a", heading="#1e3d2c",
               link="#1f6b45", link_hover="#0f3f27", accent="#2c6e49", on_accent="#ffffff", rule="#dcdccc",
               field="#ffffff", band="#1e3d2c", band_ink="#f4f1e4", head="georgia", body="georgia", ui="sans",
               size=18, leading=1.75, radius="4px"),
        scheme("Plum", "plum bar, lilac page, humanist sans text",
               bg="#f5f1f8", surface="#ffffff", box="#fcfaff", ink="#2b2433", muted="#5e5468", heading="#4b2363",
               link="#6b2f8f", link_hover="#44195c", accent="#7a3aa0", on_accent="#ffffff", rule="#e2d8ea",
               field="#ffffff", band="linear-gradient(120deg,#3f1d55,#6b2f8f)", band_stops=["#3f1d55", "#6b2f8f"],
               band_ink="#ffffff", head="humanist", body="humanist", ui="humanist", size=18, leading=1.7, radius="10px"),
    ],
    "Magazine": [
        scheme("Coral", "coral cover, black Didone headline type, Georgia text",
               bg="#ffffff", surface="#ffffff", box="#fff3ef", ink="#222222", muted="#5c5552", heading="#222222",
               link="#b0361a", link_hover="#6e1f0d", accent="#c2401f", on_accent="#ffffff", rule="#eadcd6",
               field="#ffffff", band="#ff7f5c", band_ink="#1e1412", head="didone", body="georgia", ui="grotesk",
               size=18, leading=1.75, radius="2px"),
        scheme("Teal", "deep teal cover, white grotesque headline, Charter text",
               bg="#fbfcfc", surface="#fbfcfc", box="#eaf4f3", ink="#1b2626", muted="#4d5c5b", heading="#0c4a48",
               link="#0b6b66", link_hover="#053f3c", accent="#0f7a74", on_accent="#ffffff", rule="#d5e4e2",
               field="#ffffff", band="#0b4f4c", band_ink="#ffffff", head="grotesk", body="charter", ui="grotesk",
               size=18, leading=1.75, radius="4px"),
        scheme("Mustard", "mustard cover, slab headline, sans text",
               bg="#fffdf6", surface="#fffdf6", box="#fbf3d8", ink="#26231b", muted="#5a5443", heading="#26231b",
               link="#7a4d00", link_hover="#4a2f00", accent="#26231b", on_accent="#ffd45c", rule="#e8dfbf",
               field="#ffffff", band="#f2c230", band_ink="#26231b", head="slab", body="sans", ui="sans",
               size=17, leading=1.75, radius="0"),
    ],
    "Newsletter": [
        scheme("Navy", "navy top edge, white card on blue-grey, Verdana text",
               bg="#e8edf3", surface="#ffffff", box="#f2f5f9", ink="#1e2835", muted="#556272", heading="#14305a",
               link="#1b4f9c", link_hover="#0e2f60", accent="#14305a", on_accent="#ffffff", rule="#d4dce6",
               field="#ffffff", head="georgia", body="verdana", ui="verdana", size=16, leading=1.75, radius="6px"),
        scheme("Mint", "mint top edge on soft green, sans text under Georgia headings",
               bg="#e6f4ee", surface="#ffffff", box="#eef8f3", ink="#1f2d27", muted="#4f6259", heading="#135440",
               link="#0f6b50", link_hover="#07402f", accent="#13795b", on_accent="#ffffff", rule="#cfe5da",
               field="#ffffff", head="georgia", body="sans", ui="sans", size=17, leading=1.75, radius="10px"),
        scheme("Berry", "berry red top edge, rounded card on pink-grey, Trebuchet text",
               bg="#f4e9ee", surface="#ffffff", box="#fbf1f5", ink="#2f2228", muted="#66515b", heading="#8a1d48",
               link="#a3245a", link_hover="#65102f", accent="#a3245a", on_accent="#ffffff", rule="#ecd5df",
               field="#ffffff", head="humanist", body="humanist", ui="humanist", size=17, leading=1.75, radius="14px"),
    ],
    "Minimal": [
        scheme("Paper", "black on off-white paper, all Georgia, one red accent",
               bg="#fcfbf8", surface="#fcfbf8", box="#fcfbf8", ink="#1c1c1c", muted="#5e5e5e", heading="#1c1c1c",
               link="#1c1c1c", link_hover="#b3261e", accent="#b3261e", on_accent="#ffffff", rule="#dedad2",
               field="#ffffff", head="georgia", body="georgia", ui="georgia", size=19, leading=1.8, radius="2px"),
        scheme("Mono", "typewriter look: monospaced headings and page links, sans text on white",
               bg="#ffffff", surface="#ffffff", box="#ffffff", ink="#202124", muted="#5f6368", heading="#202124",
               link="#1a56c4", link_hover="#0b327a", accent="#1a56c4", on_accent="#ffffff", rule="#e0e0e0",
               field="#ffffff", head="mono", body="sans", ui="mono", size=17, leading=1.8, radius="0"),
        scheme("Sepia", "brown ink on sepia, Palatino throughout",
               bg="#f4ecd8", surface="#f4ecd8", box="#f4ecd8", ink="#3b2f20", muted="#6b5a42", heading="#3b2f20",
               link="#7c3a10", link_hover="#4d2205", accent="#7c3a10", on_accent="#fff8ea", rule="#d9c8a4",
               field="#fffaf0", head="palatino", body="palatino", ui="palatino", size=19, leading=1.8, radius="3px"),
    ],
    "Dark": [
        scheme("Ember", "charcoal page, ember-orange links and buttons, sans text",
               bg="#17181b", surface="#17181b", box="#24262b", ink="#e4e2de", muted="#a8a49c", heading="#ffffff",
               link="#ffa566", link_hover="#ffd1ad", accent="#ff9a4d", on_accent="#1b1209", rule="#34363c",
               field="#111214", band="#202125", band_ink="#ffffff", head="sans", body="sans", ui="sans",
               size=17, leading=1.75, radius="8px"),
        scheme("Abyss", "midnight navy, cyan links, Georgia text",
               bg="#0c1424", surface="#0c1424", box="#14203a", ink="#dbe4f3", muted="#9aa9c2", heading="#ffffff",
               link="#6cd4ff", link_hover="#b5ebff", accent="#5cc8f5", on_accent="#06101f", rule="#23314f",
               field="#08101d", band="#101a30", band_ink="#ffffff", head="sans", body="georgia", ui="sans",
               size=18, leading=1.75, radius="6px"),
        scheme("Moss", "dark moss green, lime accents, humanist sans text",
               bg="#141a14", surface="#141a14", box="#1e271e", ink="#dfe6da", muted="#a2ad9b", heading="#f2f7ee",
               link="#b5e36b", link_hover="#dcf5b0", accent="#a6d65a", on_accent="#142006", rule="#2e3a2d",
               field="#0e130e", band="#1a221a", band_ink="#f2f7ee", head="humanist", body="humanist", ui="humanist",
               size=18, leading=1.75, radius="12px"),
    ],
    "Print": [
        scheme("Report", "a business report: black on white, red rule, Times text under Arial headings",
               bg="#d9dadc", surface="#ffffff", box="#f5f5f5", ink="#1a1a1a", muted="#555555", heading="#1a1a1a",
               link="#a3161a", link_hover="#5e0b0e", accent="#a3161a", on_accent="#ffffff", rule="#cfcfcf",
               field="#ffffff", head="grotesk", body="times", ui="grotesk", size=18, leading=1.65, radius="0"),
        scheme("Ledger", "a ledger: green-black ink, green rules, Georgia text under narrow headings",
               bg="#cfd8d0", surface="#fbfdf8", box="#eef4ea", ink="#1d2a22", muted="#4e5d53", heading="#1d3b2a",
               link="#1e6140", link_hover="#0e3a24", accent="#2a6b48", on_accent="#ffffff", rule="#c7d4c6",
               field="#ffffff", head="narrow", body="georgia", ui="narrow", size=18, leading=1.7, radius="0"),
        scheme("Journal", "a scholarly journal: blue-black ink on cream, Palatino throughout",
               bg="#d6d2c8", surface="#fffdf7", box="#f6f1e4", ink="#1c2330", muted="#545b68", heading="#1c2a4a",
               link="#23407a", link_hover="#10244d", accent="#23407a", on_accent="#ffffff", rule="#ddd5c2",
               field="#ffffff", head="palatino", body="palatino", ui="palatino", size=19, leading=1.7, radius="0"),
    ],
}


def luminance(colour):
    c = colour.lstrip("#")
    rgb = [int(c[i:i + 2], 16) / 255 for i in (0, 2, 4)]
    lin = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in rgb]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def check_contrast(file_name, layout_name, s):
    """Every pair of text and background a reader meets, at WCAG AA for body text (4.5:1)."""
    band = s.get("band_stops") or ([s["band"]] if "band" in s else [])
    pairs = []
    for back in ("bg", "surface", "box"):
        for fore in ("ink", "muted", "link", "link_hover", "heading"):
            pairs.append((fore, back, s[fore], s[back]))
    pairs += [("ink", "field", s["ink"], s["field"]), ("on_accent", "accent", s["on_accent"], s["accent"]),
              ("surface", "ink", s["surface"], s["ink"])]
    # Only the dark layout sets muted text (sub-headline, footer) on its band.
    on_band = ("band_ink", "muted") if layout_name == "Dark" else ("band_ink",)
    pairs += [(fore, "band", s[fore], stop) for stop in band for fore in on_band]
    checks = [(pair, 4.5) for pair in pairs]
    if layout_name == "Magazine":  # the drop capital, large text: 3:1
        checks.append((("accent", "surface", s["accent"], s["surface"]), 3.0))
    for (fore, back, a, b), least in checks:
        ratio = contrast(a, b)
        if ratio < least:
            raise SystemExit(f"{file_name}: {fore} {a} on {back} {b} has contrast {ratio:.2f}, below {least}")


def render(layout_name, s):
    summary, fn = LAYOUTS[layout_name]
    css, body = fn(s)
    dark = layout_name == "Dark"
    variables = [f"--bg:{s['bg']}", f"--surface:{s['surface']}", f"--box:{s['box']}", f"--ink:{s['ink']}",
                 f"--muted:{s['muted']}", f"--heading:{s['heading']}", f"--link:{s['link']}",
                 f"--link-hover:{s['link_hover']}", f"--accent:{s['accent']}", f"--on-accent:{s['on_accent']}",
                 f"--rule:{s['rule']}", f"--field:{s['field']}"]
    if "band" in s:
        variables += [f"--band:{s['band']}", f"--band-ink:{s['band_ink']}"]
    variables += [f"--head:{FONTS[s['head']]}", f"--body:{FONTS[s['body']]}", f"--ui:{FONTS[s['ui']]}",
                  f"--size:{s['size']}px", f"--leading:{s['leading']}", f"--radius:{s['radius']}"]
    if dark:
        variables.append("color-scheme:dark")
    root = ":root{" + ";".join(variables) + "}\n"
    meta_dark = '<meta name="color-scheme" content="dark">\n' if dark else ""
    comment = (f"/* {layout_name}-{s['name']}: {summary}; {s['look']}.\n"
               "   Made by assets/tools/make-templates.py: change that script, not this file. */\n")
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            f"{meta_dark}<title>%JOBTITLE%</title>%METATAGS%\n<style>\n{comment}{root}{COMMON}{css}</style>\n</head>\n"
            f"<body>\n{body}\n</body>\n</html>\n")


def templates():
    """(file name, text, look) for every generated template, in a fixed order."""
    out = []
    for layout_name, schemes in SCHEMES.items():
        for s in schemes:
            file_name = f"{layout_name}-{s['name']}.html"
            check_contrast(file_name, layout_name, s)
            out.append((file_name, render(layout_name, s), f"{LAYOUTS[layout_name][0]}; {s['look']}"))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the files instead of writing them")
    parser.add_argument("--list", action="store_true", help="print each file name and its look")
    parser.add_argument("--out", default=str(THEMES), help="the Themes folder")
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    stale = []
    for file_name, text, look in templates():
        path = out / file_name
        if args.list:
            print(f"{file_name}\t{look}")
        elif args.check:
            if not path.is_file() or path.read_text(encoding="utf-8") != text:
                stale.append(file_name)
        else:
            path.write_text(text, encoding="utf-8", newline="\n")
    if stale:
        print("out of date (run assets/tools/make-templates.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    if not args.check and not args.list:
        print(f"{len(templates())} templates written to {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
