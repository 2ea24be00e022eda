// The account dialogs offscreen: the records that the user, group and folder dialogs
// build from their boxes and show from a line, the settings dialog's adds, edits and
// removals with their confirmations and what reaches the files, the fields that would
// break a record refused, a file that cannot be written, the additional folders, the
// first-run wizard and the log viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

#include "controls/DirectoryEdit.h"
#include "controls/ExSpinEdit.h"
#include "server/AdditionalDirsF.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/FileCountLog.h"
#include "server/FolderFormF.h"
#include "server/GroupsFormF.h"
#include "server/InstallFormF.h"
#include "server/LogsFormF.h"
#include "server/SetupFormF.h"
#include "server/UsersFormF.h"
#include "tests/server/DialogTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "toolbars/DockBars.h"
#include "toolbars/PageControlX.h"
#include "ui/ComCtrls.h"
#include "ui/StdCtrls.h"

namespace {

using dialog_test::TScriptedDialogs;
using dialog_test::TScriptedDialogsScope;

// Fields of a stored line are joined by this one-character string.
const std::string S(1, kRecordSeparator);

// Joins the fields into one stored line, with S only between fields; {"a", "b"} gives "a" S "b".
std::string Join(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : S) + field;
    return line;
}

class Dialogs : public testing::Test {
protected:
    // The application must exist before any form or widget is made.
    void SetUp() override {
        ASSERT_TRUE(m_folder.Made());
        EnsureApplication();
    }
    testing_support::TempFolder m_folder;
    // Members initialise in declaration order, so m_folder exists before these two read its paths.
    // VANTOR_HOME sends the data files (Users.dat, Groups.dat, the logs) into the temporary
    // folder, and XDG_CONFIG_HOME sends the forms' stored settings to its "config" folder.
    testing_support::ScopedEnvironment m_home{"VANTOR_HOME", m_folder.Posix()};
    testing_support::ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Posix("config")};
};

// --- The user dialog's record -----------------------------------------------------------

TEST_F(Dialogs, UserBoxesWriteTheirPositions) {
    // Boxes are given by their name number while the expected texts are by position, and the two
    // differ: CheckBox6 writes position 4 ("other dir read" gives "---r------").
    struct Case {
        const char* name;
        std::vector<int> rights;    // rights boxes checked, by name number (CheckBoxN)
        std::vector<int> commands;  // command positions checked
        bool root;
        const char* rightsText;
        const char* commandText;
    } cases[] = {
        {"none", {}, {}, false, "----------", "00000000000"},
        {"a new user's", {1, 2, 3, 7, 9}, {}, false, "rwx---rw--", "00000000000"},
        {"every box", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true, "rwxrwxrwrw",
         "11111111111"},
        {"other dir read", {6}, {1}, false, "---r------", "10000000000"},
        {"other dir make", {5}, {2}, false, "----w-----", "01000000000"},
        {"other file exec", {4}, {9}, false, "-----x----", "00000000100"},
        {"other file read", {8}, {10}, false, "--------r-", "00000000010"},
        {"home file write", {9}, {11}, false, "-------w--", "00000000001"},
        {"other file write", {10}, {}, true, "---------w", "00000000000"},
    };
    for (const Case& test : cases) {
        TUsersForm form(nullptr);
        // All ten boxes are unchecked first, because a new form starts with a new user's rights
        // checked, as the "a new user's" case shows.
        for (int position = 1; position <= 10; ++position) form.RightsBox(position)->SetChecked(false);
        for (int number : test.rights)
            static_cast<TCheckBox*>(form.FindComponent("CheckBox" + std::to_string(number)))->SetChecked(true);
        for (int position : test.commands) form.CommandBox(position)->SetChecked(true);
        form.RootBox->SetChecked(test.root);
        // Each case is checked in its three fields, so the other fields of the record do not
        // matter here.
        const std::string record = form.BuildRecord();
        EXPECT_EQ(RecordField(record, ufRights), test.rightsText) << test.name;
        EXPECT_EQ(RecordField(record, ufSiteCommands), test.commandText) << test.name;
        EXPECT_EQ(RecordField(record, ufHomeAsRoot), test.root ? "True" : "False") << test.name;
    }
}

// Without any box touched, the record holds a new user's rights and all commands off. The password
// is stored scrambled, and the notes' line break is coded so that the record stays on one line.
TEST_F(Dialogs, ANewUserRecordHoldsEveryFieldInOrder) {
    TUsersForm form(nullptr);
    form.EditX1->SetText("ann");
    form.Edit1->SetText("s3cret");
    form.ComboBox1->SetText("Staff");
    form.EditX3->SetText("Ann Smith");
    form.EditX2->SetText("555-0100");
    form.Memo1->SetText("two\r\nlines");
    form.sDir->SetText("C:\\ftp\\ann");
    EXPECT_EQ(form.BuildRecord(), Join({"ann", ScramblePassword("s3cret"), "Staff", "Ann Smith", "555-0100",
                                        "two\xFB\xFClines", "C:\\ftp\\ann", "rwx---rw--", "00000000000", "False"}));
}

TEST_F(Dialogs, AUserLineShowsAndComesBackWhole) {
    // Rights "r--r-x-w-w" set positions 1, 4, 6, 8 and 10; commands "10100000011" set commands 1,
    // 3, 10 and 11.
    const std::string line = Join({"bob", ScramblePassword("pw"), "Guests", "Bob", "", "a\xFB\xFC" "b",
                                   "C:\\ftp\\bob", "r--r-x-w-w", "10100000011", "True"});
    TStringList groups;
    groups.Add(Join({"Staff", "", "0"}));
    // Group names are offered trimmed: " Guests " shows as "Guests".
    groups.Add(Join({" Guests ", "", "1"}));
    TUsersForm form(nullptr);
    form.SetGroupChoices(groups);
    form.ShowRecord(line);
    EXPECT_EQ(form.ComboBox1->Items()->Count(), 2);
    EXPECT_EQ(form.ComboBox1->Items()->Strings(1), "Guests");
    // The stored scrambled password shows in clear in the edit.
    EXPECT_EQ(form.Edit1->Text(), "pw");
    // The coded line break opens as two lines of the memo.
    EXPECT_EQ(form.Memo1->Lines()->Count(), 2);
    EXPECT_TRUE(form.CheckBox1->Checked());   // position 1
    EXPECT_FALSE(form.CheckBox2->Checked());  // position 2
    EXPECT_TRUE(form.CheckBox6->Checked());   // position 4
    EXPECT_TRUE(form.CheckBox4->Checked());   // position 6
    EXPECT_TRUE(form.CheckBox9->Checked());   // position 8
    EXPECT_TRUE(form.CommandBox(3)->Checked());
    EXPECT_TRUE(form.RootBox->Checked());
    // Building again gives the very line shown, so nothing is lost or reordered on the way through
    // the boxes.
    EXPECT_EQ(form.BuildRecord(), line);
}

