/*
 * Builds small complete HTML documents for a fixed table of paths and hands one out by request
 * target. PageFor compares the target with the table and passes the entry it finds to PageBody,
 * which picks one of three layouts: blank, channel grid or player. Chinese text is kept as UTF-8
 * in the source and goes through ToGbk piece by piece, because the markup announces gbk.
 */
#include "Pages.h"

#include <vector>

#include "Text.h"

namespace jc::ref {

namespace {

// The parking page is empty, so a parked pane shows nothing and plays nothing.
struct Page {
    // May carry a query, as "/tv/?s" does; PageFor cuts it off before comparing paths.
    const char* path;
    const char* title;  // UTF-8; "" for the parking page
};
const std::vector<Page>& Pages() {
    static const std::vector<Page> pages = {
        {"/tv/?s", "电视直播"},   {"/cmp.swf", "经典电视剧"}, {"/dy/cmp.swf", "影视在线"},
        {"/yy/cmp.swf", "音乐视听"}, {"/zy/cmp.swf", "综艺在线"}, {"/56/cmp.swf", "美女直播"},
        {"/av/av.swf", "十八禁片"},  {"/cs.htm", ""}};
    return pages;
}

std::string PageBody(const Page& page) {
    const std::string path = page.path;
    if (!*page.title)
        return "<html><head><meta charset=\"gbk\"><title></title></head><body style=\"margin:0\"></body></html>\n";
    std::string body = "<html><head><meta charset=\"gbk\"><title>" + ToGbk(page.title) +
                       "</title></head><body style=\"margin:0;background:#101418;color:#e8e8e8;"
                       "font-family:SimSun,sans-serif\">";
    // Compared with the table's spelling, query included, so a change to that entry must be made
    // here too or the page falls into the player layout.
    if (path == "/tv/?s") {
        // The live page: a grid of channels.
        body += "<div style=\"padding:12px 24px;font-size:20px\">" + ToGbk("电视直播") + "</div><div style=\"padding:0 16px\">";
        const char* channels[] = {"综合频道", "新闻频道", "体育频道", "电影频道", "少儿频道", "音乐频道",
                                  "纪录频道", "财经频道", "戏曲频道", "农业频道", "国际频道", "科教频道"};
        for (const char* ch : channels)
            body += "<div style=\"display:inline-block;width:150px;height:64px;margin:8px;background:#1e5a8c;"
                    "text-align:center;line-height:64px;font-size:16px\">" + ToGbk(ch) + "</div>";
        body += "</div>";
    } else {
        // A player: a dark screen with the programme's name and a control strip.
        body += "<div style=\"margin:24px auto;width:800px;height:450px;background:#000;text-align:center;"
                "line-height:450px;font-size:24px\">" + ToGbk(page.title) + "</div>"
                "<div style=\"margin:0 auto;width:800px;height:28px;background:#2a2f36\"></div>";
    }
    return body + "<!-- " + path + " --></body></html>\n";
}

}  // namespace

std::optional<std::string> PageFor(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    for (const auto& page : Pages()) {
        const std::string p = page.path;
        // Both sides lose their query: "/tv/?x=1" becomes "/tv/" and matches the entry "/tv/?s",
        // which is cut to "/tv/" as well.
        if (target == p || path == p.substr(0, p.find('?'))) return PageBody(page);
    }
    return std::nullopt;
}

}  // namespace jc::ref
