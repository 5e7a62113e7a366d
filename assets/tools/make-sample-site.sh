#!/usr/bin/env bash
# Builds Sample/Composting-Site: the sample article made into a site with the Meadow template,
# to show what a finished site looks like. Usage: make-sample-site.sh PATH/TO/leafwright-cli
set -euo pipefail
cli="$(realpath "$1")"
assets="$(cd "$(dirname "$0")/.." && pwd)"
site="$assets/Sample/Composting-Site"
app="$(mktemp -d)"
trap 'rm -rf "$app"' EXIT
cp "$assets/RSS.INI" "$app/RSS.INI"
rm -rf "$site"
{
  printf '[Composting]\r\n'
  printf 'ProjectName=Home Composting - a Leafwright sample site\r\n'
  printf 'ContentFile=%s\r\n' "$assets/Sample/Home-Composting.txt"
  printf 'PageTemplate=%s\r\n' "$assets/Themes/Meadow.html"
  printf 'OutputLocation=%s\r\n' "$site"
  printf 'CharsPerPage=3000\r\nContentType=0\r\nPageBreak=\r\nFeedsList=\r\n'
  printf 'AffiliateCodes=<p><strong>Your ad here.</strong> Affiliate or ad code from step 2 shows in this box on every page.</p>\r\n'
  printf 'FormCode=<form action="#" method="post"><p><strong>Sign-up form</strong></p>~$~<p>Email: <input type="text" name="email"></p>~$~<p><input type="submit" value="Subscribe"></p></form>\r\n'
  printf 'BottomLinks=<a href="index.html">All pages</a> | Made with Leafwright\r\n'
  printf 'KeywordLinks=leaf mould,index.html|leaf mould\r\n'
  printf 'HeaderTitle=Home Composting\r\nHeaderSlogan=A practical guide for small gardens\r\n'
  printf 'Prefix=composting-\r\nPrefixType=1\r\n'
  printf 'HeaderLogo=%s\r\nHeaderOnPage=1\r\nAllPage=1\r\nLastRun=N/A\r\n' "$assets/Themes/Images/garden-journal.jpg"
} > "$app/Projects.ini"
"$cli" --app-folder "$app" build Composting
