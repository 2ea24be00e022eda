// The dialog service of Dialogs.h: Qt's boxes on a display, default answers headless
// and once the program is ending.
#include "ui/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <vector>

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "ui/Forms.h"
#include "ui/QtText.h"

namespace {

// Holds the current service. It is created with the default TDialogService on first use and
// replaced through SetDialogService.
std::unique_ptr<TDialogService>& Service() {
    static std::unique_ptr<TDialogService> service = std::make_unique<TDialogService>();
    return service;
}

// The button a box answers with when nobody can press one.
int DefaultButton(unsigned flags) {
    // Rows are indexed by flags' low four bits; columns by bits 8-9. Flags 0x104 give row 4,
    // column 1: IDNO.
    static const int kButtons[6][3] = {{IDOK, IDOK, IDOK},       {IDOK, IDCANCEL, IDCANCEL},
                                       {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                       {IDYES, IDNO, IDNO},       {IDRETRY, IDCANCEL, IDCANCEL}};
    unsigned kind = flags & 0xF;
    unsigned which = (flags >> 8) & 0x3;
    // Out-of-range values fall back to row 0 or column 0. Rows with fewer than three buttons
    // repeat an entry, so every column gives a button of that row.
    if (kind > 5) kind = 0;
    return kButtons[kind][which > 2 ? 0 : which];
}

// Whether a dialog can wait for an answer: not without a screen, nor once the program
// is ending (its loops would end at once; the text must not be lost with the box).
bool CanAsk() {
    return !IsHeadless() && !Application->Terminated();
}

// A box's text breaks lines where Windows boxes do, at "\r\n", "\r" or "\n"; the toolkit
// and a terminal break them at "\n" only (a lone "\r" would vanish or overwrite).
std::string WithLineFeeds(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            result += text[i];
            continue;
        }
        result += '\n';
        // "\r\n" becomes a single "\n": "a\r\nb\rc" becomes "a\nb\nc".
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return result;
}

// Puts a widget in a row of its own above everything that the grid holds.
void PutAboveAll(QGridLayout* grid, QWidget* widget) {
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    // The column count is taken before the grid is emptied, so the new widget spans every column
    // the old content used.
    const int columns = grid->columnCount();
    std::vector<Placed> items;
    while (grid->count() > 0) {
        Placed placed{};
        // The position must be read before takeAt removes the item. After the removal, the next
        // item is again at index 0.
        grid->getItemPosition(0, &placed.row, &placed.column, &placed.rowSpan, &placed.columnSpan);
        placed.item = grid->takeAt(0);
        items.push_back(placed);
    }
    grid->addWidget(widget, 0, 0, 1, columns);
    // Each item returns at its old column and span, one row lower, leaving row 0 to the widget.
    for (const Placed& p : items) grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

}  // namespace

int TDialogService::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    EnsureApplication();
    if (!CanAsk()) {
        // With no screen or while ending, the text goes to standard error and the default button
        // is returned, as if it had been pressed.
        win::WriteConsoleLine(win::TStandardStream::Error, caption + ": " + WithLineFeeds(text));
        return DefaultButton(flags);
    }
    QMessageBox box;
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(WithLineFeeds(text)));
    // Bits 4-7 choose the icon. Any other value there shows no icon.
    switch (flags & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    static const Choice kChoices[6][3] = {
        {{QMessageBox::Ok, IDOK}, {QMessageBox::NoButton, 0}, {QMessageBox::NoButton, 0}},
        {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::NoButton, 0}},
        {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::NoButton, 0}},
        {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::NoButton, 0}}};
    // Same clamp as in DefaultButton, so the buttons shown and the default come from the same row.
    unsigned kind = (flags & 0xF) > 5 ? 0 : (flags & 0xF);
    std::vector<Choice> choices;
    for (const Choice& c : kChoices[kind])
        if (c.id) choices.push_back(c);
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices) buttons |= c.button;
    box.setStandardButtons(buttons);
    int defaultId = DefaultButton(flags);
    for (const Choice& c : choices)
        if (c.id == defaultId) box.setDefaultButton(c.button);
    TModalScope modal;
    int pressed = box.exec();
    for (const Choice& c : choices)
        if (c.button == pressed) return c.id;
    // A result that matches no shown button is answered as IDCANCEL.
    return IDCANCEL;
}

bool TDialogService::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    EnsureApplication();
    // When no dialog can be shown, value is left unchanged.
    if (!CanAsk()) return false;
    bool ok = false;
    TModalScope modal;
    QString answer = QInputDialog::getText(nullptr, ToQString(caption), ToQString(prompt), QLineEdit::Normal,
                                           ToQString(value), &ok);
    if (ok) value = FromQString(answer);
    return ok;
}

