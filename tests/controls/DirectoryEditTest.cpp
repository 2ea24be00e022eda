// The directory edit with a scripted folder dialog and synthetic drops: what the dialog
// starts at, how a pick or a drop enters the text, and the text that the account files
// could not hold refused.
#include "controls/DirectoryEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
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
    // One entry per BrowseFolder call, in call order. Tests read back() for the latest dialog and
    // size() to count the dialogs opened.
    std::vector<std::string> starts;
    std::vector<std::string> texts;
    std::vector<TSelectDirOpts> options;
    std::vector<int> helpContexts;
    // The request is recorded before it is answered, so a cancelled dialog still adds an entry to
    // every vector. An answer is written back into request.Folder as a POSIX path.
    bool BrowseFolder(TFolderRequest& request) override {
        starts.push_back(request.Folder);
        texts.push_back(request.Text);
        options.push_back(request.Options);
        helpContexts.push_back(request.HelpContext);
        if (answer.empty()) return false;
        request.Folder = answer;
        return true;
    }
    int createAnswer = IDNO;  // to "Create it?"
    std::vector<std::string> questions;
    // Every message box counts as a question; the title and flags are ignored and the scripted
    // answer comes back whatever was asked.
    int MessageBox(const std::string& text, const std::string&, unsigned) override {
        questions.push_back(text);
        return createAnswer;
    }
};

class DirectoryEditTest : public ::testing::Test {
protected:
    // The dialog service is swapped before the form and edit are made, so every dialog the edit
    // opens goes to the script. SetUp creates Data (holding readme.txt) and FTProot in the
    // temporary folder; every other name the tests use is missing until a test creates it.
    void SetUp() override {
        EnsureApplication();
        RegisterStandardClasses();
        RegisterDirectoryEditClasses();
        ASSERT_TRUE(m_folder.Made());
        std::filesystem::create_directories(m_folder.Posix("Data"));
        std::filesystem::create_directories(m_folder.Posix("FTProot"));
        m_folder.WriteFile("Data/readme.txt", "x");
        // m_dialog is a borrowed pointer: the service owns the script object. SetDialogService
        // hands back the service it replaces, which is kept so TearDown can put it back.
        auto dialog = std::make_unique<TScriptedFolderDialog>();
        m_dialog = dialog.get();
        m_previous = SetDialogService(std::move(dialog));
        m_form = std::make_unique<TForm>(nullptr);
        m_form->SetBounds(0, 0, 320, 80);
        // The form owns the edit, so resetting m_form in TearDown frees it and m_edit is never
        // deleted on its own.
        m_edit = new TDirectoryEdit(m_form.get());
        m_edit->SetParent(m_form.get());
        m_edit->SetBounds(8, 8, 292, 21);
        m_form->Show();
    }
    void TearDown() override {
        // The form is freed while the script is still installed; restoring the previous service
        // then destroys the object m_dialog points to.
        m_form.reset();
        SetDialogService(std::move(m_previous));
    }

    // SendMessage is synchronous, so the edit has handled the drop, names in the given order,
    // before the next line reads its text.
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
    // The script answers in POSIX form, while the edit's text and InitialDir come out in Windows
    // form; the pick also becomes the new InitialDir.
    m_dialog->answer = m_folder.Posix("Data");
    m_edit->SetText(m_folder.Windows("FTProot"));
    m_edit->EditButtonClick();
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("Data"));
    EXPECT_EQ(m_edit->InitialDir(), m_folder.Windows("Data"));
    // The dialog opened at the folder the text named.
    EXPECT_EQ(m_dialog->starts.back(), m_folder.Posix("FTProot"));

    // With MultipleDirs and nothing selected, the pick is appended after a ';' instead of
    // replacing the text.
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

