/*
 * Wraps the platform's folder picker as a component, and gives a one-call ChooseFolder and helpers
 * that rebuild a path's spelling. Execute turns Windows-style paths into POSIX ones on the way in
 * and back on the way out. It follows the selection through a callback and, once the user accepts,
 * stores the chosen folder and its last element. Registration makes the component's properties and
 * events known by name, once per run.
 */
#include "controls/FileUtil.h"

#include <memory>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "ui/Dialogs.h"
#include "ui/FileUtils.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

namespace {

// Walks the path from its last element to its first, looking each one up as a whole
// path, so that every element takes the spelling that the file system gives it.
std::string RebuildPathNames(const std::string& Path) {
    std::string result;
    std::string remaining = Path;
    std::size_t slash;
    // Each pass looks up the whole remaining path and puts the name found in front of the result,
    // then cuts off that last element. The first element, such as the drive, has no backslash
    // before it and stays as given.
    while ((slash = remaining.rfind('\\')) != std::string::npos) {
        win::WIN32_FIND_DATA found;
        std::string name;
        win::HANDLE search = win::FindFirstFile(remaining, &found);
        if (search != win::INVALID_HANDLE_VALUE) {
            name = found.cFileName;
            win::FindClose(search);
        }
        result = "\\" + name + result;
        remaining.erase(slash);
    }
    return remaining + result;
}

}  // namespace

TBrowseFolderDlg::TBrowseFolderDlg(TComponent* Owner) : TComponent(Owner) {}

bool TBrowseFolderDlg::Execute() {
    TFolderRequest request;
    request.Title = "Browse for Folder";
    request.Text = m_dialogText;
    // A folder that is not there gives no starting point: the dialog opens at the top.
    request.Folder = IsExistingFolder(m_directory) ? win::ToPosixPath(m_directory) : std::string();
    request.HelpContext = m_helpContext;
    // Each selection change updates CurrentPath, with an empty folder kept empty, before
    // OnSelChanged runs.
    request.OnSelChanged = [this](const std::string& Folder) {
        m_currentPath = Folder.empty() ? std::string() : win::ToWindowsPath(Folder);
        if (OnSelChanged) OnSelChanged(this);
    };
    // OnInitialized runs before the dialog opens, so a handler can still change its settings.
    if (OnInitialized) OnInitialized(this);
    // A cancelled dialog returns false and leaves Directory unchanged.
    if (!DialogService().BrowseFolder(request)) return false;
    m_directory = m_currentPath = win::ToWindowsPath(request.Folder);
    // The trailing backslash is dropped first, so "C:\Data\" gives the display name "Data".
    m_displayName = ExtractFileName(ExcludeTrailingBackslash(m_directory));
    return true;
}

bool ChooseFolder(std::string& Folder, const std::string& DialogText, int HelpContext) {
    EnsureApplication();
    auto dialog = std::make_unique<TBrowseFolderDlg>(Application);
    dialog->SetDialogText(DialogText);
    dialog->SetDirectory(Folder);
    dialog->SetHelpContext(HelpContext);
    if (!dialog->Execute()) return false;
    // Folder is written only when the user accepts.
    Folder = dialog->Directory();
    return true;
}

bool IsExistingFolder(const std::string& Path) {
    return DirectoryExists(Path);
}

std::string ExpandPathNames(const std::string& Path) {
    return RebuildPathNames(Path);
}

std::string ShortenPathNames(const std::string& Path) {
    return RebuildPathNames(Path);
}

void RegisterFileUtilClasses() {
    // The static flag turns repeated calls into no-ops.
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TBrowseFolderDlg>("TBrowseFolderDlg", "TComponent")
        .Creatable()
        .String("DialogText", &TBrowseFolderDlg::DialogText, &TBrowseFolderDlg::SetDialogText)
        .String("Directory", &TBrowseFolderDlg::Directory, &TBrowseFolderDlg::SetDirectory)
        .Integer("HelpContext", &TBrowseFolderDlg::HelpContext, &TBrowseFolderDlg::SetHelpContext)
        .Event("OnInitialized", &TBrowseFolderDlg::OnInitialized)
        .Event("OnSelChanged", &TBrowseFolderDlg::OnSelChanged);
}
