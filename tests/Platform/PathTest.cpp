/*
 * Exercises path text handling, the lookup of well-known directories, directory creation and the
 * choice of the download folder. The first two tests work on path text alone, apart from asking
 * for the current directory. The others make a temporary root and write their expected values as
 * that root plus a suffix, and those that depend on the environment point HOME and XDG_CONFIG_HOME
 * into it. Environment overrides and cleanup are local objects, so their scope decides how long
 * each one applies.
 */
#include "Platform/Core/Path.h"

#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Dot parts are resolved after dir and leaf are joined: "/a" with "../d" gives "/d". In
// "/a/./b/../c" the "." vanishes and ".." takes "b" away, leaving "/a/c", while "/.." stays at
// "/". An absolute leaf is refused instead of replacing dir.
TEST(PathTest, SetToNormalises)
{
    struct Row {
        const char* dir;
        const char* leaf;
        const char* expect;   // null: B_BAD_VALUE
    } rows[] = {
        {"/a/b", nullptr, "/a/b"},
        {"/a//b/", nullptr, "/a/b"},
        {"/a/./b/../c", nullptr, "/a/c"},
        {"/..", nullptr, "/"},
        {"/", nullptr, "/"},
        {"/a", "b/c", "/a/b/c"},
        {"/a", "../d", "/d"},
        {"/a", "/abs", nullptr},
        {"", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {nullptr, "x", nullptr},
    };
    for (const Row& row : rows) {
        // A std::string must not be built from a null pointer, so null arguments are traced as
        // "(null)".
        SCOPED_TRACE(std::string(row.dir ? row.dir : "(null)") + " + " + (row.leaf ? row.leaf : "(null)"));
        BPath path;
        status_t result = path.SetTo(row.dir, row.leaf);
        if (row.expect) {
            EXPECT_EQ(result, B_OK);
            EXPECT_STREQ(path.Path(), row.expect);
        } else {
            // A refused SetTo leaves the object unset, which shows as a null Path() and not as an
            // empty string.
            EXPECT_EQ(result, B_BAD_VALUE);
            EXPECT_EQ(path.Path(), nullptr);
        }
    }
}

TEST(PathTest, RelativeIsMadeAbsoluteLeafParentAppend)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    BPath relative("x/y");
    // The expected value goes through BPath as well, so both sides are normalised alike whatever
    // the current directory is.
    EXPECT_EQ(std::string(relative.Path()), BPath(cwd, "x/y").Path());

    BPath path("/one/two/three");
    EXPECT_STREQ(path.Leaf(), "three");
    BPath parent;
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/one/two");
    // Append changes the path in place and accepts several components at once.
    EXPECT_EQ(path.Append("four/five"), B_OK);
    EXPECT_STREQ(path.Path(), "/one/two/three/four/five");
    EXPECT_EQ(path.Append("/abs"), B_BAD_VALUE);

    // The root has an empty leaf and no parent, whereas an unset path further down has a null
    // leaf. Callers can tell the two apart.
    BPath root("/");
    EXPECT_STREQ(root.Leaf(), "");
    EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
    BPath top("/top");
    ASSERT_EQ(top.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/");

    BPath unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_EQ(unset.Append("a"), B_NO_INIT);
    EXPECT_EQ(unset.Leaf(), nullptr);
}

TEST(PathTest, FindDirectoryFollowsEnvironment)
{
    std::string root = MakeTempDir("velnor-path");
    ASSERT_FALSE(root.empty());
    // Locals are destroyed in reverse order, so homeEnv below goes before the folder's cleanup
    // does.
    ScopedRemove cleanup{root};
    std::string home = root + "/home";
    std::string config = root + "/config/deep";
    ScopedEnv homeEnv("HOME", home.c_str());
    {
        ScopedEnv configEnv("XDG_CONFIG_HOME", config.c_str());
        for (directory_which which : {B_COMMON_SETTINGS_DIRECTORY, B_USER_SETTINGS_DIRECTORY}) {
            BPath path;
            ASSERT_EQ(find_directory(which, &path), B_OK);
            EXPECT_EQ(std::string(path.Path()), config);
        }
        struct stat info;
        // The lookups above must not have created anything. Only the call with true as third
        // argument does, and it has to make two levels, "config" and "deep".
        EXPECT_NE(stat(config.c_str(), &info), 0);
        BPath made;
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &made, true), B_OK);
        EXPECT_EQ(stat(config.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));

        // The settings prefix is tried in preference to the shorter "/boot/home", which would
        // otherwise yield a path below home. A prefix counts only at a component border, so
        // "/boot/homework" passes through unchanged.
        EXPECT_EQ(HostPath("/boot/home/config/settings/Velnor/Velnor"), config + "/Velnor/Velnor");
        EXPECT_EQ(HostPath("/boot/home/config/settings"), config);
        EXPECT_EQ(HostPath("/boot/home/Desktop/x"), home + "/Desktop/x");
        EXPECT_EQ(HostPath("/boot/home"), home);
        EXPECT_EQ(HostPath("/boot/homework"), "/boot/homework");
        EXPECT_EQ(HostPath("/etc/hosts"), "/etc/hosts");
        EXPECT_EQ(HostPath(nullptr), "");
    }
    {
        // Without a configured folder the settings directory falls back to ".config" below HOME.
        ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);
        BPath path;
        ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &path), B_OK);
        EXPECT_EQ(std::string(path.Path()), home + "/.config");
        ASSERT_EQ(find_directory(B_USER_DIRECTORY, &path), B_OK);
        EXPECT_EQ(std::string(path.Path()), home);
    }
    BPath path;
    EXPECT_EQ(find_directory(directory_which(1), &path), B_BAD_VALUE);
    EXPECT_EQ(find_directory(B_USER_DIRECTORY, nullptr), B_BAD_VALUE);
}

