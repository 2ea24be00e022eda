// The class library's simple message box, without a toolkit. ShowMessage hands the
// text to the installed handler: the GUI installs one that shows a box, tests install
// one that records the texts, and with none installed the text goes to standard error
// (as UTF-8, like every line the program writes there), so a headless server never
// blocks on a box that nobody can close.
#pragma once

#include <functional>
#include <string>

using TShowMessageHandler = std::function<void(const std::string& message)>;

void ShowMessage(const std::string& message);

// Installs the handler that ShowMessage uses from now on (an empty one restores the
// standard-error default) and returns the one it replaces, so a caller can put it back.
TShowMessageHandler SetShowMessageHandler(TShowMessageHandler handler);

// --- The GUI's dialogs (the ui library; DialogService.cpp) ---------------------------
//
// Message boxes, input queries and folder browsing go through one replaceable service,
// so that tests can answer them and a run without a display never waits on one. The
// default service shows Qt dialogs on a display and, headless or once the program is
// ending, answers with the default button at once (writing the caption and the text to
// standard error). Once the GUI's application exists, ShowMessage goes through the
// service too.

#include <memory>

class QFileDialog;
class TCustomForm;

// The options of the directory-selection dialog: a folder that does not exist may be
// named, is then made, and only after the user agreed.
enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = unsigned;  // bits 1 << TSelectDirOpt

// One folder question. Folder holds the start folder (empty: none, the dialog opens at
// the top with nothing selected) and the choice, as POSIX paths; Text is shown above the
// folders; a HelpContext other than 0 adds a "&Help" button that opens the program's
// help there; OnSelChanged is told the selected folder (empty when the selection is no
// folder) at each change of selection while the dialog is open.
struct TFolderRequest {
    std::string Title;
    std::string Text;
    std::string Folder;
    TSelectDirOpts Options = 0;
    int HelpContext = 0;
    std::function<void(const std::string& folder)> OnSelChanged;
};

constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10,
                   MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
                   MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

class TDialogService {
public:
    virtual ~TDialogService() = default;
    // Returns the button chosen (IDOK, IDYES, ...).
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    // Returns false when cancelled; value holds the start text and the answer.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
    // Returns false when cancelled; the request's Folder then keeps the start folder.
    virtual bool BrowseFolder(TFolderRequest& request);
    // A dialog window of the program shown modally (ShowModalDialog); returns its modal
    // result. On a display the form's own modal loop runs; headless the form is answered
    // mrCancel at once (its caption goes to standard error), as nobody could close it.
    virtual int ShowModalForm(TCustomForm& form);
};

TDialogService& DialogService();
// Installs another service (nullptr: the default) and returns the one it replaces.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// The folder dialog's list shows each column whole (a date is not cut): the columns after
// the name fit their contents, the name takes the rest. The default service's BrowseFolder
// does this to its dialog.
void FitFolderDialogColumns(QFileDialog* dialog);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll };
using TMsgDlgButtons = unsigned;  // bits 1 << TMsgDlgBtn

// Returns the modal result of the button chosen (mrYes, mrOk, ...).
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
bool SelectDirectory(const std::string& title, std::string& folder);
// The directory-selection dialog with its options; a named folder that does not exist is
// made as the options say (sdPrompt asks first), and is refused without sdAllowCreate.
bool SelectDirectory(std::string& folder, TSelectDirOpts options, int helpContext);
// Shows a dialog window modally through the dialog service (ShowModalForm).
int ShowModalDialog(TCustomForm& form);