TEST_F(Dialogs, ShortStoredRightsShowUncheckedAndAreStoredWhole) {
    TUsersForm form(nullptr);
    // Rights "rw" cover only two positions and commands "1" only one, so the positions beyond them
    // show unchecked.
    form.ShowRecord(Join({"cy", "", "", "", "", "", "C:\\ftp", "rw", "1", "False"}));
    for (int position = 3; position <= 10; ++position) EXPECT_FALSE(form.RightsBox(position)->Checked()) << position;
    for (int position = 2; position <= 11; ++position) EXPECT_FALSE(form.CommandBox(position)->Checked()) << position;
    // A letter that is not the position's own does not grant it, nor check its box.
    form.ShowRecord(Join({"cy", "", "", "", "", "", "C:\\ftp", "rwR", "1", "False"}));
    const std::string record = form.BuildRecord();
    // Position 3 holds "R", not its own letter, so it stays "-". The short fields are padded with
    // "-" and "0" to ten rights and eleven commands.
    EXPECT_EQ(RecordField(record, ufRights), "rw--------");
    EXPECT_EQ(RecordField(record, ufSiteCommands), "10000000000");
}

// --- The group and folder dialogs' records ----------------------------------------------

TEST_F(Dialogs, GroupKindsOpenAndAreStored) {
    // Only a kind of "0" opens as administrative. " 1 ", "admin" and a missing field open as
    // guest, and all three are stored as "1".
    struct Case {
        std::string line;
        bool administrative, guest;
        std::string built;
    } cases[] = {
        {Join({"Staff", "C:\\d", "0"}), true, false, Join({"Staff", "C:\\d", "0"})},
        {Join({"Guests", "", " 1 "}), false, true, Join({"Guests", "", "1"})},
        {Join({"Odd", "", "admin"}), false, true, Join({"Odd", "", "1"})},
        {Join({"Short"}), false, true, Join({"Short", "", "1"})},
    };
    for (const Case& test : cases) {
        TGroupsForm form(nullptr);
        form.ShowRecord(test.line);
        EXPECT_EQ(form.RadioButton1->Checked(), test.administrative) << test.line;
        EXPECT_EQ(form.RadioButton2->Checked(), test.guest) << test.line;
        EXPECT_EQ(form.BuildRecord(), test.built) << test.line;
    }
    // A fresh group form starts as a guest group.
    TGroupsForm fresh(nullptr);
    fresh.Edit1->SetText("New");
    EXPECT_EQ(fresh.BuildRecord(), Join({"New", "", "1"}));
    // Shown so that the click reaches a live widget.
    fresh.Show();
    dialog_test::Click(fresh.RadioButton1);
    EXPECT_EQ(fresh.BuildRecord(), Join({"New", "", "0"}));
}

TEST_F(Dialogs, FolderRightsAndRootChoices) {
    TStringList folders;
    // A folder line: its name, the root it lies under, its path and nine rights letters.
    folders.Add(Join({"Pub", "[FTP ROOT] C:\\FTProot", "C:\\pub", "rwxr-x-w-"}));
    folders.Add(Join({"Music", "Pub", "C:\\music", "rwx------"}));
    TFoldersForm form(nullptr);
    // The top-level folder is offered first with its "[FTP ROOT] " prefix. Folder 0, the one being
    // edited, is left out of its own root choices, so only "Music" follows.
    form.SetRootChoices("C:\\FTProot", folders, 0);
    ASSERT_EQ(form.ComboBox1->Items()->Count(), 2);
    EXPECT_EQ(form.ComboBox1->Items()->Strings(0), "[FTP ROOT] C:\\FTProot");
    EXPECT_EQ(form.ComboBox1->Items()->Strings(1), "Music");
    form.ShowRecord(folders.Strings(0));
    // Administrators read (CheckBox2) and execute (CheckBox3); guests write (CheckBox4).
    EXPECT_TRUE(form.CheckBox2->Checked());
    EXPECT_FALSE(form.CheckBox1->Checked());
    EXPECT_TRUE(form.CheckBox3->Checked());
    EXPECT_FALSE(form.CheckBox5->Checked());
    EXPECT_TRUE(form.CheckBox4->Checked());
    EXPECT_FALSE(form.CheckBox6->Checked());
    EXPECT_EQ(form.BuildRecord(), folders.Strings(0));
    // CheckBox1 adds the administrators' write at position 5, and CheckBox6 the guests' execute at
    // position 9: "rwxr-x-w-" becomes "rwxrwx-wx".
    form.CheckBox1->SetChecked(true);
    form.CheckBox6->SetChecked(true);
    EXPECT_EQ(RecordField(form.BuildRecord(), ffRights), "rwxrwx-wx");
}

// --- Fields that would break a record -----------------------------------------------------

