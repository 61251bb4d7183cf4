// Deployment settings: every key has a default; a broken or partial file keeps the defaults
// for what it does not say.
#include <gtest/gtest.h>

#include "settings/Deployment.h"

namespace jc {
namespace {

// Feeds literal settings texts to ParseDeployment and compares one field of each result either
// with the text's value or with a default-constructed DeploymentSettings. The table picks the
// field through a pointer to member, so a single loop can check different strings of the struct. A
// second test covers a key that stands before any section header.
TEST(Deployment, ReadsKeysAndKeepsDefaultsForTheRest) {
    DeploymentSettings defaults;
    // The rows also pin down that section and key names match in either case, that a UTF-8 byte
    // order mark is skipped, that blanks around a value are dropped and that an empty value counts
    // as not given.
    struct Case {
        const char* text;
        std::string DeploymentSettings::*field;
        std::string expected;
    } cases[] = {
        {"[deployment]\r\nServiceHost=10.0.0.5\r\n", &DeploymentSettings::serviceHost, "10.0.0.5"},
        {"\xEF\xBB\xBF[Deployment]\nservicehost = svc.example \n", &DeploymentSettings::serviceHost, "svc.example"},
        {"[other]\nServiceHost=wrong\n[deployment]\nUserGroup=42\n", &DeploymentSettings::serviceHost,
         defaults.serviceHost},
        {"[deployment]\nIpLocationHost=127.0.0.1:8080\n", &DeploymentSettings::ipLocationHost, "127.0.0.1:8080"},
        {"[deployment]\n; a comment\nSupportContact=\nUserGroup=7\n", &DeploymentSettings::supportContact,
         defaults.supportContact},
        {"garbage without structure\x01\x02=\n=novalue\n[deployment\nUserGroup=9", &DeploymentSettings::userGroup,
         defaults.userGroup},
        {"[deployment]\n=novalue\nbroken line\nUserGroup=9", &DeploymentSettings::userGroup, "9"},
        {"", &DeploymentSettings::settingsFile1, "D:\\peizhi.ini"},
        {"", &DeploymentSettings::settingsFile2, "D:\\peizhi1.ini"},
        {"[deployment]\nSettingsFile1=C:\\x\\a.ini\n", &DeploymentSettings::settingsFile1, "C:\\x\\a.ini"},
        {"[deployment]\nVendorWebServer=http://v:1\nPartnerWebServer=http://p:2\n",
         &DeploymentSettings::partnerWebServer, "http://p:2"},
        {"[deployment]\nStartupShortcut=C:\\s.lnk\n", &DeploymentSettings::startupShortcut, "C:\\s.lnk"},
    };
    for (const Case& c : cases) {
        DeploymentSettings s = ParseDeployment(c.text);
        EXPECT_EQ(s.*(c.field), c.expected) << c.text;
    }
}

TEST(Deployment, ALineWithoutASectionHeaderBeforeItIsIgnored) {
    // Keys count only inside [deployment].
    DeploymentSettings s = ParseDeployment("ServiceHost=stray\n");
    // Compared with a fresh object, so the test survives a changed default host.
    EXPECT_EQ(s.serviceHost, DeploymentSettings().serviceHost);
}

}  // namespace
}  // namespace jc