bool TDialogService::BrowseFolder(TFolderRequest& request) {
    EnsureApplication();
    if (!CanAsk()) return false;
    TModalScope modal;
    // The toolkit's own dialog, so that the text, the help button and every change of
    // the selection can be had.
    QFileDialog dialog(nullptr, ToQString(request.Title), ToQString(request.Folder));
    // The non-native dialog is needed for the grid layout and the "treeView" child used below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // If the layout is not a grid, qobject_cast yields null and the text and the help button are
    // left out.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        if (!request.Text.empty()) PutAboveAll(grid, new QLabel(ToQString(request.Text), &dialog));
        if (request.HelpContext != 0) {
            auto* help = new QPushButton(QStringLiteral("&Help"), &dialog);
            const int context = request.HelpContext;
            QObject::connect(help, &QPushButton::clicked, [context] { Application->HelpContext(context); });
            // The help button goes into a new row below everything else, in column 0.
            grid->addWidget(help, grid->rowCount(), 0);
        }
    }
    if (request.OnSelChanged)
        QObject::connect(&dialog, &QFileDialog::currentChanged, [&request](const QString& path) {
            const bool folder = QFileInfo(path).isDir();
            // A selection that is not a folder is reported as an empty string.
            request.OnSelChanged(folder ? FromQString(path) : std::string());
        });
    FitFolderDialogColumns(&dialog);
    // On cancel or an empty selection, request.Folder keeps its starting value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.Folder = FromQString(dialog.selectedFiles().first());
    return true;
}

void FitFolderDialogColumns(QFileDialog* dialog) {
    // The toolkit's own dialog (a desktop's native one has no such view) gives its
    // columns fixed widths that cut a date; each column but the name's takes what its
    // contents need as they load, and the name takes the rest.
    auto* view = dialog->findChild<QTreeView*>("treeView");
    // Without the tree view, the column widths are left as they are.
    if (!view) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

int TDialogService::ShowModalForm(TCustomForm& form) {
    EnsureApplication();
    // Only a missing display cancels here, not a program that is ending. The form's caption is
    // written to standard error.
    if (IsHeadless()) {
        win::WriteConsoleLine(win::TStandardStream::Error, form.Caption() + ": no display to show it on; cancelled");
        return mrCancel;
    }
    return form.ShowModal();
}

TDialogService& DialogService() {
    return *Service();
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
    std::unique_ptr<TDialogService> old = std::move(Service());
    // Passing null restores a default service. The previous one is returned so the caller can put
    // it back.
    Service() = service ? std::move(service) : std::make_unique<TDialogService>();
    return old;
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    // Both tables are indexed by TMsgDlgType. The last entry has no caption and no icon.
    static const char* kCaptions[] = {"Warning", "Error", "Information", "Confirm", ""};
    static const unsigned kIcons[] = {MB_ICONWARNING, MB_ICONSTOP, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
    auto has = [buttons](TMsgDlgBtn b) { return (buttons & (1u << b)) != 0; };
    unsigned kind = MB_OK;
    // Yes with No comes first, then Abort, then Retry, then OK with Cancel. mbYes alone, like mbOK
    // alone, gives MB_OK.
    if (has(mbYes) && has(mbNo)) kind = has(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    else if (has(mbAbort)) kind = MB_ABORTRETRYIGNORE;
    else if (has(mbRetry)) kind = MB_RETRYCANCEL;
    else if (has(mbOK) && has(mbCancel)) kind = MB_OKCANCEL;
    int id = DialogService().MessageBox(text, kCaptions[type], kind | kIcons[type]);
    return id;  // the button ids equal the modal results (IDOK = mrOk, IDYES = mrYes, ...)
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return DialogService().InputQuery(caption, prompt, value);
}

bool SelectDirectory(const std::string& title, std::string& folder) {
    TFolderRequest request;
    request.Title = title;
    request.Folder = folder;
    if (!DialogService().BrowseFolder(request)) return false;
    folder = request.Folder;
    return true;
}

bool SelectDirectory(std::string& folder, TSelectDirOpts options, int helpContext) {
    TFolderRequest request;
    request.Title = "Select Directory";
    request.Folder = folder;
    request.Options = options;
    request.HelpContext = helpContext;
    if (!DialogService().BrowseFolder(request)) return false;
    // Existence is checked on the Windows form of the chosen path.
    const std::string chosen = win::ToWindowsPath(request.Folder);
    const win::DWORD attributes = win::GetFileAttributes(chosen);
    // If the choice is not an existing folder: without sdAllowCreate, false is returned. With
    // sdAllowCreate but without sdPerformCreate, the path is accepted uncreated. With
    // sdPerformCreate, the folder is created, after a question when sdPrompt is set. A refusal or
    // a failed creation returns false.
    if (attributes == win::INVALID_FILE_ATTRIBUTES || !(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
        auto has = [options](TSelectDirOpt option) { return (options & (1u << option)) != 0; };
        if (!has(sdAllowCreate)) return false;
        if (has(sdPerformCreate)) {
            if (has(sdPrompt) && DialogService().MessageBox("The directory " + request.Folder +
                                                                " does not exist. Create it?",
                                                            "Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            if (!win::CreateDirectory(chosen)) return false;
        }
    }
    // folder changes only when true is returned.
    folder = request.Folder;
    return true;
}

int ShowModalDialog(TCustomForm& form) {
    return DialogService().ShowModalForm(form);
}
