// Opening by name: regular files only, never waiting, links followed only
// where the user chose the name.
#include "safeopen.h"
#include "specialfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quelb::toolkit {
namespace {

namespace fs = std::filesystem;

class SafeOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("safeopen-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "file", std::ios::binary) << "kept";
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        fs::create_symlink(dir / "file", dir / "link");
        fs::create_directory(dir / "folder");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Opens and closes; true when a descriptor came back.
    bool opens(const std::string &name, OpenFor purpose, Links links) const
    {
        const int fd = OpenRegularFile((dir / name).c_str(), purpose, links);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }
    std::string contents(const std::string &name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
};

TEST_F(SafeOpen, OnlyRegularFilesOpenAndNothingWaits)
{
    // A FIFO without a writer or reader would block an ordinary open of
    // each kind for good.
    const struct { const char *name; OpenFor purpose; Links links; bool opens; } cases[] = {
        {"file", OpenFor::Read, Links::Follow, true},
        {"file", OpenFor::Append, Links::Refuse, true},
        {"fifo", OpenFor::Read, Links::Follow, false},
        {"fifo", OpenFor::Replace, Links::Follow, false},
        {"fifo", OpenFor::Append, Links::Refuse, false},
        {"folder", OpenFor::Read, Links::Follow, false},
        {"folder", OpenFor::Replace, Links::Follow, false},
        {"missing", OpenFor::Read, Links::Follow, false},
        {"link", OpenFor::Read, Links::Follow, true},
        {"link", OpenFor::Read, Links::Refuse, false},
        {"link", OpenFor::Replace, Links::Refuse, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(opens(c.name, c.purpose, c.links), c.opens) << c.name << " " << static_cast<int>(c.purpose);
    EXPECT_EQ(contents("file"), "kept") << "a refused link leaves its target alone";
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(OpenRegularFile(nullptr, OpenFor::Read, Links::Follow), -1);
}

TEST_F(SafeOpen, ADeviceOrFifoIsNeverOpenedNotEvenForAMoment)
{
    // Opening a terminal or tape device acts on it, and a FIFO's writer sees
    // the open: each is refused by its name, for every purpose.
    SpecialFiles special(dir / "watched");
    ASSERT_TRUE(special.ready());
    std::vector<std::string> names = special.paths();
    for (const std::string &target : {special.paths()[0], special.paths()[1]}) {
        names.push_back(dir / ("link to " + fs::path(target).filename().string()));
        fs::create_symlink(target, names.back());
    }
    for (const std::string &name : names)
        for (const OpenFor purpose : {OpenFor::Read, OpenFor::Replace, OpenFor::Append})
            for (const Links links : {Links::Follow, Links::Refuse}) {
                EXPECT_EQ(OpenRegularFile(name.c_str(), purpose, links), -1) << name;
                EXPECT_EQ(special.opened(), std::vector<std::string>{})
                    << name << " " << static_cast<int>(purpose) << " " << static_cast<int>(links);
            }
    EXPECT_TRUE(fs::is_fifo(special.paths()[0]));
}

TEST_F(SafeOpen, ReplaceCreatesOrEmptiesAndAppendKeeps)
{
    ASSERT_TRUE(opens("file", OpenFor::Append, Links::Follow));
    EXPECT_EQ(contents("file"), "kept");
    ASSERT_TRUE(opens("new", OpenFor::Append, Links::Follow));
    EXPECT_TRUE(fs::is_regular_file(dir / "new"));
    ASSERT_TRUE(opens("scratch", OpenFor::Replace, Links::Refuse));
    EXPECT_TRUE(fs::is_regular_file(dir / "scratch"));
    // A chosen name may be a link to a file still to be made; a scratch name
    // never goes through one.
    fs::create_symlink(dir / "made", dir / "to be made");
    EXPECT_FALSE(opens("to be made", OpenFor::Replace, Links::Refuse));
    EXPECT_FALSE(fs::exists(dir / "made"));
    EXPECT_TRUE(opens("to be made", OpenFor::Replace, Links::Follow));
    EXPECT_TRUE(fs::is_regular_file(dir / "made"));

    const int fd = OpenRegularFile((dir / "file").c_str(), OpenFor::Replace, Links::Refuse);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "new", 3), 3) << "writes are plain once open";
    ::close(fd);
    EXPECT_EQ(contents("file"), "new");
}

} // namespace
} // namespace quelb::toolkit