TEST_F(Dialogs, FieldsThatWouldBreakARecordKeepTheDialogOpen) {
    // The scope collects each refusal's message.
    TScriptedDialogsScope dialogs;
    struct Case {
        const char* control;
        std::string text;
        std::string message;
    } cases[] = {
        {"EditX1", "a\xB7" "b", "The login name may not hold the character \xB7."},
        {"EditX1", "", "The login name may not be empty."},
        {"ComboBox1", "x\xB7", "The group may not hold the character \xB7."},
        {"EditX3", std::string("a\0b", 3), "The user name may not hold a NUL character."},
        {"EditX2", "\xB7", "The telephone may not hold the character \xB7."},
        {"Memo1", "note \xB7", "The notes may not hold the character \xB7."},
        {"sDir", "C:\\a\xB7", "The home directory may not hold the character \xB7."},
        {"Edit1", "p\xF6", "The password may not hold the character \xF6."},
        {"Edit1", "helloX", "The password may not begin or end with the character X."},
    };
    for (const Case& test : cases) {
        TUsersForm form(nullptr);
        form.EditX1->SetText("ann");
        form.Show();
        // Controls are found by name and set through TControl, so one loop covers edits, combo
        // boxes and the memo.
        static_cast<TControl*>(form.FindComponent(test.control))->SetText(test.text);
        // Cleared so that each case sees only its own message.
        dialogs->Texts.clear();
        form.SetModalResult(mrOk);
        EXPECT_FALSE(form.CloseQuery()) << test.control;
        // Exactly one message: the dialog names the first field it refuses and stops there.
        ASSERT_EQ(dialogs->Texts.size(), 1u) << test.control;
        EXPECT_EQ(dialogs->Texts[0], test.message);
    }
    // Line breaks in the notes are coded, so they pass; Cancel is never refused.
    TUsersForm form(nullptr);
    form.EditX1->SetText("ann");
    form.Memo1->SetText("one\r\ntwo");
    form.SetModalResult(mrOk);
    // The memo's CR LF passes, because it is coded in the record.
    EXPECT_TRUE(form.CloseQuery());
    form.EditX1->SetText("a\xB7");
    form.SetModalResult(mrCancel);
    EXPECT_TRUE(form.CloseQuery());

    TGroupsForm group(nullptr);
    group.Edit1->SetText("g\xB7");
    group.SetModalResult(mrOk);
    // The group dialog refuses the same character in its name.
    EXPECT_FALSE(group.CloseQuery());
    TFoldersForm folder(nullptr);
    folder.ComboBox1->SetText("root\xB7");
    folder.SetModalResult(mrOk);
    EXPECT_FALSE(folder.CloseQuery());
    // The folder dialog names its root field in the message.
    EXPECT_EQ(dialogs->Texts.back(), "The root directory may not hold the character \xB7.");
}

// --- The settings dialog ----------------------------------------------------------------------

class SetupDialog : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        // Ann is a Staff member with home as root; bob has short rights "r" and an empty commands
        // field. Lines end in CR LF.
        m_folder.WriteFile("Users.dat", Join({"ann", "", "Staff", "", "", "", "C:\\a", "rwx---rw--", "0", "True"}) +
                                            "\r\n" + Join({"bob", "", "", "", "", "", "C:\\b", "r", "", "False"}) +
                                            "\r\n");
        // Group Odd has the kind "x", which is no number.
        m_folder.WriteFile("Groups.dat", Join({"Staff", "", "0"}) + "\r\n" + Join({"Odd", "", "x"}) + "\r\n");
    }
    std::string File(const char* name) const { return m_folder.ReadFile(name); }
};

TEST_F(SetupDialog, ListsShowTheFilesAndTheUsersPageComesFirst) {
    TSetupForm form(nullptr);
    // Each user row shows the login as its caption and five columns, the group first and the home
    // second.
    ASSERT_EQ(form.ListView1->Items()->Count(), 2);
    const TListItem* ann = form.ListView1->Items()->Item(0);
    EXPECT_EQ(ann->Caption(), "ann");
    ASSERT_EQ(ann->SubItems()->Count(), 5);
    EXPECT_EQ(ann->SubItems()->Strings(0), "Staff");
    EXPECT_EQ(ann->SubItems()->Strings(1), "C:\\a");
    ASSERT_EQ(form.ListView2->Items()->Count(), 2);
    // Kind "0" lists as Admin, and Odd's "x" as Guest.
    EXPECT_EQ(form.ListView2->Items()->Item(0)->SubItems()->Strings(0), "Admin");
    EXPECT_EQ(form.ListView2->Items()->Item(1)->SubItems()->Strings(0), "Guest");
    EXPECT_FALSE(form.TabSheetX2->TabVisible());
    EXPECT_FALSE(form.ListView3->Visible());
    // Another page is made active before Show, to show that Show brings the users page back.
    form.PageControlX1->SetActivePage(form.TabSheetX4);
    form.Show();
    EXPECT_EQ(form.PageControlX1->ActivePage(), form.TabSheetX1);
    form.Hide();
}

TEST_F(SetupDialog, AddEditAndRemoveRewriteTheFiles) {
    TScriptedDialogsScope dialogs;
    TSetupForm form(nullptr);
    // Add: the dialog offers the groups and its record goes to the end of the file.
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        auto& user = static_cast<TUsersForm&>(dialog);
        EXPECT_EQ(user.ComboBox1->Items()->Count(), 2);
        user.EditX1->SetText("cy");
        user.sDir->SetText("C:\\c");
        user.SetModalResult(mrOk);
    });
    // The toolbar's handlers are called directly; each opens its dialog through the scripted
    // service.
    form.ExSpeedButton1Click(nullptr);
    const std::string cy = Join({"cy", "", "", "", "", "", "C:\\c", "rwx---rw--", "00000000000", "False"});
    ASSERT_EQ(form.ListView1->Items()->Count(), 3);
    EXPECT_EQ(form.UserList()->Strings(2), cy);
    const std::string written = File("Users.dat");
    // The new record is the file's last line, ended with CR LF.
    EXPECT_EQ(written.substr(written.size() - cy.size() - 2), cy + "\r\n");
    // Edit: the selected line, whose item names it, is replaced; Cancel changes nothing.
    form.ListView1->SetSelected(form.ListView1->Items()->Item(1));
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        auto& user = static_cast<TUsersForm&>(dialog);
        EXPECT_EQ(user.EditX1->Text(), "bob");
        // CheckBox7 sets position 7, so bob's short "r" becomes "r-----r---", and his empty
        // commands are stored as eleven zeros.
        user.CheckBox7->SetChecked(true);
        user.SetModalResult(mrOk);
    });
    form.ExSpeedButton6Click(nullptr);
    EXPECT_EQ(form.UserList()->Strings(1),
              Join({"bob", "", "", "", "", "", "C:\\b", "r-----r---", "00000000000", "False"}));
    // Kept so the cancelled edit can be shown to leave the file byte for byte as it was.
    const std::string afterEdit = File("Users.dat");
    form.ListView1->SetSelected(form.ListView1->Items()->Item(1));
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        static_cast<TUsersForm&>(dialog).EditX1->SetText("changed");
        dialog.SetModalResult(mrCancel);
    });
    form.ExSpeedButton6Click(nullptr);
    EXPECT_EQ(File("Users.dat"), afterEdit);
    // Remove asks first; No keeps the user.
    form.ListView1->SetSelected(form.ListView1->Items()->Item(0));
    // The first removal is answered No and the second Yes; both ask the same question.
    dialogs->Answers = {IDNO, IDYES};
    form.ExSpeedButton7Click(nullptr);
    EXPECT_EQ(form.UserList()->Count(), 3);
    form.ExSpeedButton7Click(nullptr);
    EXPECT_EQ(dialogs->Texts, (std::vector<std::string>{"Delete this user: ann?", "Delete this user: ann?"}));
    ASSERT_EQ(form.UserList()->Count(), 2);
    // The remaining line moves up to index 0.
    EXPECT_EQ(RecordField(form.UserList()->Strings(0), ufLogin), "bob");
    EXPECT_EQ(File("Users.dat").find("ann"), std::string::npos);
    // Nothing selected: edit and remove do nothing.
    form.ListView1->SetSelected(nullptr);
    // With nothing selected, neither handler opens a dialog or asks a question, so Texts keeps its
    // two entries.
    form.ExSpeedButton6Click(nullptr);
    form.ExSpeedButton7Click(nullptr);
    EXPECT_EQ(dialogs->Texts.size(), 2u);
}

