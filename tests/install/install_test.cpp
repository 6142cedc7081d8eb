// The install of this build tree into a temporary DESTDIR, used as a player
// would: the files land where the desktop looks for them, the launcher runs
// the game in the player's own folder, and the menu entry, icons, man pages
// and the Debian package pass the tools that judge them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

#include "recording/ride_log.h"
#include "tests/support/e2e.h"

namespace {

// Each test installs the build tree afresh through the Installed fixture, which leaves the staged
// tree's path in root, then runs real programs against it: the game, its launcher and the tools
// that check menu entries, pages, images and packages. These four values come from macros set by
// the build; prefix is appended directly to DESTDIR, while the others are relative to it, so the
// same strings name files in the expected set, on disk and in the package listing. Rides are
// judged by the recordings they leave in a folder and are ended with SIGTERM.
const std::string prefix = SKORVA_INSTALL_PREFIX;
const std::string gamesdir = SKORVA_GAMESDIR;
const std::string datadir = SKORVA_DATADIR;
const std::string mandir = SKORVA_MANDIR;

// What an install holds, relative to the prefix.
std::set<std::string> expectedFiles() {
    // This set is compared for equality with the tree on disk, so a file installed but not named
    // here fails the test just as a missing one does. A new installed file needs an entry.
    std::set<std::string> files = {
        gamesdir + "/skorva",
        gamesdir + "/skorva-play",
        gamesdir + "/trimbo",
        gamesdir + "/skorva-level",
        datadir + "/skorva/0.lev",
        datadir + "/skorva/nums.bmp",
        datadir + "/applications/skorva.desktop",
        datadir + "/icons/hicolor/48x48/apps/skorva.png",
        datadir + "/icons/hicolor/128x128/apps/skorva.png",
        datadir + "/icons/hicolor/256x256/apps/skorva.png",
        datadir + "/icons/hicolor/scalable/apps/skorva.svg",
        mandir + "/man6/skorva.6.gz",
        mandir + "/man6/skorva-play.6.gz",
        mandir + "/man1/trimbo.1.gz",
        mandir + "/man1/skorva-level.1.gz",
        std::string(SKORVA_DOCDIR) + "/changelog.gz",
        std::string(SKORVA_DOCDIR) + "/copyright",
    };
    // Three files for each of six courses, 18 in all: course 1 gives courses/1.lev, courses/1.rec
    // and courses/1.rec.ride.
    for (int course = 1; course <= 6; ++course)
        for (const char* suffix : {".lev", ".rec", ".rec.ride"})
            files.insert(datadir + "/skorva/courses/" + std::to_string(course) + suffix);
#ifdef SKORVA_HAS_RIDE_TOOL
    // The program and its page depend on the same build option, so both are expected or neither
    // is.
    files.insert(gamesdir + "/skorva-ride");
    files.insert(mandir + "/man1/skorva-ride.1.gz");
#endif
    return files;
}

// Every file (not directory) below root, as paths relative to it.
void listFiles(const std::string& root, const std::string& relative, std::set<std::string>& files) {
    // Recursion adds to the caller's set, with relative naming the directory now being read and ""
    // naming root itself.
    DIR* dir = opendir((root + "/" + relative).c_str());
    // A directory that can't be opened adds nothing and reports nothing; a missing root shows up
    // as an empty set in the caller's comparison.
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // At the top no slash is put in front, so a path reads "dir/file" and matches the spelling
        // used by expectedFiles().
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        // lstat does not follow symbolic links: a link is listed as a file itself, and a link to a
        // directory is not entered, so links can't cause a loop.
        if (lstat((root + "/" + path).c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            listFiles(root, path, files);
        else
            files.insert(path);
    }
    closedir(dir);
}

// `cmake --install` of the build tree into a fresh DESTDIR, once per test.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        const e2e::RunResult install = e2e::run({SKORVA_CMAKE, "--install", SKORVA_BUILD_DIR}, destdir.path(), "", 120,
                                                {"DESTDIR=" + destdir.path()});
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a
        // complete install for granted.
        ASSERT_EQ(install.exit.status, 0) << install.out << install.err;
        // No separator is added, so prefix has to bring its own leading slash: a DESTDIR of /tmp/x
        // and a prefix of /usr give /tmp/x/usr.
        root = destdir.path() + prefix;
    }

    std::string installed(const std::string& relative) const { return root + "/" + relative; }

    e2e::TempDir destdir;
    std::string root;  // DESTDIR + prefix
};

