// A release as tools/release makes it and as players meet it: what it
// refuses to release, the same bytes from one commit twice, a download
// checked against the signed sums, and, in a fresh Debian, apt installing
// the game from the signed repository, upgrading it to the next release and
// refusing a repository changed behind the key's back. The players' commands
// are read from the README, so that what it tells them is what runs here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

namespace {

const std::string kHost = "https://fernwickvale.example";

std::string withoutLineFeed(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A shell script run with its errors joined to its output; the arguments
// are $0, $1 and so on.
Outcome shellOutcome(const std::string& script, const std::vector<std::string>& arguments = {},
                     const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = {"sh", "-c", "exec 2>&1\n" + script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv, "/", environment);
}

std::string shell(const std::string& script, const std::vector<std::string>& arguments = {},
                  const std::vector<std::string>& environment = {}) {
    return shellOutcome(script, arguments, environment).output;
}

// Every file under folder, with the SHA-256 of its bytes, one per line.
std::string sumsOf(const std::string& folder) {
    return shell("cd \"$0\" && find . -type f -printf '%P\\n' | LC_ALL=C sort | xargs -d '\\n' sha256sum", {folder});
}

// The commands of the first indented block of the README after the line
// heading, each with the placeholder host replaced by host.
std::string readmeCommands(const std::string& heading, const std::string& host = kHost) {
    const std::string readme = readFile(std::string(SOURCE_DIR) + "/README.md");
    size_t at = readme.find("\n" + heading + "\n");
    if (at == std::string::npos) return "";
    at = readme.find("\n    ", at);
    std::string commands;
    for (size_t end; at != std::string::npos && readme.compare(at, 5, "\n    ") == 0; at = end) {
        end = readme.find('\n', at + 1);
        commands += readme.substr(at + 5, end - at - 5) + "\n";
    }
    for (size_t place; (place = commands.find(kHost)) != std::string::npos;)
        commands.replace(place, kHost.size(), host);
    return commands;
}

// The releases that tests/release/make_releases makes: under ctest once for
// all the tests (Release.Made, which names its folder in
// FERNWICKVALE_RELEASES); run alone, a test makes its own in scratch.
std::string theReleases(const Scratch& scratch, std::string& log) {
    const char* shared = getenv("FERNWICKVALE_RELEASES");
    const std::string folder = shared != nullptr && *shared != '\0' ? shared : scratch.at("releases");
    if (shared == nullptr || *shared == '\0') {
        Outcome made = run(
            withErrors({"bash", std::string(SOURCE_DIR) + "/tests/release/make_releases", SOURCE_DIR, folder}), "/");
        log = made.output;
    }
    if (access((folder + "/done").c_str(), F_OK) != 0) {
        log += "\nno releases in " + folder + " (tests/release/make_releases makes them)";
        return "";
    }
    return folder;
}

std::string line(const std::string& path, int number) {
    std::ifstream in(path);
    std::string text;
    for (int i = 0; i < number && std::getline(in, text); ++i) {
    }
    return text;
}

std::string versionOf(const std::string& tree) {
    return withoutLineFeed(shell("dpkg-parsechangelog -l \"$0\" -S Version", {tree + "/debian/changelog"}));
}

void flipAByteOf(const std::string& path) {
    std::string bytes = readFile(path);
    bytes[bytes.size() / 2] = static_cast<char>(~bytes[bytes.size() / 2]);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The test keys' home, copied into the scratch folder so that the agent gpg
// starts for it is this test's alone; the agent ends with the test.
class KeyHome {
public:
    KeyHome(const Scratch& scratch, const std::string& releases, const std::string& name = "gnupg")
        : home(scratch.at(name)) {
        shell("cp -R \"$0/gnupg\" \"$1\" && chmod 700 \"$1\"", {releases, home});
    }
    ~KeyHome() { shell("gpgconf --kill all", {}, {"GNUPGHOME=" + home}); }
    KeyHome(const KeyHome&) = delete;
    KeyHome& operator=(const KeyHome&) = delete;
    const std::string& path() const { return home; }

private:
    std::string home;
};

// A static web server on 127.0.0.1, a free port, serving folder.
class LocalHost {
public:
    LocalHost(const Scratch& scratch, const std::string& folder)
        : log(scratch.at("server.out")),
          server({"sh", "-c",
                  "exec /usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory \"$0\" 0 2>/dev/null", folder},
                 "/", {}, log) {
        for (int tries = 0; tries < 300 && port.empty() && server.running(); ++tries) {
            const std::string said = readFile(log);
            const size_t at = said.find(" port ");
            if (at != std::string::npos && said.find(' ', at + 6) != std::string::npos)
                port = said.substr(at + 6, said.find(' ', at + 6) - at - 6);
            else
                usleep(100000);
        }
    }
    std::string address() const { return "http://127.0.0.1:" + port; }
    bool serving() const { return !port.empty(); }

private:
    std::string log;
    Child server;
    std::string port;
};

// A fresh Debian of this machine's release, unpacked from the base that the
// package's piuparts test starts from (made once, by tools/lib/piuparts_base),
// with the host's name servers. Commands run in it as root does, through a
// mount namespace of their own in which /proc is mounted, so that nothing
// stays mounted when they end. apt answers yes as the player would.
class FreshDebian {
public:
    explicit FreshDebian(const Scratch& scratch) : root(scratch.at("debian")) {
        Outcome made = run(withErrors({std::string(SOURCE_DIR) + "/tools/lib/piuparts_base", BASE_TARBALL}), "/");
        if (made.exitCode != 0) {
            problem = made.output;
            return;
        }
        Outcome unpacked = shellOutcome(
            "mkdir \"$0\" && tar -xzf \"$1\" -C \"$0\" && cp /etc/resolv.conf \"$0/etc/resolv.conf\" && "
            "printf 'APT::Get::Assume-Yes \"true\";\\nDpkg::Use-Pty \"false\";\\n' > "
            "\"$0/etc/apt/apt.conf.d/90player\"",
            {root, BASE_TARBALL});
        if (unpacked.exitCode != 0) problem = unpacked.output;
    }

    const std::string& error() const { return problem; }
    std::string at(const std::string& path) const { return root + path; }

    Outcome enter(const std::string& script) const {
        return run(
            withErrors({"env", "-i", "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root",
                        "LC_ALL=C.UTF-8", "DEBIAN_FRONTEND=noninteractive", "unshare", "--mount", "--propagation",
                        "private", "sh", "-c",
                        "mount -t proc proc \"$0/proc\" && exec chroot \"$0\" /bin/sh -ec \"$1\"", root, script}),
            "/");
    }

    // The packages installed, with their versions.
    std::string installed() const { return enter("dpkg-query -W -f '${Package} ${Version}\\n'").output; }

private:
    std::string root;
    std::string problem;
};

std::string whyNotAsRoot() {
    if (geteuid() != 0)
        return "a fresh Debian needs root, since it is entered with chroot: run the test command as root "
               "(sudo bash tools/test) to include it";
    for (const char* program : {"debootstrap", "unshare", "chroot"})
        if (shellOutcome(std::string("command -v ") + program).exitCode != 0)
            return std::string("not installed (tools/setup test installs it): ") + program;
    return "";
}

}  // namespace

// A release is refused, before anything is built or written, where it could
// not be the commit's, could not be signed with the key given, or would
// not reach players; each refusal says what to do instead.
TEST(Release, RefusesWhatItCannotReleaseAndSaysWhatToDo) {
    Scratch scratch;
    std::string log;
    const std::string releases = theReleases(scratch, log);
    ASSERT_FALSE(releases.empty()) << log;
    const std::string keys = readFile(releases + "/keys");
    const std::string key = keys.substr(0, keys.find('\n')), other = line(releases + "/keys", 2);
    const std::string version = versionOf(releases + "/tree");
    const std::string next = withoutLineFeed(readFile(releases + "/next-version"));

    struct Case {
        const char* what;
        std::string prepare;  // sh, in the scratch folder: a clone of the tree is in tree/, DIST is dist/
        std::string key;
        std::string gnupgHome;
        std::string said;
    };
    const KeyHome keyHome(scratch, releases);
    const std::string& home = keyHome.path();
    // A home where the other key is revoked, with the certificate that gpg
    // made with the key.
    const KeyHome revokedHome(scratch, releases, "revoked");
    Outcome revoked = shellOutcome("sed 's/^:-----/-----/' \"$0/openpgp-revocs.d/$1.rev\" | gpg --batch --import",
                                   {revokedHome.path(), other}, {"GNUPGHOME=" + revokedHome.path()});
    ASSERT_EQ(revoked.exitCode, 0) << revoked.output;
    const std::vector<Case> cases = {
        {"a key that the home does not hold", "", "0123456789ABCDEF0123456789ABCDEF01234567", home,
         "no secret key 0123456789ABCDEF0123456789ABCDEF01234567 in " + home + ": make one"},
        {"a revoked key", "", other, revokedHome.path(), "the key " + other + " could not sign (gpg's words above)"},
        {"a home of the key inside the tree", "mkdir tree/build && cp -R \"$0\" tree/build/gnupg", key,
         scratch.at("tree/build/gnupg"), "lies inside the tree; keep the release key's home outside it"},
        {"a changed file", "echo more >> tree/README.md", key, home,
         "changes that no commit holds; commit them (or put them aside with git stash -u)"},
        {"a new file", "touch tree/notes", key, home, "?? notes"},
        {"a version released already", "mkdir -p dist/" + version, key, home,
         version + " is released already (" + scratch.at("dist/" + version) + "); raise the version"},
        {"a repository signed with another key", "mkdir -p dist && cp -R \"$1/dist/reprepro\" dist/", other, home,
         "is signed with the key " + key + ", which the players' keyring holds; give --key " + key},
        {"a repository that holds a newer version", "mkdir -p dist && cp -R \"$1/dist/reprepro\" \"$1/dist/apt\" dist/",
         key, home, "holds version " + next + " already, and apt offers only a newer one; raise the version"},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.what);
        Outcome prepared = shellOutcome("cd \"$2\" && rm -rf tree dist && git clone -q \"$1/tree\" tree && " +
                                            (refused.prepare.empty() ? std::string("true") : refused.prepare),
                                        {home, releases, scratch.path()});
        ASSERT_EQ(prepared.exitCode, 0) << prepared.output;
        const std::string before = sumsOf(scratch.at("dist"));
        Outcome outcome =
            run(withErrors({"bash", scratch.at("tree/tools/release"), "--key", refused.key, scratch.at("dist")}), "/",
                {"GNUPGHOME=" + refused.gnupgHome});
        EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
        EXPECT_TRUE(contains(outcome.output, "tools/release: ")) << outcome.output;
        EXPECT_TRUE(contains(outcome.output, refused.said)) << refused.said << "\nis not in:\n" << outcome.output;
        EXPECT_FALSE(contains(outcome.output, "building")) << outcome.output;
        EXPECT_EQ(sumsOf(scratch.at("dist")), before);
    }
}

// A release whose build fails says so, exits 1 and leaves nothing in DIST:
// no DIST/VERSION/, nothing half made beside it, no repository.
TEST(Release, AFailedBuildSaysSoAndLeavesNothingHalfMade) {
    Scratch scratch;
    std::string log;
    const std::string releases = theReleases(scratch, log);
    ASSERT_FALSE(releases.empty()) << log;
    const KeyHome keyHome(scratch, releases);
    Outcome broken = shellOutcome(
        "git clone -q \"$0/tree\" \"$1\" && echo 'project(' >> \"$1/CMakeLists.txt\" && "
        "git -C \"$1\" -c user.name=Tests -c user.email=tests@fernwickvale.example commit "
        "-q -am 'A tree that does not build'",
        {releases, scratch.at("tree")});
    ASSERT_EQ(broken.exitCode, 0) << broken.output;
    const std::string key = line(releases + "/keys", 1);
    // tools/package keeps a failed build's folder for its user, so it is made in scratch, not in /tmp.
    Outcome outcome = run(withErrors({"bash", scratch.at("tree/tools/release"), "--key", key, scratch.at("dist")}), "/",
                          {"GNUPGHOME=" + keyHome.path(), "TMPDIR=" + scratch.path()});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_TRUE(contains(outcome.output, "tools/release: tools/package failed")) << outcome.output;
    EXPECT_EQ(shell("ls -A \"$0\"", {scratch.at("dist")}), "");
}

// Two releases of one commit hold the same files, byte for byte, but for the
// signature of the sums (which may differ); a release holds the packages,
// the site as a folder and as the zip it was unpacked from, and the sums of
// every other file. The repository is signed both ways apt reads, and its
// keyring is the key's public part alone.
TEST(Release, TwoReleasesOfACommitGiveTheSameBytesButTheSignatures) {
    Scratch scratch;
    std::string log;
    const std::string releases = theReleases(scratch, log);
    ASSERT_FALSE(releases.empty()) << log;
    const std::string version = versionOf(releases + "/tree");
    const std::string architecture = withoutLineFeed(shell("dpkg --print-architecture"));
    const std::string first = releases + "/dist/" + version, again = releases + "/again/" + version;

    auto withoutSignature = [](const std::string& sums) {
        std::string kept;
        for (size_t start = 0, end; (end = sums.find('\n', start)) != std::string::npos; start = end + 1)
            if (!contains(sums.substr(start, end - start), "  SHA256SUMS.asc"))
                kept += sums.substr(start, end - start + 1);
        return kept;
    };
    const std::string sums = sumsOf(first);
    EXPECT_EQ(withoutSignature(sums), withoutSignature(sumsOf(again)));
    EXPECT_NE(withoutSignature(sums), "");

    const std::string files = shell("cd \"$0\" && find . -type f -printf '%P\\n' | LC_ALL=C sort", {first});
    const std::string site = shell("cd \"$0\" && find site -type f -printf '%P\\n' | LC_ALL=C sort", {first});
    for (const std::string& file :
         {"fernwickvale_" + version + ".dsc", "fernwickvale_" + version + ".tar.xz",
          "fernwickvale_" + version + "_" + architecture + ".deb",
          "fernwickvale-dbgsym_" + version + "_" + architecture + ".deb", "fernwickvale-web-" + version + ".zip",
          std::string("site/index.html"), std::string("SHA256SUMS"), std::string("SHA256SUMS.asc")})
        EXPECT_TRUE(contains("\n" + files, "\n" + file + "\n")) << file << " is not in the release:\n" << files;
    const std::string zipped = shell(
        "/usr/bin/python3 -c 'import sys, zipfile; "
        "print(\"\\n\".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "
        "\"$0\"",
        {first + "/fernwickvale-web-" + version + ".zip"});
    EXPECT_EQ(zipped, site);
    // SHA256SUMS lists every file but itself and its signature.
    const std::string listed = shell("cut -c 67- \"$0\"", {first + "/SHA256SUMS"});
    EXPECT_EQ(listed + "SHA256SUMS\nSHA256SUMS.asc\n",
              shell("printf '%s\\n' \"$0\" | grep -v '^SHA256SUMS' ; echo SHA256SUMS; echo SHA256SUMS.asc",
                    {withoutLineFeed(files)}));

    const std::string apt = releases + "/first";
    const std::string keyring = apt + "/fernwickvale-archive-keyring.gpg";
    const std::string dists = apt + "/dists/bookworm/";
    EXPECT_EQ(shellOutcome("gpgv --keyring \"$0\" \"$1InRelease\" && gpgv --keyring \"$0\" \"$1Release.gpg\" "
                           "\"$1Release\"",
                           {keyring, dists})
                  .exitCode,
              0)
        << shell("gpgv --keyring \"$0\" \"$1InRelease\"", {keyring, dists});
    const std::string packets = shell("gpg --list-packets \"$0\"", {keyring}, {"GNUPGHOME=" + scratch.path()});
    EXPECT_TRUE(contains(packets, ":public key packet:")) << packets;
    EXPECT_FALSE(contains(packets, "secret")) << packets;
}

// A player checks a download as the README says: the signature of the sums
// with the keyring, then the sums of the files present. Every file of the
// release holds its sum; a changed file, and sums changed to match it, are
// each caught.
TEST(Release, ADownloadIsCheckedAgainstTheSignedSumsAsTheReadmeSays) {
    Scratch scratch;
    std::string log;
    const std::string releases = theReleases(scratch, log);
    ASSERT_FALSE(releases.empty()) << log;
    const std::string version = versionOf(releases + "/tree");
    const std::string check = readmeCommands("### Checking a download");
    ASSERT_TRUE(contains(check, "gpgv --keyring ") && contains(check, "sha256sum ")) << check;
    const std::string zip = "fernwickvale-web-" + version + ".zip";

    // The whole release, then one download in a folder of its own.
    Outcome whole = shellOutcome(
        "cp -R \"$1\" \"$2/whole\" && cp \"$3\" \"$2/whole/\" && cd \"$2/whole\" && " + check,
        {"", releases + "/dist/" + version, scratch.path(), releases + "/dist/apt/fernwickvale-archive-keyring.gpg"});
    EXPECT_EQ(whole.exitCode, 0) << whole.output;
    EXPECT_TRUE(contains(whole.output, "Good signature")) << whole.output;
    EXPECT_TRUE(contains(whole.output, "site/index.html: OK\n")) << whole.output;
    EXPECT_FALSE(contains(whole.output, "FAILED")) << whole.output;

    Outcome prepared = shellOutcome(
        "mkdir \"$0/one\" && cd \"$1\" && cp SHA256SUMS SHA256SUMS.asc \"$2\" \"$0/one/\" && "
        "cp \"$3\" \"$0/one/\"",
        {scratch.path(), releases + "/dist/" + version, zip, releases + "/dist/apt/fernwickvale-archive-keyring.gpg"});
    ASSERT_EQ(prepared.exitCode, 0) << prepared.output;
    auto checked = [&] { return shellOutcome("cd \"$0\" && " + check, {scratch.at("one")}); };
    Outcome good = checked();
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_TRUE(contains(good.output, zip + ": OK\n")) << good.output;

    flipAByteOf(scratch.at("one/" + zip));
    Outcome changed = checked();
    EXPECT_NE(changed.exitCode, 0) << changed.output;
    EXPECT_TRUE(contains(changed.output, zip + ": FAILED")) << changed.output;

    // Sums that match the changed file no longer match their signature.
    Outcome resummed = shellOutcome(
        "cd \"$0\" && sed -i \"s/^[0-9a-f]*  $1\\$/$(sha256sum \"$1\" | cut -d ' ' -f 1)  $1/\" "
        "SHA256SUMS && sha256sum --ignore-missing -c SHA256SUMS",
        {scratch.at("one"), zip});
    ASSERT_EQ(resummed.exitCode, 0) << resummed.output;
    Outcome forged = checked();
    EXPECT_NE(forged.exitCode, 0) << forged.output;
    EXPECT_TRUE(contains(forged.output, "BAD signature")) << forged.output;
}

// The two tests that meet the releases as a player does: as root, each in a
// fresh Debian of its own.
class ReleaseInFreshDebian : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = whyNotAsRoot();
        if (!why.empty()) GTEST_SKIP() << why;
        releases = theReleases(scratch, log);
        ASSERT_FALSE(releases.empty()) << log;
        debian = std::make_unique<FreshDebian>(scratch);
        ASSERT_EQ(debian->error(), "");
    }

    Scratch scratch;
    std::string log, releases;
    std::unique_ptr<FreshDebian> debian;
};