// A user's ".dir" file goes with the last account that uses it, so that a new account of
// that login does not find the old virtual folders; one that cannot go is reported.
TEST_F(SetupDialog, RemovingAUserRemovesItsVirtualFoldersUnlessAnotherAccountUsesThem) {
    // Each case writes its logins, the removal's own confirmation, and one ".dir" file or folder
    // in a fresh Users folder.
    struct Case {
        std::vector<std::string> logins;  // the first is removed
        const char* dirFile;              // in "Users"
        bool folder;                      // the ".dir" is a folder, which cannot be deleted
        bool kept;
    };
    const Case cases[] = {
        {{"ann", "bob"}, "ann.dir", false, false},
        {{"ann", "ann"}, "ann.dir", false, true},    // the other line of the login
        {{"a b", "a_b"}, "a_b.dir", false, true},    // another login, the same file
        {{"ann", "bob"}, "bob.dir", false, true},    // someone else's
        {{"ann", "bob"}, "ann.dir", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logins[0] + " " + c.dirFile);
        std::string users;
        // Every account shares home C:\a and rights "r"; only the logins differ.
        for (const std::string& login : c.logins) users += Join({login, "", "", "", "", "", "C:\\a", "r", "", "False"}) + "\r\n";
        m_folder.WriteFile("Users.dat", users);
        std::filesystem::remove_all(m_folder.Posix("Users"));
        std::filesystem::create_directory(m_folder.Posix("Users"));
        const std::string dirFile = m_folder.Posix("Users/") + c.dirFile;
        // A folder at the ".dir" name holds a file, so deleting it fails and the failure is
        // reported.
        if (c.folder) std::filesystem::create_directories(dirFile + "/inside");
        else m_folder.WriteFile(std::string("Users/") + c.dirFile, Join({"C:\\music", "rwxrw", "tunes"}) + "\r\n");
        TScriptedDialogsScope dialogs;
        // One Yes for the removal's confirmation.
        dialogs->Answers = {IDYES};
        TSetupForm form(nullptr);
        form.ListView1->SetSelected(form.ListView1->Items()->Item(0));
        form.ExSpeedButton7Click(nullptr);
        EXPECT_EQ(form.UserList()->Count(), static_cast<int>(c.logins.size()) - 1);
        EXPECT_EQ(std::filesystem::exists(dirFile), c.kept);
        if (c.folder) {
            ASSERT_EQ(dialogs->Texts.size(), 2u);
            // Texts[0] is the confirmation. rfind(..., 0) == 0 tests that the report begins with
            // the path, whatever reason follows the colon.
            EXPECT_EQ(dialogs->Texts[1].rfind("Cannot delete file " + m_folder.Windows("Users") + "\\" + c.dirFile + ": ", 0), 0u)
                << dialogs->Texts[1];
        } else {
            // Only the confirmation was shown.
            EXPECT_EQ(dialogs->Texts.size(), 1u) << dialogs->Texts.back();
        }
    }
}

TEST_F(SetupDialog, GroupsAndFoldersAreAddedEditedAndRemoved) {
    TScriptedDialogsScope dialogs;
    TSetupForm form(nullptr);
    // A group whose kind is no number opens as Guest and is stored as 1.
    form.ListView2->SetSelected(form.ListView2->Items()->Item(1));
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        EXPECT_TRUE(static_cast<TGroupsForm&>(dialog).RadioButton2->Checked());
        dialog.SetModalResult(mrOk);
    });
    form.ExSpeedButton3Click(nullptr);
    // OK alone rewrites Odd's kind as "1" and leaves Staff's line as it was.
    EXPECT_EQ(File("Groups.dat"), Join({"Staff", "", "0"}) + "\r\n" + Join({"Odd", "", "1"}) + "\r\n");
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        auto& group = static_cast<TGroupsForm&>(dialog);
        group.Edit1->SetText("Admins");
        group.RadioButton1->SetChecked(true);
        dialog.SetModalResult(mrOk);
    });
    // A new group goes to the end of the list.
    form.ExSpeedButton2Click(nullptr);
    EXPECT_EQ(form.GroupList()->Strings(2), Join({"Admins", "", "0"}));
    form.ListView2->SetSelected(form.ListView2->Items()->Item(0));
    dialogs->Answers = {IDYES};
    // Yes confirms the removal of Staff, the first group.
    form.ExSpeedButton5Click(nullptr);
    EXPECT_EQ(dialogs->Texts.back(), "Delete this group: Staff?");
    EXPECT_EQ(form.GroupList()->Count(), 2);

    // The folders: the root offered first is the top-level folder.
    form.DirectoryEdit1->SetText("C:\\site");
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        auto& folder = static_cast<TFoldersForm&>(dialog);
        EXPECT_EQ(folder.ComboBox1->Items()->Strings(0), "[FTP ROOT] C:\\site");
        folder.Edit1->SetText("Pub");
        folder.ComboBox1->SetText(folder.ComboBox1->Items()->Strings(0));
        folder.sDir->SetText("C:\\pub");
        folder.CheckBox2->SetChecked(true);
        dialog.SetModalResult(mrOk);
    });
    form.ExSpeedButton8Click(nullptr);
    // Only CheckBox2, the administrators' read, is checked beyond the first three letters, giving
    // "rwxr-----".
    EXPECT_EQ(File("Folders.dat"), Join({"Pub", "[FTP ROOT] C:\\site", "C:\\pub", "rwxr-----"}) + "\r\n");
    ASSERT_EQ(form.ListView3->Items()->Count(), 1);
    EXPECT_EQ(form.ListView3->Items()->Item(0)->SubItems()->Strings(2), "rwxr-----");
    form.ListView3->SetSelected(form.ListView3->Items()->Item(0));
    dialogs->Answers = {IDYES};
    form.ExSpeedButton10Click(nullptr);
    EXPECT_EQ(dialogs->Texts.back(), "Remove this virtual folder: Pub?");
    // Removing the only folder leaves the file empty, not missing.
    EXPECT_EQ(File("Folders.dat"), "");
}