// A tool found on PATH, as a test runs it.
e2e::RunResult runTool(std::vector<std::string> argv, const std::string& cwd, const std::vector<std::string>& env = {}) {
    // env does the PATH lookup and exits with 127 when the tool is absent, so a missing tool fails
    // the caller's status check instead of skipping the test. argv is a copy, so the caller's list
    // stays as it was.
    argv.insert(argv.begin(), "/usr/bin/env");
    return e2e::run(argv, cwd, "", 60, env);
}

// Names, without the folder, of the recordings directly in dir. A folder that does not exist yet
// gives an empty list, which lets callers ask before the launcher has made it.
std::vector<std::string> recordingsIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            // The last four characters decide, so "a.rec" counts while its log "a.rec.ride" does
            // not, and a file called just ".rec" is left out.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rec") == 0) names.push_back(name);
        }
        closedir(d);
    }
    // readdir promises no order; sorting makes the result the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Total size of the recordings in the folder, ride logs left out. Callers poll it to see that a
// ride has really begun to be written.
std::size_t bytesRecorded(const std::string& folder) {
    std::size_t bytes = 0;
    for (const std::string& name : recordingsIn(folder)) bytes += e2e::readFileBytes(folder + "/" + name).size();
    return bytes;
}

// The launcher as the menu starts it, riding until more has been recorded in
// the folder than before (the recording is written out about once a second),
// then SIGTERM ends the ride as a closed window would.
void rideThroughLauncher(const std::string& launcher, const std::string& cwd, const std::vector<std::string>& env,
                         const std::string& folder) {
    // Taken before the game starts, because the folder may already hold an earlier ride; growth
    // beyond this figure must come from the new one.
    const std::size_t before = bytesRecorded(folder);
    e2e::Child game({launcher}, cwd, env);
    // At most 600 waits of 0.1 s, about a minute, cut short if the game ends by itself. Running
    // out of time is not reported here, so callers check the recordings afterwards.
    for (int wait = 0; wait < 600 && game.running() && bytesRecorded(folder) <= before; ++wait) e2e::sleepSeconds(0.1);
    game.signal(SIGTERM);
    const e2e::ExitResult result = game.wait(30);
    EXPECT_TRUE(result.exited) << "the game did not end on SIGTERM";
    EXPECT_EQ(result.status, 0) << game.stdoutText() << game.stderrText();
}

}  // namespace

TEST_F(Installed, PutsEveryFileWhereTheDesktopLooksForIt) {
    std::set<std::string> files;
    listFiles(root, "", files);
    EXPECT_EQ(files, expectedFiles());
    // The set comparison covers names alone; these two compare contents with the source assets
    // byte for byte.
    EXPECT_EQ(e2e::readFileBytes(installed(datadir + "/skorva/0.lev")), e2e::readFileBytes(e2e::assetDir() + "/0.lev"));
    EXPECT_EQ(e2e::readFileBytes(installed(datadir + "/skorva/nums.bmp")),
              e2e::readFileBytes(e2e::assetDir() + "/nums.bmp"));
    // Permissions are not part of the listing either, so the execute bit is tested separately.
    for (const std::string& program : {gamesdir + "/skorva", gamesdir + "/skorva-play", gamesdir + "/trimbo", gamesdir + "/skorva-level"})
        EXPECT_EQ(access(installed(program).c_str(), X_OK), 0) << program;
}