TEST(PathTest, CreateDirectoryMakesParents)
{
    std::string root = MakeTempDir("velnor-mkdir");
    ASSERT_FALSE(root.empty());
    ScopedRemove cleanup{root};
    std::string deep = root + "/a/b/c";
    EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK);
    struct stat info;
    ASSERT_EQ(stat(deep.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK);   // already there

    std::string file = root + "/file";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next call meets it.
    std::ofstream(file) << "x";
    // A plain file in the way, as the target or as a parent, must fail, but the exact error code
    // is left open.
    EXPECT_NE(create_directory(file.c_str(), 0755), B_OK);
    EXPECT_NE(create_directory((file + "/below").c_str(), 0755), B_OK);
    EXPECT_EQ(create_directory("", 0755), B_BAD_VALUE);
    EXPECT_EQ(create_directory(nullptr, 0755), B_BAD_VALUE);
}

// An accepted entry in user-dirs.dirs wins over the variable, and the variable wins over
// "Downloads" below HOME. The row with \" escapes shows the first rule and the unescaping: the
// file holds T\"el\"e and the result is T"el"e.
TEST(PathTest, DownloadFolderFromUserDirsThenVariableThenHome)
{
    std::string root = MakeTempDir("velnor-downloads");
    ASSERT_FALSE(root.empty());
    ScopedRemove cleanup{root};
    ScopedEnv homeEnv("HOME", (root + "/home").c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", root.c_str());
    const struct {
        const char* dirs;       // user-dirs.dirs, or null for none
        const char* variable;   // $XDG_DOWNLOAD_DIR, or null
        std::string want;
    } kCases[] = {
        {nullptr, nullptr, root + "/home/Downloads"},
        {nullptr, "/srv/incoming/", "/srv/incoming"},
        {"# xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/T\\\"el\\\"e\"\n",
            "/srv/incoming", root + "/home/T\"el\"e"},
        {"XDG_DOWNLOAD_DIR=\"/data/dl\"\n", nullptr, "/data/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", nullptr, root + "/home"},
        // Neither "$HOME/..." nor absolute, or not quoted: not taken.
        {"XDG_DOWNLOAD_DIR=\"Downloads\"\nXDG_DOWNLOAD_DIR=$HOME/x\n", nullptr, root + "/home/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOMEWORK\"\n", "/srv/incoming", "/srv/incoming"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.dirs ? c.dirs : "(no file)");
        std::string file = root + "/user-dirs.dirs";
        // Removes the previous row's file, which a row without one would otherwise read. The
        // result is ignored because the first row has nothing to remove.
        unlink(file.c_str());
        if (c.dirs)
            std::ofstream(file) << c.dirs;
        ScopedEnv variable("XDG_DOWNLOAD_DIR", c.variable);
        EXPECT_EQ(UserDownloadDirectory(), c.want);
    }
}
