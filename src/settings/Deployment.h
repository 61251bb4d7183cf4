// Deployment settings: where the services live and the contact numbers of the caption.
// Read once, at first use, from client.ini (section [deployment]) beside the executable;
// every key has a default, so a missing or broken file still gives a working client.
#pragma once
#include <string>

namespace jc {

struct DeploymentSettings {
    std::string serviceHost = "127.0.0.1";          // TCP service: session 52000, submissions 5200
    std::string ipLocationHost = "127.0.0.1:18080";  // host[:port] of the IP-location service
    std::string vendorWebServer = "http://127.0.0.1:18080";   // Flash player pages
    std::string partnerWebServer = "http://127.0.0.1:18080";  // live-TV partner page
    std::string supportContact = "10000";            // customer-service QQ number in the caption
    std::string userGroup = "100000";                // user-group number in the caption
    std::string settingsFile1 = "D:\\peizhi.ini";
    std::string settingsFile2 = "D:\\peizhi1.ini";
    std::string startupShortcut;                     // "" = the user's Startup folder
};

// Parses the text of a client.ini; keys that are missing or empty keep their defaults.
DeploymentSettings ParseDeployment(const std::string& iniText);
// The settings of this run (read from client.ini beside the executable on first use).
const DeploymentSettings& Deployment();
// Tests replace the settings of the run.
void SetDeployment(const DeploymentSettings& settings);

}  // namespace jc