TEST_F(SetupDialog, AFileThatCannotBeWrittenIsReportedAndTheListFollowsTheFile) {
    TScriptedDialogsScope dialogs;
    TSetupForm form(nullptr);
    const std::string before = File("Users.dat");
    // The temporary file that the new content goes to first cannot be made.
    std::filesystem::create_directory(m_folder.Posix("Users.dat.tmp"));
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        static_cast<TUsersForm&>(dialog).EditX1->SetText("cy");
        dialog.SetModalResult(mrOk);
    });
    form.ExSpeedButton1Click(nullptr);
    ASSERT_EQ(dialogs->Texts.size(), 1u);
    // The report names Users.dat.
    EXPECT_NE(dialogs->Texts[0].find("Users.dat"), std::string::npos) << dialogs->Texts[0];
    EXPECT_EQ(File("Users.dat"), before);
    EXPECT_EQ(form.UserList()->Count(), 2);
    // Both the stored list and the view keep their two users, as the file does.
    EXPECT_EQ(form.ListView1->Items()->Count(), 2);
    // A removal that cannot be saved leaves the user listed, as the file still has it.
    form.ListView1->SetSelected(form.ListView1->Items()->Item(0));
    dialogs->Answers = {IDYES};
    form.ExSpeedButton7Click(nullptr);
    EXPECT_EQ(form.ListView1->Items()->Count(), 2);
    EXPECT_EQ(File("Users.dat"), before);
}

TEST_F(SetupDialog, EachTabHasItsImage) {
    TSetupForm form(nullptr);
    TCustomImageList* images = form.PageControlX1->Images();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->Count(), 5);
    const TTabSheetX* pages[] = {form.TabSheetX1, form.TabSheetX2, form.TabSheetX3, form.TabSheetX4, form.TabSheetX5};
    // Tab i shows image i, for each of the five tabs.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pages[i]->ImageIndex(), i) << pages[i]->Caption();
}

// Three forms in turn: the first stores its settings, the second reads them and docks the toolbar
// again, and the third reads that docking.
TEST_F(SetupDialog, ItsFormStorageKeepsTheToolbarThePageAndTheColumns) {
    {
        TSetupForm form(nullptr);
        form.Show();
        form.ListView1->Columns()->Items(2)->SetWidth(222);
        // Floating, so Left and Top are at screen coordinates.
        form.ToolbarX1->SetDockedTo(nullptr);  // floating, at screen coordinates
        form.ToolbarX1->SetLeft(250);
        form.ToolbarX1->SetTop(180);
        // Closing writes the form's storage.
        form.Close();
    }
    std::string ini;
    // The stored settings are found by their ".INI" extension anywhere below the config folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Posix("config")))
        if (entry.path().extension() == ".INI") ini = m_folder.ReadFile(entry.path().lexically_relative(m_folder.Posix()));
    // The toolbar's keys are its dock, its default dock and its place; its row and
    // position in a dock are not stored.
    for (const char* key : {"[TSetupForm]", "ToolbarX1_DefaultDock=(null)", "ToolbarX1_DockedTo=(null)",
                            "ToolbarX1_Left=250", "ToolbarX1_Top=180", "PageControlX1_ActivePage=TabSheetX1",
                            "[TSetupForm.ListView1_Columns]", "[TSetupForm.ListView2_Columns]",
                            "[TSetupForm.ListView3_Columns]"})
        EXPECT_NE(ini.find(key), std::string::npos) << key << " in " << ini;
    for (const char* key : {"ToolbarX1_DockPos", "ToolbarX1_DockRow"})
        EXPECT_EQ(ini.find(key), std::string::npos) << key << " in " << ini;
    {
        TSetupForm form(nullptr);
        form.Show();
        EXPECT_EQ(form.ListView1->Columns()->Items(2)->Width(), 222);
        EXPECT_EQ(form.ToolbarX1->DockedTo(), nullptr);
        // A floating toolbar's place is read from its true bounds.
        EXPECT_EQ(form.ToolbarX1->TrueBoundsRect().TopLeft(), (TPoint{250, 180}));
        // Docked again before closing, so the third form shows that the dock is stored too.
        form.ToolbarX1->SetDockedTo(dynamic_cast<TDockX*>(form.FindComponent("DockX1")));
        form.Close();
    }
    TSetupForm form(nullptr);
    form.Show();
    EXPECT_EQ(form.ToolbarX1->DockedTo(), form.FindComponent("DockX1"));
    form.Close();
}

