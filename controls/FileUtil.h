// Folder choice and the forms of path names for the folder edits: the folder-browse
// component and its one-call form, the test for an existing folder, and a path rebuilt
// element by element in its long or short form. Paths are Windows paths.
#pragma once

#include <string>

#include "ui/Classes.h"

// Asks the user for a folder through the dialog service: a tree of the file system, with
// DialogText above it, that opens at Directory when it is an existing folder (else at
// the top, with nothing selected) and returns only folders; a HelpContext other than 0
// adds a "&Help" button. The dialog's own buttons decide; with no display it answers
// "cancelled" at once.
class TBrowseFolderDlg : public TComponent {
public:
    explicit TBrowseFolderDlg(TComponent* Owner);

    const std::string& DialogText() const { return m_dialogText; }
    void SetDialogText(const std::string& Value) { m_dialogText = Value; }
    const std::string& Directory() const { return m_directory; }
    void SetDirectory(const std::string& Value) { m_directory = Value; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int Value) { m_helpContext = Value; }
    // The last element of the folder chosen, as the dialog shows it.
    const std::string& DisplayName() const { return m_displayName; }
    // The folder selected while the dialog is open (empty when the selection is none).
    const std::string& CurrentPath() const { return m_currentPath; }

    // True when a folder was chosen: Directory is then that folder. Cancelling leaves
    // Directory as it was.
    bool Execute();

    // Fired as the dialog opens, and at each change of the selection while it is open.
    TNotifyEvent OnInitialized;
    TNotifyEvent OnSelChanged;

private:
    std::string m_dialogText;
    std::string m_directory;
    int m_helpContext = 0;
    std::string m_displayName;
    std::string m_currentPath;
};

// A TBrowseFolderDlg for one question; Folder takes the choice when one is made.
bool ChooseFolder(std::string& Folder, const std::string& DialogText, int HelpContext);
// Whether Path names a folder that exists.
bool IsExistingFolder(const std::string& Path);
// Path rebuilt with every element as the file system names it; an element that does not
// exist contributes an empty name. The file system here keeps one name per entry, so the
// long and the short form are the same.
std::string ExpandPathNames(const std::string& Path);
std::string ShortenPathNames(const std::string& Path);

void RegisterFileUtilClasses();
