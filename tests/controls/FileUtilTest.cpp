#include <gtest/gtest.h>

#include <filesystem>

#include "controls/FileUtil.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

namespace {

// Answers the folder dialog as a user would, and notes where it opened.
class TFolderAnswer : public TDialogService {
public:
    TFolderAnswer(bool* Opened, std::string* Start, std::string Choice)
        : m_opened(Opened), m_start(Start), m_choice(std::move(Choice)) {}
    bool BrowseFolder(const std::string&, std::string& folder) override {
        *m_opened = true;
        *m_start = folder;
        if (m_choice.empty()) return false;
        folder = m_choice;
        return true;
    }

private:
    bool* m_opened;
    std::string* m_start;
    std::string m_choice;
};

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(m_temp.Made());
        std::filesystem::create_directories(m_temp.Posix("Pub/Sub"));
        m_temp.WriteFile("Pub/file.txt", "x");
    }
    void TearDown() override { SetDialogService(nullptr); }

    // Installs an answer; an empty choice cancels.
    void Answer(const std::string& Choice) {
        SetDialogService(std::make_unique<TFolderAnswer>(&m_opened, &m_start, Choice));
    }

    testing_support::TempFolder m_temp;
    bool m_opened = false;
    std::string m_start = "(not asked)";
};

}  // namespace

TEST_F(FileUtilTest, ExistingFolderIsAFolderThatIsThere) {
    EXPECT_TRUE(IsExistingFolder(m_temp.Windows("Pub")));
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
    EXPECT_EQ(m_start, m_temp.Posix("Pub"));
    EXPECT_EQ(folder, m_temp.Windows("Pub\\Sub"));
}

TEST_F(FileUtilTest, ChooseFolderOfAMissingFolderOpensAtTheTopAndACancelKeepsIt) {
    Answer("");
    std::string folder = m_temp.Windows("Missing");
    EXPECT_FALSE(ChooseFolder(folder, "Pick one", 0));
    EXPECT_TRUE(m_opened);
    EXPECT_EQ(m_start, "");
    EXPECT_EQ(folder, m_temp.Windows("Missing"));
}

TEST_F(FileUtilTest, BrowseFolderDlgReportsItsSteps) {
    Answer(m_temp.Posix("Pub"));
    TBrowseFolderDlg dialog(nullptr);
    std::vector<std::string> steps;
    dialog.OnInitialized = [&](TObject*) { steps.push_back("initialized"); };
    dialog.OnSelChanged = [&](TObject*) { steps.push_back("selected " + dialog.DisplayName()); };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(steps, (std::vector<std::string>{"initialized", "selected Pub"}));
    EXPECT_EQ(dialog.Directory(), m_temp.Windows("Pub"));
}

TEST_F(FileUtilTest, WithoutADisplayTheDialogAnswersCancelAtOnce) {
    std::string folder = m_temp.Windows("Pub");
    EXPECT_FALSE(ChooseFolder(folder, "Pick one", 0));
    EXPECT_EQ(folder, m_temp.Windows("Pub"));
}
