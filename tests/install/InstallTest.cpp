/*
 * Installs the built game into a scratch prefix before each test, then inspects the files there or
 * runs the installed program as a child process and judges its status, output and pictures. The
 * ORCHARD_ macros come from the build and supply the tools, folders, version and application id.
 * SetUp fills the shared paths and the child's environment, which the helpers for running the game
 * and reading its manual page depend on. The game runs from a folder outside the prefix, so
 * relative names given to it end up there, and the tests read them back from there.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/draw/Image.h"
#include "tests/support/ChildProcess.h"

// The game as `cmake --install` lays it out: what lands where, that the menu entry, icons,
// metadata and manual page agree with the game, and that the installed game finds its own
// content wherever its prefix is and whatever folder it is started from.
namespace {

namespace fs = std::filesystem;
using testsupport::ChildResult;
using testsupport::ChildSetup;
using testsupport::runChild;

// One id ties the pieces together: it names the desktop entry, the metadata file and the icons,
// and the metadata must quote it.
const std::string kAppId = ORCHARD_APP_ID;
// bin, or games as Debian keeps them.
const fs::path kBinDir = ORCHARD_BINDIR;

// Binary mode keeps the bytes as they are, which the icons and screenshots need. A file that
// cannot be opened reads as empty text instead of failing here, so the caller's own check has to
// notice.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using testsupport::describe;

// The key=value lines of a desktop entry's main group.
std::map<std::string, std::string> desktopEntry(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(readText(path));
    bool inMain = false;
    for (std::string line; std::getline(in, line);) {
        // A heading of any other group switches reading off again, so keys of later groups, such
        // as an action's own Name or Exec, cannot replace the main ones.
        if (line.starts_with('[')) {
            inMain = line == "[Desktop Entry]";
        } else if (const auto equals = line.find('='); inMain && equals != std::string::npos) {
            // Split at the first equals sign, so a value may contain more of them. A key that
            // occurs twice keeps its last value.
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

// Every test gets its own installation, so one may move or copy the prefix without disturbing
// another.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs that happen at the same time apart.
        scratch = fs::temp_directory_path() /
                  ("orchard-install-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder with the same name.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        // As the game sees its own place: with any link in the temporary folder resolved.
        scratch = fs::canonical(scratch);
        prefix = scratch / "prefix";
        const ChildResult install =
            runChild(ORCHARD_CMAKE, {"--install", ORCHARD_BUILD_DIR, "--prefix", prefix.string()});
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test goes on to
        // judge a half-made prefix.
        ASSERT_TRUE(install.exited && install.status == 0) << describe(install);
        // Another folder than the build's or the prefix's, and a home of its own, so no
        // player's progress is read or touched.
        elsewhere = scratch / "elsewhere";
        fs::create_directories(elsewhere);
        setup.folder = elsewhere.string();
        setup.environment["HOME"] = (scratch / "home").string();
        // By the XDG convention this variable overrides the default data folder under HOME, so
        // changing HOME alone would not be enough.
        setup.environment["XDG_DATA_HOME"] = std::nullopt;
        // SDL's dummy driver plays to nowhere, so no sound device is needed.
        setup.environment["SDL_AUDIODRIVER"] = "dummy";
        setup.environment["SDL_VIDEODRIVER"] = std::nullopt;
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Takes the prefix as an argument because some tests run the game from a moved or a bare one.
    // The program is always started by its full path, in the folder and environment that SetUp
    // prepared.
    ChildResult play(const fs::path& root, std::vector<std::string> args) const {
        return runChild((root / kBinDir / "orchard-tiles").string(), args, setup);
    }

    // The page's plain text, whichever way it was installed: compressed if the build has a gzip
    // tool, as it is otherwise.
    std::string manualPage() const {
        const fs::path folder = prefix / "share" / "man" / "man6";
        if (std::string(ORCHARD_GZIP).empty()) {
            return readText(folder / "orchard-tiles.6");
        }
        // With -dc the text goes to standard output and the installed file stays untouched.
        const ChildResult unpacked =
            runChild(ORCHARD_GZIP, {"-dc", (folder / "orchard-tiles.6.gz").string()});
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(unpacked.exited && unpacked.status == 0) << describe(unpacked);
        return unpacked.out;
    }

    // Holds everything a test makes, so that TearDown needs to remove just this one folder.
    fs::path scratch;
    fs::path prefix;
    // The game's working folder, outside the prefix, where its relative paths lead.
    fs::path elsewhere;
    // Used by play() only; the installation and the unpacking run without it.
    ChildSetup setup;
};

TEST_F(InstallTest, EachPartGoesWhereADesktopLooksForIt) {
    // The same condition as in manualPage(), so both expect the page under the same name.
    const fs::path man =
        std::string(ORCHARD_GZIP).empty() ? "orchard-tiles.6" : "orchard-tiles.6.gz";
    const std::vector<fs::path> parts = {
        kBinDir / "orchard-tiles",
        "share/orchard-tiles/gameui/iconList.plist",
        "share/applications/" + kAppId + ".desktop",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/man/man6" / man,
        "share/doc/orchard-tiles/copyright",
    };
    for (const fs::path& part : parts) {
        EXPECT_TRUE(fs::is_regular_file(prefix / part)) << part;
    }
    const fs::perms perms = fs::status(prefix / kBinDir / "orchard-tiles").permissions();
    // Users other than the one who installed the game must be able to start it.
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
}

TEST_F(InstallTest, TheContentIsInstalledWhole) {
    const fs::path source = fs::path(ORCHARD_SOURCE_DIR) / "assets";
    const fs::path installed = prefix / "share" / "orchard-tiles";
    // Notes for the people who make the content; the game reads none of them.
    const std::set<std::string> notes = {"LICENSES.md", "README.md"};
    int files = 0;
    // Walks the source and not the installed folder, so a file that was not installed is noticed.
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        // Notes are recognised by file name alone, at any depth.
        if (!entry.is_regular_file() || notes.count(entry.path().filename().string()) != 0) {
            continue;
        }
        ++files;
        const fs::path relative = fs::relative(entry.path(), source);
        ASSERT_TRUE(fs::is_regular_file(installed / relative)) << relative;
        EXPECT_EQ(readText(installed / relative), readText(entry.path())) << relative;
    }
    // Without this an empty source folder would pass, as the loop would have compared nothing.
    EXPECT_GT(files, 0);
    for (const std::string& note : notes) {
        EXPECT_FALSE(fs::exists(installed / note)) << note;
    }
}

TEST_F(InstallTest, EveryIconIsTheSizeItsFolderNames) {
    const fs::path hicolor = prefix / "share" / "icons" / "hicolor";
    std::set<int> sizes;
    for (const auto& folder : fs::directory_iterator(hicolor)) {
        const std::string name = folder.path().filename().string();
        std::smatch match;
        // The whole name must match, so a folder such as "scalable" fails here instead of being
        // passed over.
        ASSERT_TRUE(std::regex_match(name, match, std::regex("([0-9]+)x([0-9]+)"))) << name;
        const int side = std::stoi(match[1]);
        ASSERT_EQ(side, std::stoi(match[2])) << name;
        const fs::path icon = folder.path() / "apps" / (kAppId + ".png");
        const std::string bytes = readText(icon);
        std::string error;
        const engine::SurfacePtr picture = engine::decodeImage(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
        ASSERT_TRUE(picture) << icon << ": " << error;
        // The folder's name is only a claim; the decoded picture has to bear it out.
        EXPECT_EQ(picture->w, side) << icon;
        EXPECT_EQ(picture->h, side) << icon;
        // Drawn (a good part of it opaque), with a transparent corner as an icon on any
        // panel needs.
        EXPECT_EQ(engine::surfacePixel(picture.get(), 0, 0).a, 0) << icon;
        int opaque = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                opaque += engine::surfacePixel(picture.get(), x, y).a == 255 ? 1 : 0;
            }
        }
        // More than a quarter of the pixels: for a 48 × 48 icon, over 576 of 2304.
        EXPECT_GT(opaque, side * side / 4) << icon;
        sizes.insert(side);
    }
    // The sizes menus, panels and software centres ask the hicolor theme for.
    for (const int wanted : {16, 24, 32, 48, 64, 128, 256}) {
        // Only sizes whose icon decoded without a fatal failure reach the set, so a count of 1
        // means a folder with a readable picture in it.
        EXPECT_EQ(sizes.count(wanted), 1U) << wanted << "x" << wanted;
    }
}

TEST_F(InstallTest, TheMenuEntryStartsTheInstalledGameWithItsIcon) {
    const auto entry = desktopEntry(prefix / "share" / "applications" / (kAppId + ".desktop"));
    // Counting before at() turns an absent key into a failed comparison instead of an exception.
    EXPECT_EQ(entry.count("Name") ? entry.at("Name") : "", "Orchard Tiles");
    EXPECT_EQ(entry.count("Type") ? entry.at("Type") : "", "Application");
    ASSERT_EQ(entry.count("Exec"), 1U);
    // Drops any arguments after the program. Without a space find() gives npos, and substr then
    // keeps the whole value.
    const std::string program = entry.at("Exec").substr(0, entry.at("Exec").find(' '));
    // A bare name, found on PATH wherever the prefix is, and the one installed.
    EXPECT_EQ(program.find('/'), std::string::npos) << program;
    EXPECT_TRUE(fs::is_regular_file(prefix / kBinDir / program)) << program;
    ASSERT_EQ(entry.count("Icon"), 1U);
    // Icon holds a theme name without folder or ending, so both are added here; one size is
    // enough, as the test above covers the rest.
    EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "icons" / "hicolor" / "48x48" / "apps" /
                                    (entry.at("Icon") + ".png")))
        << entry.at("Icon");
    ASSERT_EQ(entry.count("Categories"), 1U);
    // The added semicolon lets Game match when it is first in the list: "Game;LogicGame;" becomes
    // ";Game;LogicGame;". With separators on both sides, "BoardGame;" alone does not count.
    EXPECT_NE((";" + entry.at("Categories")).find(";Game;"), std::string::npos);
}

TEST_F(InstallTest, TheMetadataNamesThisReleaseAndTheMenuEntry) {
    const std::string metainfo =
        readText(prefix / "share" / "metainfo" / (kAppId + ".metainfo.xml"));
    // The release tag is left open after the version, since further attributes may follow it.
    const std::vector<std::string> wanted = {
        "<id>" + kAppId + "</id>",
        "<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>",
        "<binary>orchard-tiles</binary>",
        "<release version=\"" ORCHARD_VERSION "\"",
        "<screenshot type=\"default\">",
    };
    for (const std::string& text : wanted) {
        EXPECT_NE(metainfo.find(text), std::string::npos) << text;
    }
    // CMake templates mark values to fill in as @NAME@. The check is broad: any at sign in the
    // file fails it, even one in ordinary text.
    EXPECT_EQ(metainfo.find('@'), std::string::npos) << "a placeholder was left unfilled";
}

TEST_F(InstallTest, TheManualPageDescribesEveryOptionOfThisVersion) {
    // The options are taken from the game's own help, so one that is added there but not to the
    // page is caught without changing this test.
    const ChildResult help = play(prefix, {"--help"});
    ASSERT_TRUE(help.exited && help.status == 0) << describe(help);
    const std::string page = manualPage();
    EXPECT_NE(page.find(".TH ORCHARD-TILES 6 "), std::string::npos);
    EXPECT_NE(page.find("\"Orchard Tiles " ORCHARD_VERSION "\""), std::string::npos);
    // Two hyphens, a letter, then letters and hyphens, so "--data-dir" is taken as one name. The
    // set below drops repeats.
    const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
         it != std::sregex_iterator(); ++it) {
        options.insert(it->str());
    }
    // Guards the loop below: help text in which the pattern finds nothing would otherwise pass.
    EXPECT_GE(options.size(), 2U) << help.out;
    for (const std::string& name : options) {
        // As roff writes it: every hyphen escaped.
        std::string roff;
        for (const char c : name) {
            // So "--data-dir" is looked for as "\-\-data\-dir".
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        EXPECT_NE(page.find(roff), std::string::npos) << name << " is not in the manual page";
    }
}

// Each way the game ends, as it ends, has its status and its cause in the manual page.
TEST_F(InstallTest, TheManualPageNamesEveryExitStatusTheGameEndsWith) {
    const std::string page = manualPage();
    const std::size_t begin = page.find(".SH EXIT STATUS");
    ASSERT_NE(begin, std::string::npos);
    // Runs from this heading to the next one. If it is the last, find() gives npos and the length
    // stays larger than what is left, so substr stops at the end of the page.
    const std::string section = page.substr(begin, page.find(".SH", begin + 1) - begin);
    const std::string calendar = "calendar 1798156800 3600\n";
    const std::string header = "orchard-tiles recording 1\nscreen 72x128\nlanguage en\nseed 7\n";
    // Unlike the full header's first line, this one has no number after "recording", and nothing
    // follows it. The unnamed stream is destroyed at the end of the statement, which closes the
    // file before the game reads it.
    std::ofstream(elsewhere / "cut.replay") << "orchard-tiles recording\n";
    // Its end names fingerprints no run of the game gives.
    std::ofstream(elsewhere / "other.replay")
        << header << calendar
        << "start\nend 2 settings 0000000000000000 pixels 0000000000000000 72x128 offscreen\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* cause;  // how the section says it
    };
    // Relative names here, such as "cut.replay" and "data", are looked up in the child's folder,
    // which is where the recordings were just written.
    const Case cases[] = {
        {"a normal end", {"--offscreen", "--frames", "2", "--data-dir", "data"}, "ends normally"},
        {"no content", {"--offscreen", "--frames", "2", "--assets", "none"}, "cannot start"},
        {"a wrong option", {"--frames", "none"}, "wrong option"},
        {"an unreadable recording", {"--offscreen", "--replay", "cut.replay"}, "recording"},
        {"a replay that ends differently",
         {"--offscreen", "--replay", "other.replay"},
         "ends differently"},
    };
    for (const Case& c : cases) {
        const ChildResult run = play(prefix, c.args);
        // Only a regular exit has a status to look up. The number itself is not fixed here:
        // whatever the game returns must be explained by the page.
        ASSERT_TRUE(run.exited) << c.name << ": " << describe(run);
        const std::string status = std::to_string(run.status);
        // A status is listed either at the start of a line or after a comma. For status 1 the
        // search tries a new line followed by "1 " and then ", 1 "; the space after it keeps 1
        // from matching 10.
        const std::size_t at = section.find("\n" + status + " ") != std::string::npos
                                   ? section.find("\n" + status + " ")
                                   : section.find(", " + status + " ");
        ASSERT_NE(at, std::string::npos) << c.name << " ends with " << status << ":\n" << section;
        // Starting two characters on steps over the comma that may have begun the match, so the
        // phrase ends at the next comma or full stop. The cause must stand inside that phrase, not
        // merely somewhere in the section.
        const std::size_t next = section.find_first_of(",.", at + 2);
        EXPECT_NE(section.substr(at, next - at).find(c.cause), std::string::npos)
            << c.name << " ends with " << status << ":\n"
            << section;
    }
}

TEST_F(InstallTest, TheInstalledGameFindsItsContentWhereverThePrefixIs) {
    struct Case {
        const char* name;
        bool moved;
    };
    // The order matters: the second case renames the prefix away, so the first must already have
    // run.
    const Case cases[] = {{"as installed", false}, {"after the prefix moved", true}};
    for (const Case& c : cases) {
        fs::path root = prefix;
        if (c.moved) {
            root = scratch / "moved" / "elsewhere-prefix";
            // rename() does not make folders, so the target's parent has to exist. Both places are
            // under scratch, which lets the whole tree move without copying.
            fs::create_directories(root.parent_path());
            fs::rename(prefix, root);
        }
        // A name for each case, so the second cannot pass on the first one's picture.
        const std::string shot = std::string(c.moved ? "moved" : "installed") + ".png";
        const ChildResult run = play(root, {"--offscreen", "--frames", "30", "--data-dir",
                                            "progress", "--screenshot", shot});
        ASSERT_TRUE(run.exited && run.status == 0) << c.name << ": " << describe(run);
        // A game that starts but cannot load some of its content may still end with 0, so its
        // error output is looked at too.
        EXPECT_EQ(run.err.find("[error]"), std::string::npos) << c.name << ": " << run.err;
        // Relative names are the caller's folder's.
        EXPECT_TRUE(fs::is_regular_file(elsewhere / "progress" / "settings.json")) << c.name;
        const std::string bytes = readText(elsewhere / shot);
        std::string error;
        const engine::SurfacePtr picture = engine::decodeImage(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
        ASSERT_TRUE(picture) << c.name << ": " << error;
        EXPECT_EQ(picture->w, 720) << c.name;
        // The menu as drawn from the content: many colours, not a cleared frame.
        std::set<std::uint32_t> colours;
        for (int y = 0; y < picture->h; y += 4) {
            for (int x = 0; x < picture->w; x += 4) {
                const engine::Color4B p = engine::surfacePixel(picture.get(), x, y);
                // Packs red, green and blue into one number and leaves alpha out: (1, 2, 3)
                // becomes 0x010203. Sampling every fourth pixel both ways keeps the count quick; a
                // frame of one colour would give a set of size 1.
                colours.insert((std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b);
            }
        }
        EXPECT_GT(colours.size(), 500U) << c.name;
    }
}

TEST_F(InstallTest, WithoutItsContentTheGameSaysWhereItLooked) {
    // The binary alone in a prefix: neither the build's nor the source tree's content may
    // stand in for the missing one.
    const fs::path bare = scratch / "bare";
    fs::create_directories(bare / kBinDir);
    // copy_file carries the permissions over, so the copy can be run.
    fs::copy_file(prefix / kBinDir / "orchard-tiles", bare / kBinDir / "orchard-tiles");
    const ChildResult run = play(bare, {"--offscreen", "--frames", "3", "--data-dir", "data"});
    EXPECT_TRUE(run.exited && run.status == 1) << describe(run);
    // The folder is the one beside the copied program's own prefix. The text is compared exactly,
    // which is why SetUp resolves links in scratch: the game reports its real place.
    const std::string expected = "Cannot use the assets folder " +
                                 (bare / "share" / "orchard-tiles").string() +
                                 ": it does not exist";
    // Comparing the whole list also rules out any further complaint after this one.
    EXPECT_EQ(run.complaints(), std::vector<std::string>{expected});
}

}  // namespace
