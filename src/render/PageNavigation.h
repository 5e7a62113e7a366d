#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cut/ContentCutter.h"

namespace leafwright {

// Page file names, the links between pages and the index page's table.

// A page name by numbers: prefix as typed + h in decimal + ".html".
std::string PageNameByNumber(std::string_view prefix, std::uint64_t h);

// The name of the page holding the whole article: prefix as typed + "all" + ".html", cleaned as
// every page name is (a file of the output folder itself, at most 255 bytes).
std::string AllPageName(std::string_view prefix);

// The most bytes a page name prefix may hold: every page's number and ".html" still fit after it
// in a file name, so no name is cut into the prefix and none meets another.
inline constexpr std::size_t kMaxPrefixBytes = 230;

// Why `prefix` can't begin the page names: it holds more than kMaxPrefixBytes (the message names
// the value); empty when it can.
std::string PrefixFault(std::string_view prefix);

// A page name by text: prefix as typed + "_" before each word, every byte of that part that is
// not A-Z, a-z or 0-9 turned into "_", + ".html".
std::string PageNameByText(std::string_view prefix, const std::vector<std::string_view>& words);

// Hands out the page names of one build so that two pages never share a file: a name taken
// earlier in the build (or "index.html", which the index page takes) gets "_" and the page
// number before ".html".
class PageNames {
public:
    PageNames();
    // Keeps `name` from every page of the build (the whole-article page takes it).
    void Reserve(std::string name) { taken_.insert(std::move(name)); }
    std::string Claim(std::string name, std::uint64_t h);

private:
    std::unordered_set<std::string> taken_;
};

// How the pages of a build are named (PrefixType): after their text or by their number.
enum class PageNaming { ByText, ByNumbers };

// One page's article as cut and its file name, unique within the build.
struct NamedPage {
    std::string name;
    std::string article;
};

// Cuts page h and names it (`prefix` as typed): by number, by the first words still to be cut
// (cutting by words), by its first words as cutting by words shows them (by paragraphs), or by
// the first words of its article (cutting by characters).
NamedPage CutNamedPage(
    ContentCutter& cutter, std::uint64_t h, PageNaming naming, std::string_view prefix, PageNames& names);

// The navigation of a page from the names of the pages before and after it; an empty name
// means there is none. Two pages on one line, four "&nbsp;" between the links.
std::string NavigationText(std::string_view previous, std::string_view next);

// The index page's table: ceil(n / 4) rows of four cells, one line, "Page #k" links to the
// pages in order and "&nbsp;" cells filling the last row.
std::string PagesTable(const std::vector<std::string>& names);

} // namespace leafwright
