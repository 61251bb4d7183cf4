/*
 * Builds one process-wide set of settings by laying the values found in client.ini over the
 * defaults of the struct. The first request triggers the read and later ones get the same object.
 * Settings put in place through SetDeployment count as loaded, so the file is not read after that.
 */
#include "settings/Deployment.h"

#include <windows.h>

#include <mutex>

#include "base/IniText.h"
#include "win/FileBytes.h"
#include "win/Gbk.h"

namespace jc {

namespace {
std::mutex g_mutex;
DeploymentSettings g_settings;
bool g_loaded = false;

std::string IniBesideExecutable() {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    // 0 means failure, and a result as large as the buffer means a cut-off path; the empty text
    // then leaves the defaults standing.
    if (n == 0 || n >= std::size(path)) return {};
    std::wstring p(path, n);
    size_t slash = p.find_last_of(L"\\/");
    p = (slash == std::wstring::npos ? L"" : p.substr(0, slash + 1)) + L"client.ini";
    std::string text;
    // A settings file is small; anything past 1 MiB is not one.
    ReadWholeFile(p, text, 1u << 20);
    return text;
}
}  // namespace

DeploymentSettings ParseDeployment(const std::string& iniText) {
    IniText ini(iniText);
    DeploymentSettings s;
    auto take = [&](const char* key, std::string& field) {
        std::string v = ini.Get("deployment", key);
        if (!v.empty()) field = v;
    };
    take("ServiceHost", s.serviceHost);
    take("IpLocationHost", s.ipLocationHost);
    take("VendorWebServer", s.vendorWebServer);
    take("PartnerWebServer", s.partnerWebServer);
    take("SupportContact", s.supportContact);
    take("UserGroup", s.userGroup);
    take("SettingsFile1", s.settingsFile1);
    take("SettingsFile2", s.settingsFile2);
    take("StartupShortcut", s.startupShortcut);
    return s;
}

const DeploymentSettings& Deployment() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The file is read with the lock held, so threads arriving together wait for one load.
    if (!g_loaded) {
        g_settings = ParseDeployment(IniBesideExecutable());
        g_loaded = true;
    }
    return g_settings;
}

void SetDeployment(const DeploymentSettings& settings) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = settings;
    g_loaded = true;
}

}  // namespace jc
