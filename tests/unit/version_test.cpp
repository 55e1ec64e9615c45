// <orvex/version.h>: generated from the project's version, reached through the public include
// path, and the same version the engine reports at run time and in its log.
#include <gtest/gtest.h>

#include <orvex/orvex.h>
#include <orvex/version.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

// The version the build configured, "MAJOR.MINOR.PATCH", given by the build as ORVEX_PROJECT_VERSION.
struct ProjectVersion {
    int Major = -1, Minor = -1, Patch = -1;
};

ProjectVersion ParseProjectVersion() {
    ProjectVersion v;
    char tail = 0;
    EXPECT_EQ(std::sscanf(ORVEX_PROJECT_VERSION, "%d.%d.%d%c", &v.Major, &v.Minor, &v.Patch, &tail), 3)
        << ORVEX_PROJECT_VERSION;
    return v;
}

TEST(VersionTest, HeaderMatchesTheProjectVersion) {
    const ProjectVersion v = ParseProjectVersion();
    EXPECT_EQ(ORVEX_VERSION_MAJOR, v.Major);
    EXPECT_EQ(ORVEX_VERSION_MINOR, v.Minor);
    EXPECT_EQ(ORVEX_VERSION_PATCH, v.Patch);
    EXPECT_STREQ(ORVEX_VERSION_STRING, ORVEX_PROJECT_VERSION);
    // The numbers are preprocessor integers, usable in #if.
#if ORVEX_VERSION_MAJOR < 1
    ADD_FAILURE() << "ORVEX_VERSION_MAJOR is not a positive integer";
#endif
}

TEST(VersionTest, EngineAndLogReportTheHeadersVersion) {
    testing_support::TempDir dir;
    testing_support::UseHeadlessPlatform();
    OrvexStartup();
    EXPECT_EQ(std::string(Eng->Version()), std::string("Orvex ") + ORVEX_PROJECT_VERSION);
    OrvexShutdown();
    const auto lines = testing_support::ReadLogLines("XLOG.txt");
    ASSERT_GE(lines.size(), 2u);
    const std::string quoted = std::string("\"Orvex ") + ORVEX_PROJECT_VERSION + "\"";
    EXPECT_EQ(testing_support::Unstamped(lines.front()), quoted + " log start");
    EXPECT_EQ(testing_support::Unstamped(lines.back()), quoted + " log close");
}

} // namespace
