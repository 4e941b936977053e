// The set-up scripts as a newcomer meets them: the package check says what to install when it
// cannot (no root, no sudo) and can be skipped; run.sh builds quietly and takes paths from where
// it is called.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void script(const fs::path& p, const std::string& body) {
    std::ofstream(p, std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

struct Ran {
    int status;
    std::string out, err;
};

Ran run(const std::string& cmd, const fs::path& dir) {
    const int raw = std::system((cmd + " >" + (dir / "out").string() + " 2>" + (dir / "err").string()).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out"), slurp(dir / "err")};
}

// A folder of stand-ins: an ordinary user, no package installed, and sudo and the package
// check leaving a mark when they are called.
fs::path fakeTools(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("wp-setup-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    script(dir / "bin" / "id", "echo 1000");
    script(dir / "bin" / "dpkg-query", "touch " + (dir / "checked").string() + "; exit 1");
    script(dir / "bin" / "sudo", "touch " + (dir / "sudo-called").string() + "; exit 1");
    for (const char* tool : {"bash", "grep"})
        fs::create_symlink(fs::path("/usr/bin") / tool, dir / "bin" / tool);
    return dir;
}

TEST(GameSetup, WithoutRootOrSudoThePackageCheckNamesWhatToInstallAndStops) {
    const fs::path dir = fakeTools("nosudo");
    fs::remove(dir / "bin" / "sudo");
    const Ran r = run("PATH=" + (dir / "bin").string() + " " + WP_SOURCE_DIR + "/scripts/install-deps.sh", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("installing them needs root (there is no sudo here)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("apt-get install build-essential"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--no-install (or WP_NO_INSTALL=1)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("command not found"), std::string::npos) << r.err;
}

TEST(GameSetup, RunShBuildsQuietlyTakesPathsFromWhereItIsCalledAndCanSkipTheCheck) {
    const fs::path game = fs::path(WP_SOURCE_DIR) / "build" / "release" / "game" / "game";
    if (!fs::exists(game)) GTEST_SKIP() << "run.sh builds the release preset; build it first";
    const fs::path dir = fakeTools("runsh");
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "mine.json") << R"([{"t": 0.1, "down": "w"}, {"t": 0.5, "up": "w"}])";
    // The stand-ins come first on the path: if the package check ran, it would leave its mark.
    const std::string path = "PATH=" + (dir / "bin").string() + ":$PATH ";
    const std::string runSh = std::string(WP_SOURCE_DIR) + "/run.sh";
    const std::string gameArgs = " --headless --level waterpark --frames 30 --autopilot mine.json";
    for (const std::string& how : {path + runSh + " --no-install", path + "WP_NO_INSTALL=1 " + runSh}) {
        SCOPED_TRACE(how);
        const Ran r = run("cd " + elsewhere.string() + " && " + how + gameArgs, dir);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("run.sh: building the game (its output goes to build/release/build.log)\n"
                              "Water Park: 0.5 s played, 30 frames\n",
                              0),
                  0u)
            << "one line about the build, then the game:\n"
            << r.out;
        EXPECT_EQ(r.err.find("no such file"), std::string::npos) << "mine.json is found where run.sh was called";
        EXPECT_FALSE(fs::exists(dir / "checked")) << "the package check was skipped";
        EXPECT_FALSE(fs::exists(dir / "sudo-called"));
    }
}

}  // namespace
