#include "ChildProcess.h"
#include "TestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

// What the play and test commands build. A copy of the scripts runs in a folder of its own,
// with stand-ins for cmake, the package query and the compiler cache first on the PATH that
// write down how they were called, and a stand-in game that says it started: the play
// command builds only the game and its content (a player's first start must not wait for
// the test programs), the test command everything.

namespace
{
void writeProgram(const std::string& path, const std::string& body)
{
    TestSupport::writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

class ScriptsFolder
{
public:
    ScriptsFolder()
    {
        const boost::filesystem::path scripts = boost::filesystem::path(BD_DATA_DIR).parent_path().parent_path() / "scripts";
        boost::filesystem::create_directories(top() + "scripts");
        for (boost::filesystem::directory_iterator it(scripts), end; it != end; ++it)
            boost::filesystem::copy_file(it->path(), top() + "scripts/" + it->path().filename().string());
        boost::filesystem::create_directories(mDir.path() + "bin");
        const std::string calls = mDir.path() + "calls";
        writeProgram(mDir.path() + "bin/cmake", "echo \"cmake $*\" >> " + calls + "\n");
        writeProgram(mDir.path() + "bin/ctest", "echo \"ctest $*\" >> " + calls + "\n");
        writeProgram(mDir.path() + "bin/xvfb-run", "echo \"xvfb-run $*\" >> " + calls + "\n");
        writeProgram(mDir.path() + "bin/ccache", "echo 20.0G\n");
        writeProgram(mDir.path() + "bin/dpkg-query", "echo 'install ok installed'\n");
        boost::filesystem::create_directories(top() + "build");
        writeProgram(top() + "build/barrowdeep", "echo \"game $*\" >> " + calls + "\n");
    }

    std::string top() const { return mDir.path() + "top/"; }

    //! Runs one of the scripts with the stand-ins and a display; what the stand-ins were asked.
    std::vector<std::string> run(const std::string& script, const std::vector<std::string>& args)
    {
        std::vector<std::string> all { top() + "scripts/" + script };
        all.insert(all.end(), args.begin(), args.end());
        ChildProcess process("/bin/bash", all, top(),
            { "PATH=" + mDir.path() + "bin:/usr/bin:/bin", "DISPLAY=:99", "BD_JOBS=2" });
        EXPECT_TRUE(process.waitForExit(std::chrono::seconds(60)));
        EXPECT_EQ(0, process.status()) << process.err();
        std::vector<std::string> calls = TestSupport::splitLines(TestSupport::readFile(mDir.path() + "calls"));
        boost::filesystem::remove(mDir.path() + "calls");
        return calls;
    }

private:
    TestSupport::TempDir mDir;
};

std::vector<std::string> builds(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.rfind("cmake --build", 0) == 0)
            out.push_back(call);
    return out;
}
}

TEST(PlayScriptTest, PlayBuildsOnlyTheGameAndTestBuildsEverything)
{
    ScriptsFolder folder;
    const std::string build = folder.top() + "build";

    const std::vector<std::string> play = folder.run("play.sh", { "--nickname", "Hob" });
    const std::vector<std::string> expected { "cmake --build " + build + " -j 2 --target barrowdeep bdcontent_generate" };
    EXPECT_EQ(expected, builds(play)) << ::testing::PrintToString(play);
    ASSERT_FALSE(play.empty());
    EXPECT_EQ("game --nickname Hob", play.back());

    const std::vector<std::string> test = folder.run("test.sh", {});
    EXPECT_EQ(std::vector<std::string> { "cmake --build " + build + " -j 2" }, builds(test))
        << ::testing::PrintToString(test);
    // The set-up alone, as the README gives it, builds everything too.
    EXPECT_EQ(std::vector<std::string> { "cmake --build " + build + " -j 2" }, builds(folder.run("setup.sh", { build })));
}
