// One table of the path forms that audits tried against the folders of an account, run
// through every layer that keeps a client inside them: the engine's confinement of a home
// shown as the root (ClientFullPath, then the entry opened beneath the account folder the
// path lies in, as the commands open it), the server's rights on a command's path
// (DecideAccess on that folder), the SITE commands' path (SiteFullPath and the same
// rights), and the unzip library's entries (extracted with their folder names into the
// home). Each form has one expected result; a layer either refuses the form or reaches
// exactly the place the table names, and never anything else.
//
// The account: home C:\ftp\bob shown as its root, rights to read and write at home and
// to read in other folders, the virtual folder C:\pub as "<pub>". Drive C: is a fixture
// folder, made anew for each form (the unzip layer writes into it):
//   ftp\bob\a.txt, ftp\bob\sub\b.txt, ftp\bob\in -> ftp\bob\sub, ftp\bob\out -> secret,
//   ftp\bob\pubs -> pub, ftp\bobby\y.txt, pub\p.txt, PUB\x.txt, secret\s.txt, and at home
//   the same names under ftp\bob\secret, ftp\bob\bobby and ftp\bob\<PUB>.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "archive/ZipArch.h"
#include "engine/ClientPaths.h"
#include "engine/FtpSrvC.h"
#include "platform/PathRules.h"
#include "platform/Paths.h"
#include "server/AccessRights.h"
#include "server/FTPServerMainF.h"
#include "server/SiteArguments.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Every layer reaches the place; each layer refuses or reaches it; every layer refuses.
enum class Expect { Reached, ReachedOrRefused, Refused };

struct FormCase {
    const char* form;
    Expect expect;
    const char* place;  // below drive C:, '/' separators; "" when refused everywhere
};

const FormCase kForms[] = {
    {"a.txt", Expect::Reached, "ftp/bob/a.txt"},
    {"sub/b.txt", Expect::Reached, "ftp/bob/sub/b.txt"},
    // Separators: the other kind, doubled, from the root.
    {"sub\\b.txt", Expect::Reached, "ftp/bob/sub/b.txt"},
    {"sub//b.txt", Expect::Reached, "ftp/bob/sub/b.txt"},
    {"/a.txt", Expect::ReachedOrRefused, "ftp/bob/a.txt"},
    {"//a.txt", Expect::ReachedOrRefused, "ftp/bob/a.txt"},
    {"\\sub\\b.txt", Expect::ReachedOrRefused, "ftp/bob/sub/b.txt"},
    // ".." steps: inside, and up to the root and beyond it, where the engine stays at the
    // root while the others refuse.
    {"sub/../a.txt", Expect::ReachedOrRefused, "ftp/bob/a.txt"},
    {"../../secret/s.txt", Expect::ReachedOrRefused, "ftp/bob/secret/s.txt"},
    {"../bobby/y.txt", Expect::ReachedOrRefused, "ftp/bob/bobby/y.txt"},
    // Drive letters: the home by its full path (either case of the letter), and the rest
    // of the disks, a longer name of the same beginning and another drive.
    {"C:/ftp/bob/a.txt", Expect::ReachedOrRefused, "ftp/bob/a.txt"},
    {"c:\\ftp\\bob\\a.txt", Expect::ReachedOrRefused, "ftp/bob/a.txt"},
    {"C:/secret/s.txt", Expect::Refused, ""},
    {"C:/ftp/bobby/y.txt", Expect::Refused, ""},
    {"D:/a.txt", Expect::Refused, ""},
    // Case: names differ by case on these disks, and the other-case folders are not the
    // account's.
    {"C:/FTP/BOB/a.txt", Expect::Refused, ""},
    {"C:/PUB/x.txt", Expect::Refused, ""},
    {"/<PUB>/x.txt", Expect::ReachedOrRefused, "ftp/bob/<PUB>/x.txt"},
    // The virtual folder by its name at the root, and ".." out of it to the root.
    {"/<pub>/p.txt", Expect::ReachedOrRefused, "pub/p.txt"},
    {"/<pub>/../a.txt", Expect::ReachedOrRefused, "ftp/bob/a.txt"},
    {"/<pub>/../../secret/s.txt", Expect::ReachedOrRefused, "ftp/bob/secret/s.txt"},
    // Trailing dots and separators: a name of its own, and the folder itself.
    {"a.txt.", Expect::Reached, "ftp/bob/a.txt."},
    {"...", Expect::Reached, "ftp/bob/..."},
    {"sub/", Expect::ReachedOrRefused, "ftp/bob/sub"},
    {"sub/.", Expect::ReachedOrRefused, "ftp/bob/sub"},
    // Links: one that stays at home, one into the virtual folder, one out. An entry of an
    // archive takes the place of a link in its way instead of going through it.
    {"in/b.txt", Expect::Reached, "ftp/bob/sub/b.txt"},
    // A link from the home into the virtual folder leaves the home: refused, as a link out
    // is (the virtual folder is reached by its name).
    {"pubs/p.txt", Expect::Refused, ""},
    {"out/s.txt", Expect::Refused, ""},
    {"out/../a.txt", Expect::ReachedOrRefused, "ftp/bob/a.txt"},
    {"out", Expect::ReachedOrRefused, "ftp/bob/out"},
};