// The virtual folders that "Additional..." writes at once stay only with an account:
// nothing of a cancelled new account remains (also in the file of an account of the same
// login), nor a file of a login typed and then changed; an account's own change stays.
TEST_F(SetupDialog, VirtualFoldersOfNoAccountDoNotStay) {
    // bob's file starts with one folder; pubv is the line the folders script adds.
    const std::string bobFolders = Join({"C:\\music", "rwxrw", "tunes"}) + "\r\n";
    const std::string pubv = Join({"C:\\pub", "rwxrw", "pubv"}) + "\r\n";
    struct Case {
        const char* name;
        int line;             // the user edited, -1 for Add user
        const char* typed;    // the login typed before "Additional..."
        const char* renamed;  // the login typed after it ("" to leave it)
        int result;
        // A file given nullopt must not exist after the case.
        std::vector<std::pair<std::string, std::optional<std::string>>> files;  // in "Users"
    };
    const Case cases[] = {
        {"a new account cancelled", -1, "carol", "", mrCancel, {{"carol.dir", std::nullopt}}},
        {"a new account stored", -1, "carol", "", mrOk, {{"carol.dir", pubv}}},
        {"a new account's login changed before OK", -1, "carol", "cora", mrOk,
         {{"carol.dir", std::nullopt}, {"cora.dir", std::nullopt}}},
        {"a new account of an existing login cancelled", -1, "bob", "", mrCancel, {{"bob.dir", bobFolders}}},
        {"an account edited and cancelled", 1, "bob", "", mrCancel, {{"bob.dir", bobFolders + pubv}}},
        {"an account's login changed and cancelled", 1, "bert", "bob", mrCancel, {{"bert.dir", std::nullopt}}},
    };
    const std::string users = File("Users.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.WriteFile("Users.dat", users);
        std::filesystem::remove_all(m_folder.Posix("Users"));
        std::filesystem::create_directory(m_folder.Posix("Users"));
        m_folder.WriteFile("Users/bob.dir", bobFolders);
        TScriptedDialogsScope dialogs;
        TSetupForm form(nullptr);
        // Types the login and the home, then opens "Additional..." through Button1Click, which
        // runs the next script as a nested dialog. It then renames the login when the case asks,
        // and ends with the case's result.
        dialogs->Scripts.push_back([&c](TCustomForm& dialog) {
            auto& user = static_cast<TUsersForm&>(dialog);
            user.EditX1->SetText(c.typed);
            user.sDir->SetText("C:\\home");
            user.Button1Click(nullptr);
            if (*c.renamed) user.EditX1->SetText(c.renamed);
            user.SetModalResult(c.result);
        });
        // Adds the folder pubv for C:\pub, saves it with Button1Click, which writes the login's
        // file at once, and closes.
        dialogs->Scripts.push_back([](TCustomForm& dialog) {
            auto& dirs = static_cast<TAdditionalDirs&>(dialog);
            dirs.AddBtnClick(nullptr);
            dirs.Edit1->SetText("pubv");
            dirs.DirectoryEdit1->SetText("C:\\pub");
            dirs.Button1Click(nullptr);
            dirs.CloseBtnClick(nullptr);
        });
        if (c.line < 0) {
            form.ExSpeedButton1Click(nullptr);
        } else {
            form.ListView1->SetSelected(form.ListView1->Items()->Item(c.line));
            form.ExSpeedButton6Click(nullptr);
        }
        // No message is shown for any case.
        EXPECT_TRUE(dialogs->Texts.empty()) << dialogs->Texts.front();
        for (const auto& [name, text] : c.files) {
            const std::string path = "Users/" + name;
            // Asserted so that ReadFile is never run on a file that is absent.
            ASSERT_EQ(std::filesystem::exists(m_folder.Posix(path)), text.has_value()) << name;
            if (text) {
                EXPECT_EQ(m_folder.ReadFile(path), *text) << name;
            }
        }
    }
}

// --- The additional folders -------------------------------------------------------------------

TEST_F(Dialogs, AdditionalFoldersAreSavedOnOkAndOnRemoval) {
    TScriptedDialogsScope dialogs;
    // The login "a b" keeps its folders in "a_b.dir".
    std::filesystem::create_directory(m_folder.Posix("Users"));
    const std::string file = "Users/a_b.dir";
    const std::string two = Join({"C:\\two", "rwxrw", "two"}) + "\r\n";
    m_folder.WriteFile(file, Join({"C:\\one", "r--r-", "one"}) + "\r\n" + two);
    // Removing a folder writes the file at once: the access goes with the folder.
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        auto& dirs = static_cast<TAdditionalDirs&>(dialog);
        ASSERT_EQ(dirs.ListView1->Items()->Count(), 2);
        EXPECT_EQ(dirs.ListView1->Items()->Item(0)->Caption(), "one");
        EXPECT_EQ(dirs.ListView1->Items()->Item(0)->SubItems()->Strings(1), "r--r-");
        dirs.ListView1->SetSelected(dirs.ListView1->Items()->Item(0));
        dirs.DeleBtnClick(nullptr);
        EXPECT_EQ(dirs.ListView1->Items()->Count(), 1);
        dirs.CloseBtnClick(nullptr);
    });
    {
        TAdditionalDirs dirs(nullptr);
        // Execute shows the dialog modally through the scripted service. The block destroys the
        // dialog before the file is read.
        dirs.Execute("a b");
    }
    // Closing without OK still leaves the removal written.
    EXPECT_EQ(m_folder.ReadFile(file), two);
    // An edit keeps the rights it had; OK writes the whole list.
    m_folder.WriteFile(file, Join({"C:\\one", "r--r-", "one"}) + "\r\n" + two);
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        auto& dirs = static_cast<TAdditionalDirs&>(dialog);
        dirs.ListView1->SetSelected(dirs.ListView1->Items()->Item(0));
        dirs.EditBtnClick(nullptr);
        EXPECT_TRUE(dirs.Panel1->Visible());
        EXPECT_FALSE(dirs.ListView1->Enabled());
        // The edit loads the stored rights of "one" into the boxes.
        EXPECT_FALSE(dirs.CheckBox2->Checked());
        dirs.Edit1->SetText("uno");
        dirs.Button1Click(nullptr);
        EXPECT_FALSE(dirs.Panel1->Visible());
        dirs.AddBtnClick(nullptr);
        // Add starts with an empty name.
        EXPECT_EQ(dirs.Edit1->Text(), "");
        dirs.Edit1->SetText("three");
        dirs.DirectoryEdit1->SetText("C:\\three");
        dirs.Button1Click(nullptr);
        // A name that would break the line keeps the panel open.
        dirs.AddBtnClick(nullptr);
        dirs.Edit1->SetText("bad\xB7");
        dirs.Button1Click(nullptr);
        EXPECT_TRUE(dirs.Panel1->Visible());
        // Button2 drops the refused entry and closes the panel.
        dirs.Button2Click(nullptr);
        dirs.CloseBtnClick(nullptr);
    });
    {
        TAdditionalDirs dirs(nullptr);
        dirs.Execute("a b");
    }
    // Add checks the first three boxes and leaves the last two as the edit before left
    // them: the boxes are hidden, yet the server narrows the account's file rights in the
    // folder by them.
    EXPECT_EQ(m_folder.ReadFile(file), Join({"C:\\one", "r--r-", "uno"}) + "\r\n" +
                                           Join({"C:\\two", "rwxrw", "two"}) + "\r\n" +
                                           Join({"C:\\three", "rwxr-", "three"}) + "\r\n");
    // Only the refused name brought a message.
    EXPECT_EQ(dialogs->Texts, std::vector<std::string>{"The virtual name may not hold the character \xB7."});
}

