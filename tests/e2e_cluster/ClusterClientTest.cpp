// The real client against two service nodes behind HAProxy that share one PostgreSQL: the
// cluster of tests/e2e_cluster/cluster-fixture.sh, with HAProxy on the session and submission
// ports the client's deployment settings name, on the cluster's own address. Its ports, the
// nodes' control ports and the address come from the cluster.env of the folder
// JC_CLUSTER_CLIENT_STATE names (/tmp/jc-cluster-client).
//
// The verdict is given to node 2 and shown by the client wherever HAProxy sent it; the
// announcement is pushed at the node that does not hold the client's session and shown in the
// client's announcement window; the feedback form is filled and sent through the real window,
// and the submission is then listed by both nodes (they read the one shared store).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/ClientRun.h"
#include "e2e/SettingsForms.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::ClientRun;
using test::PumpUntil;
using namespace test::forms;

// scripts/cluster's cluster.env: KEY=VALUE lines, values possibly in single quotes.
std::map<std::string, std::string> ClusterEnv(std::string& where) {
    const char* state = std::getenv("JC_CLUSTER_CLIENT_STATE");
    std::string dir = state && *state ? state : "/tmp/jc-cluster-client";
    // A Unix path, reached through Wine's drive for the root folder.
    std::replace(dir.begin(), dir.end(), '/', '\\');
    where = "Z:" + dir + "\\cluster.env";
    std::map<std::string, std::string> vars;
    std::ifstream in(where);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
        vars[line.substr(0, eq)] = value;
    }
    return vars;
}

class ClusterClient : public ::testing::Test {
protected:
    void SetUp() override {
        std::string where;
        env_ = ClusterEnv(where);
        for (const char* key : {"JC_CLUSTER_HOST", "JC_LB_SESSION", "JC_LB_SUBMIT", "JC_LB_HTTP", "JC_NODE1_CONTROL",
                                "JC_NODE2_CONTROL"})
            ASSERT_TRUE(env_.count(key)) << key << " missing from " << where << " (is the cluster fixture running?)";
        // The client's session and submission ports are fixed: HAProxy must be on them.
        ASSERT_EQ(env_["JC_LB_SESSION"], "52000");
        ASSERT_EQ(env_["JC_LB_SUBMIT"], "5200");
        for (int i : {1, 2}) {
            nodes_.push_back(std::make_unique<test::RefServiceControl>(
                "127.0.0.1", static_cast<unsigned short>(std::stoi(env_["JC_NODE" + std::to_string(i) + "_CONTROL"]))));
            ASSERT_TRUE(nodes_.back()->Ping()) << "node " << i << ": " << nodes_.back()->LastError();
        }
        settings_.serviceHost = env_["JC_CLUSTER_HOST"];
        settings_.httpPort = std::stoi(env_["JC_LB_HTTP"]);
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        // The verdict is shared: back to the start value for whatever runs next.
        if (!nodes_.empty()) nodes_[0]->SetVerdictCurrent("是");
    }
    test::RefServiceControl& Node(int i) { return *nodes_.at(i - 1); }

    std::map<std::string, std::string> env_;
    std::vector<std::unique_ptr<test::RefServiceControl>> nodes_;
    test::ClientSettings settings_;
};

TEST_F(ClusterClient, VerdictFromOneNodeAnnouncementFromTheOtherFeedbackInTheSharedStore) {
    // 1. An optional update given to node 2, declined: the box names it, the program goes on.
    ASSERT_TRUE(Node(2).SetVerdictUpdate(false, "v1.0.9", "集群升级", "http://dl.example.com/jc.exe"));
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_, {"no"}));
    HWND main = run.WaitMainWindowShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 30000));
    auto boxes = run.Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_GE(boxes[0].fields.size(), 4u);
    EXPECT_EQ(boxes[0].fields[2], "温馨提示");
    EXPECT_EQ(boxes[0].fields[3], "发现最新版本 ：v1.0.9是否前往更新\r\n\r\n集群升级");
    EXPECT_TRUE(run.Records("url").empty());
    EXPECT_TRUE(run.Running());

    // 2. The node holding the client's session, and the other one.
    int holder = 0;
    ASSERT_TRUE(PumpUntil([&] {
        int one = Node(1).Clients(), two = Node(2).Clients();
        if (one + two != 1) return false;
        holder = one == 1 ? 1 : 2;
        return true;
    }, 10000)) << "node 1 holds " << Node(1).Clients() << " sessions, node 2 " << Node(2).Clients();
    const int other = 3 - holder;
    std::printf("the client's session is on node %d; the announcement goes to node %d\n", holder, other);

    // 3. The announcement pushed at the other node: it reaches none of that node's own
    //    clients, and the client's announcement window shows it.
    const std::string title = "集群通知" + std::to_string(GetTickCount() % 100000);
    const std::string content = "从另一个节点发出。";
    DWORD pushed = GetTickCount();
    ASSERT_EQ(Node(other).Push(title, content, "http://n.example.com/cluster"), 0);
    ASSERT_TRUE(PumpUntil([&] { return run.NoticeWindows().size() == 1; }, 15000));
    std::printf("the announcement given to node %d was shown after %lu ms\n", other,
                static_cast<unsigned long>(GetTickCount() - pushed));
    std::vector<std::wstring> texts = ClientRun::ChildTexts(run.NoticeWindows()[0]);
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), Wide(t)) != texts.end(); };
    EXPECT_TRUE(has(title));
    EXPECT_TRUE(has(content));
    // Its acknowledgement went to the node holding the session.
    EXPECT_FALSE(Node(holder).WaitForSession("ack", 1, 15000).empty());

    // 4. The feedback form, filled and sent through the real window.
    test::SettingsForms forms(run);
    forms.OpenWindow();
    if (HasFatalFailure()) return;
    const std::string marker = "集群反馈" + std::to_string(GetTickCount() % 100000);
    forms.Type(kName, "赵六");
    forms.Type(kMail, "zhao6@example.cn");
    forms.Type(kText, marker);
    forms.Click(kFeedbackButton);
    ASSERT_TRUE(forms.WaitBoxes(2));
    ASSERT_GE(run.Records("box")[1].fields.size(), 4u);
    EXPECT_EQ(run.Records("box")[1].fields[3], "反馈成功  谢谢");

    // 5. Answered only once stored: both nodes list it from the shared store.
    for (int i : {1, 2}) {
        auto stored = Node(i).Submissions();
        auto it = std::find_if(stored.begin(), stored.end(), [&](const test::RefSubmission& s) {
            return s.kind == "feedback" && s.message.find("<zhao6@example.cn>《" + marker + "》") != std::string::npos;
        });
        ASSERT_NE(it, stored.end()) << "node " << i << " does not list the feedback among " << stored.size();
        EXPECT_EQ(it->answer, "内容反馈成功");
    }
    EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace jc