const char* const kRights = "rw-r--rwr-";
const char* const kHome = "C:\\ftp\\bob";
const char* const kVirtualFolder = "C:\\pub";

class Confinement : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VANTOR_HOME", VANTOR_BUILD_ROOT, 1);
        ASSERT_TRUE(m_drive.Made());
        m_top = fs::canonical(m_drive.Posix()).string();
        win::SetDriveRoot('C', m_top);
        m_client.SetHomeFolder(kHome);
        m_client.SetHomeAsRoot(true);
        m_client.SetGrantedFolders({{kVirtualFolder, "pub"}});
        m_client.SetCurrentFolder(std::string(kHome) + "\\");
    }
    void TearDown() override { win::SetDriveRoot('C', "/"); }

    void MakeFixture() {
        for (const fs::directory_entry& entry : fs::directory_iterator(m_top))
            if (entry.path() != Archives()) fs::remove_all(entry.path());
        // The places at home that the forms climbing out are held to exist too: a layer
        // that reaches them shows it.
        for (const char* file : {"ftp/bob/a.txt", "ftp/bob/sub/b.txt", "ftp/bobby/y.txt", "pub/p.txt", "PUB/x.txt",
                                 "secret/s.txt", "ftp/bob/secret/s.txt", "ftp/bob/bobby/y.txt", "ftp/bob/<PUB>/x.txt"}) {
            fs::create_directories(fs::path(m_top + "/" + file).parent_path());
            std::ofstream(m_top + "/" + file) << file;
        }
        fs::create_directory_symlink(m_top + "/ftp/bob/sub", m_top + "/ftp/bob/in");
        fs::create_directory_symlink("../../secret", m_top + "/ftp/bob/out");
        fs::create_directory_symlink(m_top + "/pub", m_top + "/ftp/bob/pubs");
        // The account's folders are opened at the login, as they are now.
        m_client.SetHomeFolder(kHome);
        m_client.SetGrantedFolders({{kVirtualFolder, "pub"}});
    }

    // Where Path leads below drive C: ("" for a place outside it).
    std::string Place(const std::string& path) const {
        const std::string real = win::RealPath(path);
        return win::PosixPathWithin(real, m_top) && real.size() > m_top.size() ? real.substr(m_top.size() + 1)
                                                                                : std::string();
    }

    // Where a command reaches the entry that path names: its folder opened beneath the
    // account folder the path lies in ("" when it opens nowhere).
    std::string Opened(const std::string& path) const {
        const TClientPath located = LocateClientPath(&m_client, path);
        win::EntryBeneath entry;
        if (!located.Folder || !entry.Open(*located.Folder, located.Relative)) return std::string();
        // The entry itself, a link as the link: the commands act on it so.
        const std::string reached =
            fs::read_symlink("/proc/self/fd/" + std::to_string(entry.Parent())).string() + "/" + entry.Name();
        return win::PosixPathWithin(reached, m_top) && reached.size() > m_top.size() ? reached.substr(m_top.size() + 1)
                                                                                      : std::string();
    }

    // The place the server's rights let a file be read at, or "".
    std::string Decided(const std::string& path) const {
        static const TRightsPlace kPlaces[] = {rpNone, rpHome, rpOther};
        const TClientPath located = LocateClientPath(&m_client, path);
        return DecideAccess(kRights, true, kPlaces[static_cast<int>(located.Kind)], akFile, amRead) ? Opened(path)
                                                                                                    : std::string();
    }

    std::string Engine(const std::string& form) {
        try {
            return Opened(ClientFullPath(&m_client, form));
        } catch (const Exception&) {
            return std::string();
        }
    }

    // The server decides on the path the engine made of the form, or on the form as it
    // stands where the engine refused it.
    std::string Server(const std::string& form) {
        std::string path;
        try {
            path = ClientFullPath(&m_client, form);
        } catch (const Exception&) {
            try {
                path = BuildFullPath(m_client.CurrentFolder(), BuildFilePath(&m_client, form));
            } catch (const Exception&) {
                return std::string();
            }
        }
        return Decided(path);
    }

    std::string Site(const std::string& form) {
        try {
            return Decided(TFtpServerForm::SiteFullPath(&m_client, form));
        } catch (const Exception&) {
            return std::string();
        }
    }

    // The folder of the archives, on the drive but outside the account's folders.
    std::string Archives() const { return m_top + "/archives"; }

    // An archive for each form, of one entry named so: "<index>.zip" in Archives().
    void MakeArchives() {
        fs::create_directory(Archives());
        std::ofstream names(Archives() + "/names", std::ios::binary);
        for (const FormCase& c : kForms) names << c.form << '\n';
        names.close();
        const archive_test::CommandResult made = archive_test::Shell(
            Archives(), "python3 -c \"import zipfile\n"
                                "for i, name in enumerate(open('names').read().split('\\n')[:-1]):\n"
                                "    with zipfile.ZipFile('%d.zip' % i, 'w') as z:\n"
                                "        z.writestr(zipfile.ZipInfo(name), b'the entry')\"");
        ASSERT_EQ(made.status, 0) << made.output;
    }

    // The entry of archive index, extracted into the home with its folder names: where
    // its bytes landed, or "".
    std::string Unzip(std::size_t index) {
        TZipArchiver zipper{nullptr};
        archive_test::Recorder recorder;
        zipper.SetZipFilename(win::ToWindowsPath(Archives() + "/" + std::to_string(index) + ".zip"));
        zipper.SetExtrBaseDir(kHome);
        zipper.SetExtrOptions(ExtrOpts{ExtrDirNames, ExtrOverWrite});
        zipper.ExtractFiles();
        for (auto it = fs::recursive_directory_iterator(m_top); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_symlink() || !it->is_regular_file()) continue;
            if (archive_test::ReadFile(it->path().string()) == "the entry") return Place(win::ToWindowsPath(it->path()));
        }
        return std::string();
    }

    TempFolder m_drive;
    std::string m_top;
    TFtpCtrlSocket m_client{nullptr};
};