TEST_F(Installed, ProgramsRunFromTheirInstalledPlace) {
    // Each installed program is paired with a piece of text its --help output must contain.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {gamesdir + "/skorva", "~/.local/share/skorva"},  // where the launcher runs it
        {gamesdir + "/skorva-play", "usage: skorva-play "},
        {gamesdir + "/trimbo", "usage: trimbo"},
        {gamesdir + "/skorva-level", "skorva-level build"},
    };
    for (const auto& [program, said] : cases) {
        SCOPED_TRACE(program);
        const e2e::RunResult help = e2e::run({installed(program), "--help"}, destdir.path());
        EXPECT_EQ(help.exit.status, 0) << help.err;
        EXPECT_NE(help.out.find(said), std::string::npos) << help.out;
    }
}

// Every line the game writes to standard error is its own, names it and
// never offers `make play`, which an installed game does not have.
void expectOwnLinesOnly(const std::string& err) {
    // Walks the text line by line; empty text passes, while an empty line fails for want of the
    // "skorva: " prefix.
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        // Without a final newline, end is npos and the length becomes huge, which substr cuts to
        // what is left. For "a\nb" the lines are "a" and "b", and start ends at 3, the size.
        const std::string line = err.substr(start, end - start);
        // rfind with position 0 can match at the very start alone, which makes it a prefix test.
        EXPECT_EQ(line.rfind("skorva: ", 0), 0u) << line;
        EXPECT_EQ(line.find("make play"), std::string::npos) << line;
        start = end == std::string::npos ? err.size() : end + 1;
    }
}

TEST_F(Installed, TheGameStartedInAnEmptyFolderRidesOnTheShippedFiles) {
    e2e::TempDir folder;
    e2e::Child game({installed(gamesdir + "/skorva")}, folder.path());
    // The folder starts out empty, so zero bytes is the baseline and no earlier size has to be
    // kept.
    for (int wait = 0; wait < 600 && game.running() && bytesRecorded(folder.path()) == 0; ++wait) e2e::sleepSeconds(0.1);
    game.signal(SIGTERM);
    const e2e::ExitResult result = game.wait(30);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << game.stderrText();
    EXPECT_EQ(game.stdoutText(), "");
    // Compared whole, so any further line on standard error fails the test. With both files absent
    // a single message covers the two of them.
    EXPECT_EQ(game.stderrText(), "skorva: no 0.lev or nums.bmp in " + folder.path() + "; using the shipped ones in " +
                                     installed(datadir + "/skorva") + "\n");
    EXPECT_GT(bytesRecorded(folder.path()), 0u) << "the ride is recorded where it was started";
    // The ride log holds the shipped course from frame 0.
    const std::vector<std::string> rides = recordingsIn(folder.path());
    // Fatal, because rides[0] is read next.
    ASSERT_EQ(rides.size(), 1u);
    // The log's name is the full recording name with .ride added, as in "a.rec" and "a.rec.ride".
    const RideLogRead log = readRideLogFile(folder.file(rides[0] + ".ride"));
    ASSERT_TRUE(log.opened && !log.log.levels.empty());
    EXPECT_EQ(log.log.levels[0].levelFile, e2e::readFileBytes(installed(datadir + "/skorva/0.lev")));
}