// No InitialDir is set here yet, so an empty text leaves nothing to start from but the root.
TEST_F(DirectoryEditTest, TheDialogStartsAtAFolderThatExistsOrAtTheRoot) {
    m_dialog->answer = "";
    m_edit->SetText("");
    m_edit->EditButtonClick();
    EXPECT_EQ(m_dialog->starts.back(), "/");
    m_edit->SetInitialDir(m_folder.Windows("Data"));
    m_edit->EditButtonClick();
    EXPECT_EQ(m_dialog->starts.back(), m_folder.Posix("Data"));
    // The text names a missing folder while InitialDir names Data, yet the start is the root. A
    // non-empty text is therefore chosen over InitialDir even when it cannot be used.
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
    // OnBeforeDialog receives the current text; OnAfterDialog receives the pick in Windows form,
    // along with an action flag that starts true.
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
    EXPECT_EQ(m_dialog->texts.back(), "Top level folder:");
    EXPECT_EQ(before, m_folder.Windows("FTProot"));
    EXPECT_EQ(after, m_folder.Windows("Data"));
    // The after-dialog handler vetoed the pick of Data, so the text stays at FTProot;
    // OnButtonClick still fired exactly once.
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("FTProot"));
}

TEST_F(DirectoryEditTest, ReadOnlyButtonDoesNothingAndWithoutDirectInputOnlyTheButtonEdits) {
    m_dialog->answer = m_folder.Posix("Data");
    m_edit->SetReadOnly(true);
    // A click on the button of a read-only edit opens no dialog at all; the script records
    // nothing.
    m_edit->Button()->Click();
    EXPECT_TRUE(m_dialog->starts.empty());
    m_edit->SetReadOnly(false);

    // Without direct input, both a typed character and a paste leave the text as it was.
    m_edit->SetDirectInput(false);
    m_edit->SetText("C:\\");
    PressKey(m_edit, Qt::Key_X, "x");
    QGuiApplication::clipboard()->setText("C:\\pasted");
    m_edit->Perform(win::WM_PASTE);
    EXPECT_EQ(m_edit->Text(), "C:\\");
    // The click key (here F4) still opens the dialog.
    m_edit->SetClickKey(VK_F1 + 3);
    PressKey(m_edit, Qt::Key_F4, "");
    // One dialog in all, because the read-only click earlier opened none.
    EXPECT_EQ(m_dialog->starts.size(), 1u);
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("Data"));
}

// The directory-selection dialog gets the options and the help context (the text is
// the folder-browse dialog's); a folder named that does not exist is made as they say.
TEST_F(DirectoryEditTest, TheDialogOptionsDecideAboutAFolderThatIsNotThere) {
    // Each option is one bit, at the position of its enumerator, in the TSelectDirOpts value.
    const unsigned allow = 1u << sdAllowCreate, perform = 1u << sdPerformCreate, prompt = 1u << sdPrompt;
    const struct {
        const char* name;
        TSelectDirOpts options;
        int createAnswer;
        bool taken, made, asked;
    } cases[] = {
        {"refused", 0, IDYES, false, false, false},
        {"named", allow, IDYES, true, false, false},
        {"made", allow | perform, IDNO, true, true, false},
        {"asked, yes", allow | perform | prompt, IDYES, true, true, true},
        {"asked, no", allow | perform | prompt, IDNO, false, false, true},
    };
    for (const auto& c : cases) {
        // Each case's name is also the folder the dialog answers with, and SetUp never makes it,
        // so the pick names a missing folder. The names differ, so a folder made by an earlier
        // case cannot affect a later one.
        m_edit->SetText(m_folder.Windows("FTProot"));
        m_edit->SetDialogOptions(c.options);
        m_edit->SetHelpContext(12);
        m_dialog->answer = m_folder.Posix(c.name);
        m_dialog->createAnswer = c.createAnswer;
        m_dialog->questions.clear();
        m_edit->EditButtonClick();
        EXPECT_EQ(m_dialog->options.back(), c.options) << c.name;
        EXPECT_EQ(m_dialog->helpContexts.back(), 12) << c.name;
        EXPECT_EQ(m_dialog->texts.back(), "") << c.name;
        // The "made" case makes the folder without asking, so its createAnswer of IDNO is never
        // consulted. With sdPrompt, only the one question decides whether the folder is both made
        // and taken.
        EXPECT_EQ(m_edit->Text(), c.taken ? m_folder.Windows(c.name) : m_folder.Windows("FTProot")) << c.name;
        EXPECT_EQ(std::filesystem::is_directory(m_folder.Posix(c.name)), c.made) << c.name;
        EXPECT_EQ(m_dialog->questions.size(), c.asked ? 1u : 0u) << c.name;
    }
}