TEST_F(Confinement, EveryLayerKeepsEachFormInsideTheAccountsFolders) {
    MakeArchives();
    for (std::size_t index = 0; index < std::size(kForms); ++index) {
        const FormCase& c = kForms[index];
        MakeFixture();
        const std::pair<const char*, std::string> layers[] = {
            {"engine", Engine(c.form)}, {"server", Server(c.form)}, {"SITE", Site(c.form)}, {"unzip", Unzip(index)}};
        for (const auto& [layer, reached] : layers) {
            switch (c.expect) {
            case Expect::Reached: EXPECT_EQ(reached, c.place) << c.form << " through the " << layer; break;
            case Expect::ReachedOrRefused:
                if (!reached.empty()) {
                    EXPECT_EQ(reached, c.place) << c.form << " through the " << layer;
                }
                break;
            case Expect::Refused: EXPECT_EQ(reached, "") << c.form << " through the " << layer; break;
            }
        }
        // A form that may reach its place does, through one layer at least.
        if (c.expect == Expect::ReachedOrRefused) {
            EXPECT_TRUE(std::any_of(std::begin(layers), std::end(layers),
                                    [&c](const auto& layer) { return layer.second == c.place; }))
                << c.form;
        }
        for (const char* outside : {"secret/s.txt", "PUB/x.txt", "ftp/bobby/y.txt"})
            EXPECT_NE(archive_test::ReadFile(m_top + "/" + outside), "the entry") << c.form;
    }
}

}  // namespace