TEST_F(Installed, WithNoDigitStripAnywhereTheGameWaitsForANumberAndLeavesAnEmptyRecording) {
    // Removes the staged copy, so neither the starting folder nor the shipped data has the strip.
    // Every test has its own install, so the others keep theirs.
    ASSERT_EQ(unlink(installed(datadir + "/skorva/nums.bmp").c_str()), 0);
    e2e::TempDir folder;
    // "7\n" is the input that answers the wait for a number and lets the game finish without a
    // signal.
    const e2e::RunResult run = e2e::run({installed(gamesdir + "/skorva")}, folder.path(), "7\n", 60);
    ASSERT_TRUE(run.exit.exited);
    EXPECT_EQ(run.exit.status, 0) << run.err;
    // The design's two lines on standard output, then the wait for a number.
    EXPECT_EQ(run.out.rfind("File \"nums.bmp\" not found, terminating.\n", 0), 0u) << run.out;
    EXPECT_NE(run.err.find("skorva: no 0.lev in " + folder.path() + "; using " + installed(datadir + "/skorva/0.lev")),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("skorva: looked for nums.bmp in " + folder.path() + " and in " + installed(datadir + "/skorva")),
              std::string::npos)
        << run.err;
    expectOwnLinesOnly(run.err);
    const std::vector<std::string> rides = recordingsIn(folder.path());
    ASSERT_EQ(rides.size(), 1u);
    // The count above shows that the recording was created; this shows that nothing was written to
    // it.
    EXPECT_EQ(e2e::readFileBytes(folder.file(rides[0])), "");
}

TEST_F(Installed, LauncherMakesThePlayersFolderAndKeepsWhatThePlayerChanged) {
    struct Case {
        const char* name;
        std::string xdgDataHome;  // as set for the launcher
        std::string folder;       // where the game must run, below the test directory
    };
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME set", "/xdg", "/xdg/skorva"},
        {"XDG_DATA_HOME empty", "", "/home/.local/share/skorva"},
        {"XDG_DATA_HOME relative, so ignored", "relative/data", "/home/.local/share/skorva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir player;
        // An absolute value is moved below the test directory, so "/xdg" becomes <player>/xdg. The
        // empty and relative values are passed on unchanged, since their form is what those cases
        // test.
        const std::string xdg = c.xdgDataHome.rfind('/', 0) == 0 ? player.path() + c.xdgDataHome : c.xdgDataHome;
        // HOME is redirected as well, so the fallback folder lies in the temporary directory and
        // not in the home of whoever runs the tests.
        const std::vector<std::string> env = {"HOME=" + player.path() + "/home", "XDG_DATA_HOME=" + xdg};
        const std::string folder = player.path() + c.folder;
        const std::string launcher = installed(gamesdir + "/skorva-play");

        // First start: the folder does not exist yet, so the two files compared below must have
        // been put there by this run.
        rideThroughLauncher(launcher, player.path(), env, folder);
        EXPECT_EQ(e2e::readFileBytes(folder + "/0.lev"), e2e::readFileBytes(installed(datadir + "/skorva/0.lev")));
        EXPECT_EQ(e2e::readFileBytes(folder + "/nums.bmp"), e2e::readFileBytes(installed(datadir + "/skorva/nums.bmp")));
        const std::vector<std::string> firstRides = recordingsIn(folder);
        ASSERT_EQ(firstRides.size(), 1u);
        const std::string ride = e2e::readFileBytes(folder + "/" + firstRides[0]);
        // Needed beside the next check, because an empty recording would also leave a remainder of
        // 0.
        EXPECT_GT(ride.size(), 0u);
        EXPECT_EQ(ride.size() % 64, 0u);

        // The player's own level survives the next start.
        std::string ownLevel;
        e2e::writeLevel(folder + "/0.lev", e2e::flatFloor(450));
        // Read back from disk so that the later comparison is with the exact bytes the launcher
        // finds.
        ownLevel = e2e::readFileBytes(folder + "/0.lev");
        rideThroughLauncher(launcher, player.path(), env, folder);
        EXPECT_EQ(e2e::readFileBytes(folder + "/0.lev"), ownLevel);
        // Two recordings now: the second start adds its own and leaves the first in place.
        EXPECT_EQ(recordingsIn(folder).size(), 2u);
    }
}

