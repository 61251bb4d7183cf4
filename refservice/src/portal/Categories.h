// Which playlist groups feed which page of the client's category bars. The operator names the
// groups of a category path; the paths left unnamed take the groups nobody named, first come
// first, in the order of the category table.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "portal/Playlist.h"

namespace jc::ref::portal {

struct CategoryPage {
    const char* path;   // as the client asks for it
    const char* title;  // UTF-8, the caption of the button that opens it
};
// The player pages, in the order of the category table.
const std::vector<CategoryPage>& PlayerPages();
const CategoryPage& LivePage();   // "/tv/?s": every channel
const char* ParkingPath();        // "/cs.htm": an empty page

// "PATH = GROUP|GROUP..." as the operator writes it; false when PATH is no player page.
bool ParseCategorySetting(const std::string& text, std::pair<std::string, std::vector<std::string>>& out,
                          std::string& error);

struct CategoryGroups {
    std::string path;
    std::vector<std::string> groups;
};
std::vector<CategoryGroups> MapCategories(
    const Playlist& playlist, const std::vector<std::pair<std::string, std::vector<std::string>>>& settings);

}  // namespace jc::ref::portal