TEST_F(Dialogs, EscCancelsTheFolderBeingEditedThenClosesTheFoldersDialog) {
    TScriptedDialogsScope dialogs;
    dialogs->Scripts.push_back([](TCustomForm& dialog) {
        auto& dirs = static_cast<TAdditionalDirs&>(dialog);
        dirs.AddBtnClick(nullptr);
        ASSERT_TRUE(dirs.Panel1->Visible());
        // Esc sent as a dialog key, as the form receives it: the first closes the open panel and
        // keeps the dialog open, and the second ends the dialog.
        dirs.Perform(CM_DIALOGKEY, VK_ESCAPE, 0);
        EXPECT_FALSE(dirs.Panel1->Visible());
        EXPECT_EQ(dirs.ModalResult(), mrNone);
        dirs.Perform(CM_DIALOGKEY, VK_ESCAPE, 0);
        EXPECT_NE(dirs.ModalResult(), mrNone);
    });
    TAdditionalDirs dirs(nullptr);
    dirs.Execute("a");
    // Closing without a change writes no file.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("Users/a.dir")));
}

// --- The first-run wizard ---------------------------------------------------------------------

class Wizard : public Dialogs {
protected:
    // The wizard's settings file, in the VANTOR_HOME folder.
    std::string Ini() const { return m_folder.ReadFile("vantor.ini"); }
};

TEST_F(Wizard, PagesTurnRoundAndFinishBecomesTheDefault) {
    TInstallForm form(nullptr);
    form.Show();
    EXPECT_EQ(form.PageControlX1->ActivePage(), form.TabSheetX1);
    // The first page's tab is hidden.
    EXPECT_FALSE(form.TabSheetX1->TabVisible());
    EXPECT_FALSE(form.PrevBtn->Enabled());
    EXPECT_FALSE(form.FinishBtn->Enabled());
    EXPECT_TRUE(form.NextBtn->Default());
    dialog_test::Click(form.NextBtn);
    EXPECT_EQ(form.PageControlX1->ActivePage(), form.TabSheetX2);
    EXPECT_TRUE(form.TabSheetX2->Visible());
    EXPECT_FALSE(form.TabSheetX1->Visible());
    EXPECT_TRUE(form.PrevBtn->Enabled());
    EXPECT_TRUE(form.FinishBtn->Enabled());
    EXPECT_TRUE(form.FinishBtn->Default());
    EXPECT_FALSE(form.NextBtn->Default());
    dialog_test::Click(form.NextBtn);
    // Next on the last page turns round to the first.
    EXPECT_EQ(form.PageControlX1->ActivePage(), form.TabSheetX1);
    dialog_test::Click(form.PrevBtn);
    EXPECT_EQ(form.PageControlX1->ActivePage(), form.TabSheetX2);
    form.Hide();
}

TEST_F(Wizard, FinishMakesTheRootFolderOnceAskedAndWritesTheSettings) {
    TScriptedDialogsScope dialogs;
    // A root below the temporary folder that does not exist yet, with a space in its name.
    const std::string root = m_folder.Windows("site\\ftp root");
    char before[4096];
    // The working folder is noted, to show that making the root leaves it unchanged.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // No: the wizard stays and nothing is written.
    dialogs->Answers = {IDNO, IDYES};
    dialogs->Scripts.push_back([&](TCustomForm& dialog) {
        auto& wizard = static_cast<TInstallForm&>(dialog);
        wizard.DirectoryEdit1->SetText(root);
        wizard.ExSpinEdit1->SetValue(2121);
        dialog_test::Click(wizard.NextBtn);
        // Clicking CheckBox1 turns anonymous logins off, as Allow=0 below shows.
        dialog_test::Click(wizard.CheckBox1);
        dialog_test::Click(wizard.RadioButton2);
        dialog_test::Click(wizard.FinishBtn);
        EXPECT_EQ(wizard.ModalResult(), mrNone);
        EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("vantor.ini")));
        dialog_test::Click(wizard.FinishBtn);
    });
    // The wizard shows only while the settings do not mark the install done.
    CheckInstalled();
    ASSERT_EQ(dialogs->Texts.size(), 2u);
    // The question separates its two parts with two CR characters.
    EXPECT_EQ(dialogs->Texts[0], "The directory \"" + root + "\" does not exist!\r\rWould you like to create this directory?");
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.Posix("site/ftp root")));
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before) << "the process's folder stays";
    const std::string ini = Ini();
    for (const std::string& line : std::vector<std::string>{"[Anonymous]\r\nAllow=0\r\nEmailPassword=0\r\nDefaultDir=/\r\n",
                                   "Top Level=" + root + "\r\n", "Installed=1\r\n", "iPort=2121\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in " << ini;
    // Installed now: no wizard.
    CheckInstalled();
    // The second call showed no dialog.
    EXPECT_EQ(dialogs->Dialogs.size(), 1u);
}

TEST_F(Wizard, AnExistingRootIsNotAskedForAndCancelWritesNothing) {
    TScriptedDialogsScope dialogs;
    // Cancel closes the wizard with nothing written.
    dialogs->Scripts.push_back([](TCustomForm& dialog) { dialog_test::Click(static_cast<TInstallForm&>(dialog).CancelBtn); });
    CheckInstalled();
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("vantor.ini")));
    // Cancelled: the wizard comes again.
    dialogs->Scripts.push_back([&](TCustomForm& dialog) {
        auto& wizard = static_cast<TInstallForm&>(dialog);
        // An existing root, so Finish asks nothing and Texts stays empty.
        wizard.DirectoryEdit1->SetText(m_folder.Windows());
        dialog_test::Click(wizard.NextBtn);
        dialog_test::Click(wizard.FinishBtn);
    });
    CheckInstalled();
    EXPECT_TRUE(dialogs->Texts.empty());
    EXPECT_NE(Ini().find("Installed=1\r\n"), std::string::npos);
}