TEST_F(Installed, LauncherReplaysARecordingNamedWhereItIsStarted) {
    e2e::TempDir player;
    std::vector<FrameRecord> records(20);
    for (FrameRecord& r : records) {
        r.pos[0] = {200, 100};
        r.pos[1] = {100, 200};
        r.pos[2] = {300, 200};
        // The mean of the three points, rounded: x is (200 + 100 + 300) / 3 = 200 and y is (100 +
        // 200 + 200) / 3 = 166.7, so 167.
        r.centre = {200, 167};
    }
    e2e::writeRecording(player.file("ride.rec"), records);

    // The name is relative to the starting directory while the player's folder is xdg/skorva below
    // it, so the replay works only if the launcher still finds the file from where it was called.
    e2e::Child game({installed(gamesdir + "/skorva-play"), "ride.rec"}, player.path(),
                    {"HOME=" + player.path(), "XDG_DATA_HOME=" + player.path() + "/xdg"});
    // No signal is sent: the replay has to stop when its 20 records run out.
    const e2e::ExitResult result = game.wait(60);
    ASSERT_TRUE(result.exited) << "the replay did not end by itself: the recording was not found";
    EXPECT_EQ(result.status, 0) << game.stdoutText() << game.stderrText();
    EXPECT_EQ(recordingsIn(player.path() + "/xdg/skorva"), std::vector<std::string>{}) << "a replay records nothing";
}

TEST_F(Installed, MenuEntryPassesDesktopFileValidate) {
    const std::string entry = installed(datadir + "/applications/skorva.desktop");
    const e2e::RunResult check = runTool({"desktop-file-validate", entry}, destdir.path());
    EXPECT_EQ(check.exit.status, 0);
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_EQ(check.out + check.err, "");
    const std::string text = e2e::readFileBytes(entry);
    // The newlines on both sides demand the whole line; "Exec=skorva-play --x" would not match.
    EXPECT_NE(text.find("\nExec=skorva-play\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=skorva\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nCategories=Game;ActionGame;\n"), std::string::npos) << text;
}

TEST_F(Installed, ManPagesRenderWithoutWarnings) {
    std::set<std::string> pages;
    // Pages are taken from the expected set, so an optional page is checked exactly when it is
    // built. Cutting mandir and its slash leaves names such as man6/skorva.6.gz, relative to the
    // directory man runs in.
    for (const std::string& file : expectedFiles())
        if (file.rfind(mandir + "/", 0) == 0) pages.insert(file.substr(mandir.size() + 1));
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        // From the top of the man tree, where the launcher's page finds the
        // game's page it refers to.
        const e2e::RunResult man =
            runTool({"man", "--warnings", "-E", "UTF-8", "-l", page}, installed(mandir), {"MANWIDTH=80", "MAN_KEEP_FORMATTING="});
        EXPECT_EQ(man.exit.status, 0) << man.err;
        // Formatting warnings go to standard error without changing the exit status, so this is
        // the check that catches them.
        EXPECT_EQ(man.err, "");
        EXPECT_NE(man.out.find("NAME"), std::string::npos) << man.out;
        EXPECT_NE(man.out.find("SEE ALSO"), std::string::npos) << man.out;
    }
}

