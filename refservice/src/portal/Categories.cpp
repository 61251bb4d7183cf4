/*
 * Decides which playlist groups appear on which player page. The fixed table behind PlayerPages()
 * drives both steps: ParseCategorySetting accepts only its paths, and MapCategories walks it in
 * order and returns one entry per page. A group named in a setting is withheld from the automatic
 * assignment, so MapCategories needs all parsed settings at once.
 */
#include "portal/Categories.h"

#include <algorithm>
#include <set>

namespace jc::ref::portal {

const std::vector<CategoryPage>& PlayerPages() {
    static const std::vector<CategoryPage> pages = {
        {"/cmp.swf", "经典电视剧"}, {"/dy/cmp.swf", "影视在线"}, {"/yy/cmp.swf", "音乐视听"},
        {"/zy/cmp.swf", "综艺在线"}, {"/56/cmp.swf", "美女直播"},  {"/av/av.swf", "十八禁片"}};
    return pages;
}

const CategoryPage& LivePage() {
    static const CategoryPage page = {"/tv/?s", "电视直播"};
    return page;
}

const char* ParkingPath() { return "/cs.htm"; }

namespace {
std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}
}  // namespace

bool ParseCategorySetting(const std::string& text, std::pair<std::string, std::vector<std::string>>& out,
                          std::string& error) {
    size_t eq = text.find('=');
    // Without '=' eq is npos and substr takes the whole text; the check below then rejects it even
    // if it equals a page path.
    std::string path = Trimmed(text.substr(0, eq));
    bool known = std::any_of(PlayerPages().begin(), PlayerPages().end(),
                             [&](const CategoryPage& p) { return path == p.path; });
    if (eq == std::string::npos || !known) {
        error = "bad category '" + text + "' (expected PATH = GROUP|GROUP..., PATH one of the player pages)";
        return false;
    }
    out.first = path;
    out.second.clear();
    std::string rest = text.substr(eq + 1);
    size_t start = 0;
    // The <= allows one more round after a trailing bar or on an empty right side; empty pieces
    // are dropped, so "A||B|" gives A and B. An empty list is still a valid setting.
    while (start <= rest.size()) {
        size_t bar = rest.find('|', start);
        std::string g = Trimmed(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!g.empty()) out.second.push_back(g);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return true;
}

std::vector<CategoryGroups> MapCategories(
    const Playlist& playlist, const std::vector<std::pair<std::string, std::vector<std::string>>>& settings) {
    std::vector<CategoryGroups> out;
    std::set<std::string> named;
    for (const auto& s : settings) named.insert(s.second.begin(), s.second.end());
    std::vector<std::string> free;
    for (const auto& g : playlist.groups)
        if (!named.count(g)) free.push_back(g);
    size_t next = 0;
    for (const auto& page : PlayerPages()) {
        CategoryGroups c{page.path, {}};
        // Searching from the back makes the last setting for a path win. One with no groups leaves
        // its page empty and uses up no free group.
        auto set = std::find_if(settings.rbegin(), settings.rend(), [&](const auto& s) { return s.first == page.path; });
        if (set != settings.rend())
            c.groups = set->second;
        else if (next < free.size())
            c.groups.push_back(free[next++]);
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace jc::ref::portal