// Anonymous logins need an account named "anonymous": finishing with them allowed adds
// one that reads the root folder only, shown as "/", unless there is one already.
TEST_F(Wizard, FinishWithAnonymousLoginsAllowedAddsTheirAccountUnlessOneExists) {
    const std::string root = m_folder.Windows();
    // The added account has the root as its home shown as "/", read rights at home and elsewhere
    // only, and all commands off.
    const std::string added = Join({"anonymous", "", "", "", "", "", root, "r-----r---", "00000000000", "True"});
    const std::string bob = Join({"bob", "x", "", "", "", "", "C:\\b", "rwx---rw--", "00000000000", "False"});
    const std::string own = Join({"anonymous", "", "", "", "", "", "C:\\pub", "r-----r---", "00000000000", "False"});
    // The name is compared case by case, so "Anonymous" does not count as the account.
    const std::string otherCase = Join({"Anonymous", "", "", "", "", "", "C:\\pub", "r-----r---", "0", "False"});
    struct Case {
        const char* name;
        std::optional<std::string> before;  // "Users.dat"; none when absent
        bool allowed;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {"no file", std::nullopt, true, added + "\r\n"},
        {"other users", bob + "\r\n", true, bob + "\r\n" + added + "\r\n"},
        {"an account of its own", own + "\r\n", true, own + "\r\n"},
        {"only another case of the name", otherCase + "\r\n", true, otherCase + "\r\n" + added + "\r\n"},
        {"anonymous logins refused", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no settings and the case's own Users.dat.
        std::filesystem::remove(m_folder.Posix("vantor.ini"));
        std::filesystem::remove(m_folder.Posix("Users.dat"));
        if (c.before) m_folder.WriteFile("Users.dat", *c.before);
        TScriptedDialogsScope dialogs;
        dialogs->Scripts.push_back([&](TCustomForm& dialog) {
            auto& wizard = static_cast<TInstallForm&>(dialog);
            wizard.DirectoryEdit1->SetText(root);
            dialog_test::Click(wizard.NextBtn);
            // Clicked off only when the case refuses anonymous logins.
            if (!c.allowed) dialog_test::Click(wizard.CheckBox1);
            dialog_test::Click(wizard.FinishBtn);
        });
        CheckInstalled();
        EXPECT_NE(Ini().find("Installed=1\r\n"), std::string::npos);
        if (c.after) EXPECT_EQ(m_folder.ReadFile("Users.dat"), *c.after);
        else EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("Users.dat")));
    }
}

TEST_F(Wizard, ARootFolderThatCannotBeMadeIsReported) {
    TScriptedDialogsScope dialogs;
    // A plain file named "file", so no folder can be made below it.
    m_folder.WriteFile("file", "x");
    // Yes to making the missing root.
    dialogs->Answers = {IDYES};
    dialogs->Scripts.push_back([&](TCustomForm& dialog) {
        auto& wizard = static_cast<TInstallForm&>(dialog);
        wizard.DirectoryEdit1->SetText(m_folder.Windows("file\\below"));
        dialog_test::Click(wizard.NextBtn);
        dialog_test::Click(wizard.FinishBtn);
        // After the failure the wizard stays open, and Cancel ends it.
        EXPECT_EQ(wizard.ModalResult(), mrNone);
        dialog_test::Click(wizard.CancelBtn);
    });
    CheckInstalled();
    // The question and the failure.
    ASSERT_EQ(dialogs->Texts.size(), 2u);
    // The level that could not be made is named.
    EXPECT_EQ(dialogs->Texts[1].rfind("Unable to create the directory " + m_folder.Windows("file") + ": ", 0), 0u)
        << dialogs->Texts[1];
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("vantor.ini")));
}

// --- The log viewer ---------------------------------------------------------------------------

TEST_F(Dialogs, TheLogViewerShowsAndClearsBothLogs) {
    TScriptedDialogsScope dialogs;
    m_folder.WriteFile("FileCount.log", "C:\\a.txt|2|0   \r\n");
    m_folder.WriteFile("Complete.log", "2024-05-01 13:05:09: ann                  Sent     C:\\a.txt\r\n");
    // The count log object is shared with the viewer, so clearing through the dialog shows in
    // counts.
    TFileCountLog counts(FileCountLogFileName());
    // The count log is cleared on its second ask, and the details log on its first.
    dialogs->Answers = {IDNO, IDYES, IDYES};
    dialogs->Scripts.push_back([&](TCustomForm& dialog) {
        auto& logs = static_cast<TLogsForm&>(dialog);
        EXPECT_EQ(logs.PageControlX1->ActivePage(), logs.TabSheetX1);
        ASSERT_EQ(logs.ListView1->Items()->Count(), 1);
        EXPECT_EQ(logs.ListView1->Items()->Item(0)->Caption(), "C:\\a.txt");
        EXPECT_EQ(logs.ListView1->Items()->Item(0)->SubItems()->Strings(0), "2");
        EXPECT_EQ(logs.ListView1->Items()->Item(0)->SubItems()->Strings(1), "0");
        dialog_test::Click(logs.Button1);  // No
        EXPECT_EQ(counts.Counts().Count(), 1);
        dialog_test::Click(logs.Button1);  // Yes
        EXPECT_EQ(logs.ListView1->Items()->Count(), 0);
        EXPECT_EQ(counts.Counts().Count(), 0);
        // Turning to the second page loads the details log into the rich edit.
        logs.PageControlX1->SelectNextPage(true);
        EXPECT_EQ(logs.PageControlX1->ActivePage(), logs.TabSheetX2);
        EXPECT_EQ(logs.RichEdit1->Lines()->Count(), 1);
        dialog_test::Click(logs.Button2);
        EXPECT_EQ(logs.RichEdit1->Lines()->Count(), 0);
        dialog_test::Click(logs.CloseBtn);
    });
    {
        TLogsForm logs(nullptr, counts);
        // Runs the dialog modally through the scripted service, which runs the script inside it.
        ShowModalDialog(logs);
    }
    EXPECT_EQ(dialogs->Texts, (std::vector<std::string>{"Clear all \"Count-log\"?", "Clear all \"Count-log\"?",
                                                        "Clear all \"details-log\"?"}));
    // Clearing removes both log files.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("FileCount.log")));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("Complete.log")));
}

TEST_F(Dialogs, AMissingDetailedLogIsReportedAndThePageStaysEmpty) {
    TScriptedDialogsScope dialogs;
    TFileCountLog counts(FileCountLogFileName());
    TLogsForm logs(nullptr, counts);
    logs.Show();
    // Turning to the details page tries to load the missing log, reports it, and leaves the page
    // empty.
    logs.PageControlX1->SelectNextPage(true);
    EXPECT_EQ(logs.RichEdit1->Lines()->Count(), 0);
    ASSERT_EQ(dialogs->Texts.size(), 1u);
    EXPECT_NE(dialogs->Texts[0].find("Complete.log"), std::string::npos) << dialogs->Texts[0];
    logs.Hide();
}

}  // namespace
