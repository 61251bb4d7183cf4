#include "web/IpLocation.h"

#include <algorithm>

#include "base/TextBetween.h"
#include "web/WebFetch.h"

namespace jc {

std::string QueryPublicIpLocation(const std::string& host, std::string& location) {
    std::string url = "http://" + host + "/cityjson?ie=gb2312";
    const WebBytes body = 网页_访问(url);
    // The reply is GB2312, which is GBK already; the text ends at the first zero byte.
    const std::string text(body.begin(), std::find(body.begin(), body.end(), uint8_t{0}));
    location = FieldBetween(text, "cname#引号: #引号", "#引号}");
    return FieldBetween(text, "cip#引号: #引号", "#引号");
}

}  // namespace jc