// The form's default or cancel button acts before the edit's own key handling sees
// Enter or Esc; Enter goes no further.
TEST_F(DirectoryEditTest, EnterAndEscReachTheFormFirst) {
    // One default button and one cancel button on the edit's form, each logging its click, so the
    // order of steps shows who saw the key first.
    auto* ok = new TButton(m_form.get());
    ok->SetParent(m_form.get());
    ok->SetDefault(true);
    auto* cancel = new TButton(m_form.get());
    cancel->SetParent(m_form.get());
    cancel->SetCancel(true);
    std::vector<std::string> steps;
    ok->OnClick = [&](TObject*) { steps.push_back("ok"); };
    cancel->OnClick = [&](TObject*) { steps.push_back("cancel"); };
    m_edit->OnKeyPress = [&](TObject*, char& key) { steps.push_back(key == '\r' ? "edit enter" : "edit esc"); };
    m_edit->SetText("C:\\pub");
    // The characters as they come when the key itself was not taken as a dialog key.
    m_edit->Perform(win::WM_CHAR, '\r', 0);
    m_edit->Perform(win::WM_CHAR, '\x1b', 0);
    // Each key first clicks the matching form button and then still reaches the edit's OnKeyPress.
    // Enter inserts nothing into the text.
    EXPECT_EQ(steps, (std::vector<std::string>{"ok", "edit enter", "cancel", "edit esc"}));
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
}

// A caret shows on focus also where the text cannot be typed in: the toolkit's editor
// stays writable, and typing still changes nothing.
TEST_F(DirectoryEditTest, WithoutDirectInputTheCaretStillShows) {
    for (bool readOnly : {false, true}) {
        // The two rounds block typing in different ways: first direct input off with ReadOnly off,
        // then direct input on with ReadOnly on. In both, the QLineEdit stays writable and the
        // control itself drops the key.
        m_edit->SetDirectInput(readOnly);
        m_edit->SetReadOnly(readOnly);
        m_edit->SetText("C:\\");
        m_edit->SetFocus();
        auto* editor = dynamic_cast<QLineEdit*>(m_edit->Widget());
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->isReadOnly()) << readOnly;
        PressKey(m_edit, Qt::Key_X, "x");
        EXPECT_EQ(m_edit->Text(), "C:\\") << readOnly;
    }
}

TEST_F(DirectoryEditTest, TheTextIsAlignedAsAsked) {
    const struct {
        TAlignment alignment;
        Qt::Alignment shown;
    } cases[] = {{taRightJustify, Qt::AlignRight}, {taCenter, Qt::AlignHCenter}, {taLeftJustify, Qt::AlignLeft}};
    // Direct input stays off for every alignment, so changing the alignment must neither alter the
    // text nor let typing back in.
    m_edit->SetDirectInput(false);
    for (const auto& c : cases) {
        m_edit->SetText("C:\\pub");
        m_edit->SetAlignment(c.alignment);
        auto* editor = dynamic_cast<QLineEdit*>(m_edit->Widget());
        ASSERT_NE(editor, nullptr);
        // The mask drops any vertical alignment flags, so only the horizontal part is compared.
        EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, c.shown);
        EXPECT_EQ(m_edit->Text(), "C:\\pub");
        PressKey(m_edit, Qt::Key_X, "x");  // still without direct input
        EXPECT_EQ(m_edit->Text(), "C:\\pub");
    }
}

TEST_F(DirectoryEditTest, DroppedFilesGiveTheirFolders) {
    const std::string file = m_folder.Windows("Data\\readme.txt");
    // The readme file gives its folder with a trailing backslash, and only the first of the three
    // names is used. OnDropFiles is not set yet, so this drop is not counted.
    Drop({file, m_folder.Windows("FTProot"), m_folder.Windows("Data")});
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("Data") + "\\");  // the first name only
    int drops = 0;
    m_edit->OnDropFiles = [&](TObject*) { ++drops; };
    // A dropped folder enters as it is, with no trailing backslash; the handler counts this single
    // drop.
    Drop({m_folder.Windows("FTProot")});
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("FTProot"));
    EXPECT_EQ(drops, 1);
    m_edit->SetMultipleDirs(true);
    m_edit->SetText("");
    // With MultipleDirs, every dropped name enters in order, joined by ';', and the file again
    // becomes its folder plus a backslash.
    Drop({m_folder.Windows("FTProot"), file});
    EXPECT_EQ(m_edit->Text(), m_folder.Windows("FTProot") + ";" + m_folder.Windows("Data") + "\\");
}

