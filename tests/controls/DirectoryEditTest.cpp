// The directory edit with a scripted folder dialog and synthetic drops: what the dialog
// starts at, how a pick or a drop enters the text, and the text that the account files
// could not hold refused.
#include "controls/DirectoryEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/Messages.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Dialogs.h"
#include "ui/DropFiles.h"
#include "ui/Forms.h"
#include "ui/StoredForms.h"

namespace {

using testing_support::TempFolder;

// Answers the folder dialog from a script (POSIX paths, as the dialog service speaks)
// and remembers where each dialog started.
class TScriptedFolderDialog : public TDialogService {
public:
    std::string answer;  // empty: the user cancels
    std::vector<std::string> starts;
    std::vector<std::string> titles;
    bool BrowseFolder(const std::string& title, std::string& folder) override {
        starts.push_back(folder);
        titles.push_back(title);
        if (answer.empty()) return false;
        folder = answer;
        return true;
    }
};

class DirectoryEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterStandardClasses();
        RegisterDirectoryEditClasses();
        ASSERT_TRUE(m_folder.Made());
        std::filesystem::create_directories(m_folder.Posix("Data"));
        std::filesystem::create_directories(m_folder.Posix("FTProot"));
        m_folder.WriteFile("Data/readme.txt", "x");
        auto dialog = std::make_unique<TScriptedFolderDialog>();
        m_dialog = dialog.get();
        m_previous = SetDialogService(std::move(dialog));
        m_form = std::make_unique<TForm>(nullptr);
        m_form->SetBounds(0, 0, 320, 80);
        m_edit = new TDirectoryEdit(m_form.get());
        m_edit->SetParent(m_form.get());
        m_edit->SetBounds(8, 8, 292, 21);
        m_form->Show();
    }
    void TearDown() override {
        m_form.reset();
        SetDialogService(std::move(m_previous));
    }

    void Drop(const std::vector<std::string>& names) {
        win::SendMessage(m_edit->Handle(), win::WM_DROPFILES, MakeFileDrop(names), 0);
    }

    TempFolder m_folder;
    TScriptedFolderDialog* m_dialog = nullptr;
    std::unique_ptr<TDialogService> m_previous;
    std::unique_ptr<TForm> m_form;
    TDirectoryEdit* m_edit = nullptr;
};

TEST_F(DirectoryEditTest, APickReplacesTheTextOrJoinsIt) {
    m_dialog->answer = m_folder.Posix("Data");
    m_edit->SetText(m_folder.Windows("FTProot"));
    m_edit->EditButtonClick();
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("Data"));
    EXPECT_EQ(m_edit->InitialDir(), m_folder.Windows("Data"));
    // The dialog opened at the folder the text named.
    EXPECT_EQ(m_dialog->starts.back(), m_folder.Posix("FTProot"));

    m_edit->SetMultipleDirs(true);
    m_edit->SetText(m_folder.Windows("FTProot"));
    m_edit->SetSelLength(0);
    m_edit->EditButtonClick();
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("FTProot") + ";" + m_folder.Windows("Data"));
    // A whole selected text is replaced even so.
    m_edit->SelectAll();
    m_edit->EditButtonClick();
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("Data"));
}

TEST_F(DirectoryEditTest, TheDialogStartsAtAFolderThatExistsOrAtTheRoot) {
    m_dialog->answer = "";
    m_edit->SetText("");
    m_edit->EditButtonClick();
    EXPECT_EQ(m_dialog->starts.back(), "/");
    m_edit->SetInitialDir(m_folder.Windows("Data"));
    m_edit->EditButtonClick();
    EXPECT_EQ(m_dialog->starts.back(), m_folder.Posix("Data"));
    m_edit->SetText(m_folder.Windows("gone"));
    m_edit->EditButtonClick();
    EXPECT_EQ(m_dialog->starts.back(), "/");
    // Cancelled every time: nothing changed.
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("gone"));
    EXPECT_EQ(m_edit->InitialDir(), m_folder.Windows("Data"));
}

TEST_F(DirectoryEditTest, TheShellsFolderDialogAndTheDialogEvents) {
    m_edit->SetDialogKind(dkWin32);
    m_edit->SetDialogText("Top level folder:");
    m_dialog->answer = m_folder.Posix("Data");
    std::string before, after;
    m_edit->OnBeforeDialog = [&](TObject*, std::string& name, bool&) { before = name; };
    m_edit->OnAfterDialog = [&](TObject*, std::string& name, bool& action) {
        after = name;
        action = action && name != m_folder.Windows("Data");  // the handler may veto
    };
    int buttonClicks = 0;
    m_edit->OnButtonClick = [&](TObject*) { ++buttonClicks; };
    m_edit->SetText(m_folder.Windows("FTProot"));
    m_edit->EditButtonClick();
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(m_dialog->titles.back(), "Top level folder:");
    EXPECT_EQ(before, m_folder.Windows("FTProot"));
    EXPECT_EQ(after, m_folder.Windows("Data"));
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("FTProot"));
}