// In a fresh Debian 12, the README's commands with the repository served on
// 127.0.0.1 install the game from it with signed-by alone, and the
// installed game makes a picture, the one render makes of the same world;
// the next release, added to the same repository, arrives with the
// README's upgrade.
TEST_F(ReleaseInFreshDebian, AptInstallsTheGameAndUpgradesItToTheNextRelease) {
    // The host as it stood after the first release; the next one replaces it.
    scratch.makeDirectory("host");
    ASSERT_EQ(symlink((releases + "/first").c_str(), scratch.at("host/apt").c_str()), 0);
    LocalHost host(scratch, scratch.at("host"));
    ASSERT_TRUE(host.serving()) << readFile(scratch.at("server.out"));
    const std::string install = readmeCommands("### On Debian 12", host.address());
    const std::string upgrade = readmeCommands("A later release arrives as any Debian upgrade does:", host.address());
    ASSERT_TRUE(contains(install, "apt-get install fernwickvale\n")) << install;
    ASSERT_TRUE(contains(upgrade, "apt-get upgrade\n")) << upgrade;
    // The base is a minimal Debian, without wget: the README's commands bring it.
    Outcome installed = debian->enter(install);
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    const std::string version = versionOf(releases + "/tree");
    EXPECT_TRUE(contains(debian->installed(), "\nfernwickvale " + version + "\n")) << debian->installed();

    const std::string folder = debian->at("/root/.local/share/fernwickvale");
    Outcome rendered = run(withErrors({RENDER_PATH, scratch.at("render.png")}), folder);
    ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
    const std::string picture = readFile(folder + "/world/map.png");
    EXPECT_EQ(picture.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << installed.output;
    EXPECT_TRUE(picture == readFile(scratch.at("render.png"))) << "the installed game's picture is not render's";

    ASSERT_EQ(unlink(scratch.at("host/apt").c_str()), 0);
    ASSERT_EQ(symlink((releases + "/dist/apt").c_str(), scratch.at("host/apt").c_str()), 0);
    Outcome upgraded = debian->enter(upgrade);
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.output;
    const std::string next = withoutLineFeed(readFile(releases + "/next-version"));
    EXPECT_TRUE(contains(debian->installed(), "\nfernwickvale " + next + "\n")) << upgraded.output;
}

// apt refuses a repository whose index was changed after it was signed, or
// signed with another key, and a package whose bytes are not those of the
// index; in each case nothing is installed.
TEST_F(ReleaseInFreshDebian, AptRefusesAChangedRepositoryAndInstallsNothing) {
    const std::string other = line(releases + "/keys", 2);
    const KeyHome keyHome(scratch, releases);
    const std::string version = versionOf(releases + "/tree");
    const std::string architecture = withoutLineFeed(shell("dpkg --print-architecture"));

    struct Case {
        const char* name;
        std::string change;  // sh, in the copy of the repository
        bool updates;        // whether apt-get update still succeeds
        std::string said;    // apt's words for the refusal
    };
    const std::vector<Case> cases = {
        {"changed",
         "sed -i 's/^Label: Fernwickvale$/Label: Someone else/' dists/bookworm/Release dists/bookworm/InRelease", false,
         "BADSIG"},
        {"other-key",
         "gpg --batch --yes -u " + other + " --clearsign -o dists/bookworm/InRelease dists/bookworm/Release && " +
             "gpg --batch --yes -u " + other + " -abs -o dists/bookworm/Release.gpg dists/bookworm/Release",
         false, "NO_PUBKEY"},
        {"changed-package", "", true, "Hash Sum mismatch"},
    };
    for (const Case& refused : cases) {
        const std::string copy = scratch.at("host/" + std::string(refused.name));
        Outcome changed = shellOutcome("mkdir -p \"$0\" && cp -R \"$1/.\" \"$0\" && cd \"$0\" && " +
                                           (refused.change.empty() ? std::string("true") : refused.change),
                                       {copy, releases + "/first"}, {"GNUPGHOME=" + keyHome.path()});
        ASSERT_EQ(changed.exitCode, 0) << refused.name << ": " << changed.output;
    }
    flipAByteOf(scratch.at("host/changed-package/pool/main/f/fernwickvale/fernwickvale_" + version + "_" +
                           architecture + ".deb"));
    LocalHost host(scratch, scratch.at("host"));
    ASSERT_TRUE(host.serving()) << readFile(scratch.at("server.out"));
    ASSERT_EQ(shellOutcome("mkdir -p \"$0/etc/apt/keyrings\" && cp \"$1\" \"$0/etc/apt/keyrings/\"",
                           {debian->at(""), releases + "/first/fernwickvale-archive-keyring.gpg"})
                  .exitCode,
              0);
    const std::string before = debian->installed();
    ASSERT_TRUE(contains(before, "\napt ")) << before;

    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.name);
        const std::string source = "deb [signed-by=/etc/apt/keyrings/fernwickvale-archive-keyring.gpg] " +
                                   host.address() + "/" + refused.name + " bookworm main";
        Outcome updated = debian->enter("rm -rf /var/lib/apt/lists/127.0.0.1_* && echo '" + source +
                                        "' > /etc/apt/sources.list.d/fernwickvale.list && apt-get update");
        EXPECT_EQ(updated.exitCode == 0, refused.updates) << updated.output;
        Outcome install = debian->enter("apt-get install fernwickvale");
        EXPECT_NE(install.exitCode, 0) << install.output;
        EXPECT_TRUE(contains(updated.output + install.output, refused.said)) << refused.said << " is not in:\n"
                                                                             << updated.output << install.output;
        EXPECT_EQ(debian->installed(), before);
    }
}