TEST_F(DirectoryEditTest, ADroppedNameOfAnyLengthComesWhole) {
    // Three components of 100 characters each make the Windows name longer than 300 characters,
    // which the ASSERT_GT confirms, so any truncation on the drop path would show in the
    // comparison.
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
    // The toolkit carries the folder as a local-file URL built from its POSIX path; the edit shows
    // it in Windows form.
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
    // With files no longer accepted, the check is only that the folder did not arrive, not what
    // the text became.
    EXPECT_NE(m_edit->Text(), m_folder.Windows("FTProot"));
}

// Folder names end up in line-based account files with 0xB7 between their fields.
TEST_F(DirectoryEditTest, LineBreaksAndTheFieldSeparatorAreRefused) {
    m_edit->SetText("C:\\pub");
    // "C:\pub" has six characters, so the caret sits at the end of the text.
    m_edit->SetSelStart(6);
    unsigned beeps = win::MessageBeepCount();
    PressKey(m_edit, Qt::Key_periodcentered, "\xB7");
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
    QGuiApplication::clipboard()->setText(QString::fromLatin1("a\xB7" "b"));
    m_edit->Perform(win::WM_PASTE);
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
    // The dialog path carries the same separator character in its UTF-8 form.
    std::filesystem::create_directories(m_folder.Posix("odd\xC2\xB7name"));
    m_dialog->answer = m_folder.Posix("odd\xC2\xB7name");
    m_edit->EditButtonClick();
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
    // The first name holds the separator and the second a CR LF. The whole drop is refused and
    // beeps once.
    Drop({"C:\\a\xB7" "b", "C:\\a\r\nb"});
    EXPECT_EQ(m_edit->Text(), "C:\\pub");
    // Four beeps: one each for the key, the paste, the dialog pick and the drop.
    EXPECT_EQ(win::MessageBeepCount(), beeps + 4);
    // An ordinary character still goes in.
    m_edit->SetSelStart(6);
    PressKey(m_edit, Qt::Key_2, "2");
    EXPECT_EQ(m_edit->Text(), "C:\\pub2");
}

TEST_F(DirectoryEditTest, LongNamesOfSeveralFolders) {
    m_edit->SetMultipleDirs(true);
    // The empty entry between the two ';' is left out of the long name.
    m_edit->SetText(m_folder.Windows("Data") + ";;" + m_folder.Windows("FTProot"));
    EXPECT_EQ(m_edit->GetLongName(), m_folder.Windows("Data") + ";" + m_folder.Windows("FTProot"));
}

TEST_F(DirectoryEditTest, StoredFormAndTheButtonInTheEdit) {
    TForm form(nullptr);
    // No glyph is stored and NumGlyphs is 1, yet the edit comes back with the default glyph kind
    // and a non-empty glyph.
    form.ReadStoredForm(R"(F : TForm { ClientWidth = 320
      DirectoryEdit1 : TDirectoryEdit { Left = 8 Top = 8 Width = 292 Height = 21 NumGlyphs = 1
        Text = "C:\\FTProot" DialogKind = dkWin32 MultipleDirs = True } })");
    auto* edit = dynamic_cast<TDirectoryEdit*>(form.FindComponent("DirectoryEdit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Text(), "C:\\FTProot");
    EXPECT_EQ(edit->GlyphKind(), gkDefault);
    EXPECT_FALSE(edit->Glyph()->Empty());
    EXPECT_TRUE(edit->MultipleDirs());
    // The form is shown before the button's container is measured.
    form.Show();
    TControl* container = edit->Button()->Parent();
    // The container sits flush against the right edge, short of it only by one SM_CXEDGE, and is
    // exactly ButtonWidth wide.
    EXPECT_EQ(container->Left() + container->Width() + GetSystemMetrics(SM_CXEDGE), edit->Width());
    EXPECT_EQ(container->Width(), edit->ButtonWidth());
}

}  // namespace
