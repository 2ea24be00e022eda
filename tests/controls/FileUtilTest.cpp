/*
 * Tests the folder helpers: the existing-folder check, path names rebuilt element by element,
 * ChooseFolder and TBrowseFolderDlg. The fixture makes a temporary tree of Pub, Pub/Sub and the
 * file Pub/file.txt. Dialog tests install a TFolderAnswer as the dialog service, so no real dialog
 * opens. The answer sees and returns POSIX paths (m_temp.Posix), while callers pass and get
 * backslash paths (m_temp.Windows), so each test checks both sides of that conversion.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "controls/FileUtil.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

namespace {

// Answers the folder dialog as a user would, moving the selection through the folders of
// Walk first, and notes where it opened and what it showed.
class TFolderAnswer : public TDialogService {
public:
    // Opened and Start point at fixture fields written on every call, so they must outlive the
    // answer; an empty Choice makes it cancel.
    TFolderAnswer(bool* Opened, std::string* Start, std::string Choice, std::vector<std::string> Walk = {})
        : m_opened(Opened), m_start(Start), m_choice(std::move(Choice)), m_walk(std::move(Walk)) {}
    // Copy of the request as received, taken before the choice is written into it, so a test can
    // read its text, title and help context afterwards.
    TFolderRequest asked;
    // Records first, then replays Walk through OnSelChanged (skipped when unset), then answers, so
    // selection changes are reported even when the answer is a cancel.
    bool BrowseFolder(TFolderRequest& request) override {
        *m_opened = true;
        *m_start = request.Folder;
        asked = request;
        for (const std::string& folder : m_walk)
            if (request.OnSelChanged) request.OnSelChanged(folder);
        // A cancel leaves request.Folder at the folder the dialog opened with.
        if (m_choice.empty()) return false;
        request.Folder = m_choice;
        return true;
    }

private:
    bool* m_opened;
    std::string* m_start;
    std::string m_choice;
    std::vector<std::string> m_walk;
};

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(m_temp.Made());
        std::filesystem::create_directories(m_temp.Posix("Pub/Sub"));
        m_temp.WriteFile("Pub/file.txt", "x");
    }
    // Drops the installed answer so the next test starts with none, which the missing-display test
    // relies on.
    void TearDown() override { SetDialogService(nullptr); }

    // Installs an answer; an empty choice cancels.
    void Answer(const std::string& Choice) {
        SetDialogService(std::make_unique<TFolderAnswer>(&m_opened, &m_start, Choice));
    }

    testing_support::TempFolder m_temp;
    bool m_opened = false;
    // Stays at this text unless the dialog opened, so an empty start (opened at the top) differs
    // from no call at all.
    std::string m_start = "(not asked)";
};

}  // namespace

TEST_F(FileUtilTest, ExistingFolderIsAFolderThatIsThere) {
    EXPECT_TRUE(IsExistingFolder(m_temp.Windows("Pub")));
    // A trailing backslash still names the folder.
    EXPECT_TRUE(IsExistingFolder(m_temp.Windows("Pub") + "\\"));
    EXPECT_FALSE(IsExistingFolder(m_temp.Windows("Pub\\file.txt")));
    EXPECT_FALSE(IsExistingFolder(m_temp.Windows("Missing")));
    EXPECT_FALSE(IsExistingFolder(""));
}

TEST_F(FileUtilTest, PathNamesAreRebuiltElementByElement) {
    const std::string sub = m_temp.Windows("Pub\\Sub");
    EXPECT_EQ(ExpandPathNames(sub), sub);
    EXPECT_EQ(ShortenPathNames(sub), sub);
    // An element that does not exist contributes an empty name; the rest stays.
    EXPECT_EQ(ExpandPathNames(m_temp.Windows("Pub\\Nowhere\\Deeper")), m_temp.Windows("Pub") + "\\\\");
    EXPECT_EQ(ExpandPathNames("C:"), "C:");
    EXPECT_EQ(ExpandPathNames(""), "");
}

TEST_F(FileUtilTest, ChooseFolderTakesTheChoice) {
    Answer(m_temp.Posix("Pub/Sub"));
    std::string folder = m_temp.Windows("Pub");
    EXPECT_TRUE(ChooseFolder(folder, "Pick one", 0));
    // The dialog got the POSIX form of the path passed in, and its POSIX answer came back in
    // backslash form: Pub/Sub becomes Pub\Sub.
    EXPECT_EQ(m_start, m_temp.Posix("Pub"));
    EXPECT_EQ(folder, m_temp.Windows("Pub\\Sub"));
}

TEST_F(FileUtilTest, ChooseFolderOfAMissingFolderOpensAtTheTopAndACancelKeepsIt) {
    Answer("");
    std::string folder = m_temp.Windows("Missing");
    EXPECT_FALSE(ChooseFolder(folder, "Pick one", 0));
    EXPECT_TRUE(m_opened);
    // A folder that does not exist opens the dialog with an empty start instead of the missing
    // path.
    EXPECT_EQ(m_start, "");
    EXPECT_EQ(folder, m_temp.Windows("Missing"));
}

TEST_F(FileUtilTest, BrowseFolderDlgReportsItsSteps) {
    Answer(m_temp.Posix("Pub"));
    TBrowseFolderDlg dialog(nullptr);
    std::vector<std::string> steps;
    dialog.OnInitialized = [&](TObject*) { steps.push_back("initialized"); };
    dialog.OnSelChanged = [&](TObject*) { steps.push_back("selected " + dialog.CurrentPath()); };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(steps, (std::vector<std::string>{"initialized"}));  // no selection moved
    EXPECT_EQ(dialog.Directory(), m_temp.Windows("Pub"));
    EXPECT_EQ(dialog.DisplayName(), "Pub");
}

// Each change of the selection while the dialog is open is told, a selection that is no
// folder with an empty path; the text goes above the folders and the help context along.
TEST_F(FileUtilTest, BrowseFolderDlgTellsEachChangeOfSelection) {
    auto service = std::make_unique<TFolderAnswer>(&m_opened, &m_start, m_temp.Posix("Pub/Sub"),
                                                   std::vector<std::string>{m_temp.Posix("Pub"), "", m_temp.Posix("Pub/Sub")});
    // Kept before ownership moves into SetDialogService, so the request can be inspected after
    // Execute.
    TFolderAnswer* answer = service.get();
    SetDialogService(std::move(service));
    TBrowseFolderDlg dialog(nullptr);
    dialog.SetDialogText("Top level folder:");
    dialog.SetHelpContext(7);
    std::vector<std::string> steps;
    dialog.OnSelChanged = [&](TObject*) { steps.push_back(dialog.CurrentPath()); };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(steps, (std::vector<std::string>{m_temp.Windows("Pub"), "", m_temp.Windows("Pub\\Sub")}));
    EXPECT_EQ(answer->asked.Text, "Top level folder:");
    // The text goes in its own field, not into the title.
    EXPECT_NE(answer->asked.Title, "Top level folder:");
    EXPECT_EQ(answer->asked.HelpContext, 7);
}

// No answer is installed here; TearDown of the previous test left none.
TEST_F(FileUtilTest, WithoutADisplayTheDialogAnswersCancelAtOnce) {
    std::string folder = m_temp.Windows("Pub");
    EXPECT_FALSE(ChooseFolder(folder, "Pick one", 0));
    EXPECT_EQ(folder, m_temp.Windows("Pub"));
}
