// The browser control of a form: the real system control asks a loopback web server for the
// page; the page-finished event travels through a pane that tests drive.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/LoopbackServer.h"
#include "shell/BrowserPane.h"
#include "shell/Form.h"
#include "support/RecordingSeam.h"

namespace jc {
namespace {

using test::LoopbackServer;
using test::PumpUntil;

// Tests a form's browser control at two levels on one layout, a browser inside a group box. First
// the real control fetches pages from a loopback server that counts its connections. Then a
// factory hands the form a FakePane, so the calls passed down can be read from the fake and the
// page-finished event raised by hand. The factory has to be set before the form is created and is
// reset at the end, or later forms in the process would get fakes too.
FormLayout BrowserLayout() {
    FormLayout f;
    f.name = "浏览窗口";
    f.width = 500;
    f.height = 400;
    f.visible = true;
    f.controls = {
        {"分组框1", ControlKind::GroupBox, "", 10, 10, 460, 340, "", true},
        {"互联网浏览器1", ControlKind::Browser, "分组框1", -2, -6, 420, 300, "", true},
    };
    return f;
}

// Returns an empty string until the blank line that ends the request headers has arrived, then the
// complete answer. Content-Length has to match the body: "<p>parked</p>" is 3 + 6 + 4 = 13 bytes.
std::string HttpReply(const std::string& got) {
    if (got.find("\r\n\r\n") == std::string::npos) return std::string();
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\nConnection: close\r\n\r\n"
           "<p>parked</p>";
}

TEST(BrowserPane, RealControlSendsExactlyOneGetForTheNavigatedPage) {
    LoopbackServer server({}, test::LineReplies(&HttpReply, true));
    Form form(BrowserLayout());
    ASSERT_TRUE(form.Create());
    Control& browser = form["互联网浏览器1"];
    ASSERT_NE(browser.AsBrowser(), nullptr);
    HWND pane = browser.Handle();
    ASSERT_TRUE(IsWindow(pane));
    EXPECT_EQ(GetParent(pane), form["分组框1"].Handle());
    EXPECT_EQ(browser.Left(), -2);
    EXPECT_EQ(browser.Top(), -6);

    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    const auto firstLine = [&](int i) {
        const std::string r = server.Received(i);
        return r.substr(0, r.find("\r\n"));
    };
    browser.Navigate(site + "/cs.htm");
    // The wait has to run the message loop, because the control loads its page through messages of
    // this thread. A plain sleep would hold it up.
    ASSERT_TRUE(PumpUntil([&] { return server.Received(0).find("\r\n\r\n") != std::string::npos; }, 8000));
    EXPECT_EQ(firstLine(0), "GET /cs.htm HTTP/1.1");
    // The control has finished with the page once it asks for the next one: by then a second
    // request for the first page would have come.
    browser.Navigate(site + "/next.htm");
    ASSERT_TRUE(PumpUntil([&] {
        const int n = server.Accepted();
        return n >= 2 && server.Received(n - 1).find("\r\n\r\n") != std::string::npos;
    }, 20000));
    // One connection for each Navigate. A page fetched twice would make it three.
    EXPECT_EQ(server.Accepted(), 2);
    EXPECT_EQ(firstLine(server.Accepted() - 1), "GET /next.htm HTTP/1.1");

    browser.SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(pane));
    form.Destroy();
    EXPECT_FALSE(IsWindow(pane));
    // Once the form is destroyed the control no longer hands out a browser, so a pointer taken
    // earlier must not be kept past that point.
    EXPECT_EQ(browser.AsBrowser(), nullptr);
}

// A pane that records what it was asked and raises the page-finished event on demand.
struct FakePane : BrowserPane {
    // The panes alive at the moment: the constructor adds and the destructor removes. The factory
    // gives its pane away, so this list is how a test reaches it and sees that it was deleted.
    static std::vector<FakePane*> made;
    FakePane() { made.push_back(this); }
    ~FakePane() override { made.erase(std::find(made.begin(), made.end(), this)); }
    bool Create(HWND p, int l, int t, int w, int h) override {
        parent = p;
        place = {l, t, w, h};
        return true;
    }
    void Navigate(const std::string& url) override { urls.push_back(url); }
    void Move(int l, int t, int w, int h) override { place = {l, t, w, h}; }
    void SetVisible(bool v) override { visible = v; }
    HWND Handle() const override { return nullptr; }
    void Destroy() override { destroyed = true; }
    void Finish(const std::string& url) {
        if (onDocumentComplete) onDocumentComplete(url);
    }
    HWND parent = nullptr;
    std::vector<int> place;
    std::vector<std::string> urls;
    bool visible = true, destroyed = false;
};
std::vector<FakePane*> FakePane::made;

TEST(BrowserPane, FormBrowserUsesTheInstalledPaneAndReportsPageFinished) {
    SetBrowserPaneFactory([] { return std::make_unique<FakePane>(); });
    {
        Form form(BrowserLayout());
        ASSERT_TRUE(form.Create());
        ASSERT_EQ(FakePane::made.size(), 1u);
        FakePane& pane = *FakePane::made[0];
        EXPECT_EQ(pane.parent, form["分组框1"].Handle());
        EXPECT_EQ(pane.place, (std::vector<int>{-2, -6, 420, 300}));

        Control& browser = form["互联网浏览器1"];
        std::vector<std::string> finished;
        // Set after Create, so the form has to look for the handler when the event comes and
        // cannot rely on one copied at creation.
        browser.onDocumentComplete = [&](const std::string& url) { finished.push_back(url); };
        browser.Navigate("http://vendor/tv/?s");
        EXPECT_EQ(pane.urls, std::vector<std::string>{"http://vendor/tv/?s"});
        pane.Finish("http://vendor/tv/?s");
        EXPECT_EQ(finished, std::vector<std::string>{"http://vendor/tv/?s"});

        browser.Move(1, 2, 3, 4);
        EXPECT_EQ(pane.place, (std::vector<int>{1, 2, 3, 4}));
        browser.SetVisible(false);
        EXPECT_FALSE(pane.visible);
        form.Destroy();
        // Destroying the form must delete the pane object itself. Calling the pane's own Destroy
        // would leave it in the list.
        EXPECT_TRUE(FakePane::made.empty());
    }
    SetBrowserPaneFactory({});
}

}  // namespace
}  // namespace jc