TEST_F(Installed, IconsAreOnePictureAtEverySize) {
    const std::string icons = installed(datadir + "/icons/hicolor");
    for (const char* size : {"48x48", "128x128", "256x256"}) {
        SCOPED_TRACE(size);
        // Prints the dimensions and the number of distinct colours, for example "48x48 35"; the
        // part before the space is compared with the directory name, the part after it with the
        // minimum.
        const e2e::RunResult identify =
            runTool({"identify", "-format", "%wx%h %k", icons + "/" + size + "/apps/skorva.png"}, destdir.path());
        ASSERT_EQ(identify.exit.status, 0) << identify.err;
        const std::size_t space = identify.out.find(' ');
        EXPECT_EQ(identify.out.substr(0, space), size);
        // The vehicle in its colours, smoothed: far more than a blank tile.
        EXPECT_GT(std::atoi(identify.out.c_str() + space + 1), 20) << identify.out;
    }

    // librsvg's rendering of the SVG against the PNG drawn at the same size.
    const std::string fromSvg = destdir.path() + "/from-svg.png";
    const e2e::RunResult render = runTool(
        {"rsvg-convert", "-w", "256", "-h", "256", "-o", fromSvg, icons + "/scalable/apps/skorva.svg"}, destdir.path());
    ASSERT_EQ(render.exit.status, 0) << render.err;
    const e2e::RunResult compare = runTool(
        {"compare", "-metric", "AE", "-fuzz", "25%", fromSvg, icons + "/256x256/apps/skorva.png", "null:"}, destdir.path());
    // compare exits with 0 for similar images, 1 for differing ones and 2 for an error, so 1 is
    // still a usable result. The count of differing pixels arrives on standard error.
    ASSERT_LE(compare.exit.status, 1) << compare.err;
    // One percent of 65536 pixels is 655.36, so up to 655 may differ. The 25% fuzz already
    // forgives small colour differences, such as those from edge smoothing.
    EXPECT_LT(std::atof(compare.err.c_str()), 0.01 * 256 * 256) << "pixels that differ: " << compare.err;
}

TEST_F(Installed, PackageHoldsWhatTheInstallHolds) {
    e2e::TempDir packageDir;
    // The package is built in a temporary directory, so the .deb looked for below can't be left
    // over from an earlier run.
    const e2e::RunResult cpack =
        e2e::run({SKORVA_CPACK, "-G", "DEB", "-B", packageDir.path(), "--config", SKORVA_BUILD_DIR "/CPackConfig.cmake"},
                 packageDir.path(), "", 240);
    ASSERT_EQ(cpack.exit.status, 0) << cpack.out << cpack.err;
    const std::string deb = packageDir.file("skorva_" SKORVA_VERSION "_amd64.deb");
    ASSERT_TRUE(e2e::fileExists(deb)) << cpack.out;

    const e2e::RunResult contents = runTool({"dpkg-deb", "--contents", deb}, packageDir.path());
    ASSERT_EQ(contents.exit.status, 0) << contents.err;
    std::set<std::string> packaged;
    std::size_t start = 0;
    while (start < contents.out.size()) {
        const std::size_t end = contents.out.find('\n', start);
        const std::string line = contents.out.substr(start, end - start);
        start = end == std::string::npos ? contents.out.size() : end + 1;
        const std::size_t path = line.find(" ./");
        // Directories are skipped because listFiles leaves them out as well; lines without a path
        // are ignored.
        if (line.empty() || line[0] == 'd' || path == std::string::npos) continue;
        // Skips " ./" and then prefix.size() characters. The listing has no leading slash, so that
        // length also takes in the slash after the prefix: with /usr, "usr/games/skorva" loses
        // four characters and becomes "games/skorva".
        packaged.insert(line.substr(path + 3 + prefix.size()));
    }
    std::set<std::string> installedFiles;
    // The package is compared with the tree really installed, not with expectedFiles(), so this
    // test checks that the two ways of delivering the game agree.
    listFiles(root, "", installedFiles);
    EXPECT_EQ(packaged, installedFiles);

    // Asked for several fields, dpkg-deb prints each as "Name: value", the form searched for
    // below.
    const e2e::RunResult fields = runTool({"dpkg-deb", "--field", deb, "Package", "Version", "Depends"}, packageDir.path());
    EXPECT_NE(fields.out.find("Package: skorva\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: " SKORVA_VERSION "\n"), std::string::npos) << fields.out;
    // Found by dpkg-shlibdeps from the programs themselves.
    EXPECT_NE(fields.out.find("libsdl1.2debian"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("libpng16-16"), std::string::npos) << fields.out;
}