TEST_F(DirectoryEditTest, ReadOnlyButtonDoesNothingAndWithoutDirectInputOnlyTheButtonEdits) {
    m_dialog->answer = m_folder.Posix("Data");
    m_edit->SetReadOnly(true);
    m_edit->Button()->Click();
    EXPECT_TRUE(m_dialog->starts.empty());
    m_edit->SetReadOnly(false);

    m_edit->SetDirectInput(false);
    m_edit->SetText("C:\\");
    PressKey(m_edit, Qt::Key_X, "x");
    QGuiApplication::clipboard()->setText("C:\\pasted");
    m_edit->Perform(win::WM_PASTE);
    EXPECT_EQ(m_edit->Text(), "C:\\");
    // The click key (here F4) still opens the dialog.
    m_edit->SetClickKey(VK_F1 + 3);
    PressKey(m_edit, Qt::Key_F4, "");
    EXPECT_EQ(m_dialog->starts.size(), 1u);
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("Data"));
}

TEST_F(DirectoryEditTest, DroppedFilesGiveTheirFolders) {
    const std::string file = m_folder.Windows("Data\\readme.txt");
    Drop({file, m_folder.Windows("FTProot"), m_folder.Windows("Data")});
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("Data") + "\\");  // the first name only
    int drops = 0;
    m_edit->OnDropFiles = [&](TObject*) { ++drops; };
    Drop({m_folder.Windows("FTProot")});
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("FTProot"));
    EXPECT_EQ(drops, 1);
    m_edit->SetMultipleDirs(true);
    m_edit->SetText("");
    Drop({m_folder.Windows("FTProot"), file});
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("FTProot") + ";" + m_folder.Windows("Data") + "\\");
}

TEST_F(DirectoryEditTest, ADroppedNameOfAnyLengthComesWhole) {
    const std::string deep = "Data/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
    std::filesystem::create_directories(m_folder.Posix(deep));
    const std::string folder = m_folder.Windows(deep);
    ASSERT_GT(folder.size(), 300u);
    Drop({folder});
    EXPECT_EQ(m_edit->Text(), folder);
}

// The toolkit's drop of local files reaches the edit as WM_DROPFILES, once it accepts files.
TEST_F(DirectoryEditTest, ToolkitDropsBecomeTheDropMessage) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(m_folder.Posix("FTProot")))});
    // The drag enters (the toolkit drops only on a widget that took the drag), then drops.
    auto dropAt = [&] {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_edit->Widget(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_edit->Widget(), &drop);
    };
    m_edit->SetText("C:\\");
    m_edit->SetAcceptFiles(true);
    dropAt();
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("FTProot"));
    m_edit->SetAcceptFiles(false);
    m_edit->SetText("C:\\");
    dropAt();
    EXPECT_NE(m_edit->Text(), m_folder.Windows("FTProot"));
}

// Folder names end up in line-based account files with 0xB7 between their fields.
TEST_F(DirectoryEditTest, LineBreaksAndTheFieldSeparatorAreRefused) {
    m_edit->SetText("C:\\pub");
    m_edit->SetSelStart(6);
    unsigned beeps = win::MessageBeepCount();
    PressKey(m_edit, Qt::Key_periodcentered, "\xB7");
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
    QGuiApplication::clipboard()->setText(QString::fromLatin1("a\xB7" "b"));
    m_edit->Perform(win::WM_PASTE);
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
    std::filesystem::create_directories(m_folder.Posix("odd\xC2\xB7name"));
    m_dialog->answer = m_folder.Posix("odd\xC2\xB7name");
    m_edit->EditButtonClick();
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
    Drop({"C:\\a\xB7" "b", "C:\\a\r\nb"});
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
    EXPECT_EQ(win::MessageBeepCount(), beeps + 4);
    // An ordinary character still goes in.
    m_edit->SetSelStart(6);
    PressKey(m_edit, Qt::Key_2, "2");
    EXPECT_EQ(m_edit->Text(), "C:\\pub2");
}

TEST_F(DirectoryEditTest, LongNamesOfSeveralFolders) {
    m_edit->SetMultipleDirs(true);
    m_edit->SetText(m_folder.Windows("Data") + ";;" + m_folder.Windows("FTProot"));
    EXPECT_EQ(m_edit->GetLongName(), m_folder.Windows("Data") + ";" + m_folder.Windows("FTProot"));
}

TEST_F(DirectoryEditTest, StoredFormAndTheButtonInTheEdit) {
    TForm form(nullptr);
    form.ReadStoredForm(R"(F : TForm { ClientWidth = 320
      DirectoryEdit1 : TDirectoryEdit { Left = 8 Top = 8 Width = 292 Height = 21 NumGlyphs = 1
        Text = "C:\\FTProot" DialogKind = dkWin32 MultipleDirs = True } })");
    auto* edit = dynamic_cast<TDirectoryEdit*>(form.FindComponent("DirectoryEdit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Text(), "C:\\FTProot");
    EXPECT_EQ(edit->GlyphKind(), gkDefault);
    EXPECT_FALSE(edit->Glyph()->Empty());
    EXPECT_TRUE(edit->MultipleDirs());
    form.Show();
    TControl* container = edit->Button()->Parent();
    EXPECT_EQ(container->Left() + container->Width() + GetSystemMetrics(SM_CXEDGE), edit->Width());
    EXPECT_EQ(container->Width(), edit->ButtonWidth());
}

}  // namespace
