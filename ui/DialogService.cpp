// The dialog service of Dialogs.h: Qt's boxes on a display, default answers headless
// and once the program is ending.
#include "ui/Dialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QTreeView>

#include "platform/Console.h"
#include "ui/Forms.h"
#include "ui/QtText.h"

namespace {

std::unique_ptr<TDialogService>& Service() {
    static std::unique_ptr<TDialogService> service = std::make_unique<TDialogService>();
    return service;
}

// The button a box answers with when nobody can press one.
int DefaultButton(unsigned flags) {
    static const int kButtons[6][3] = {{IDOK, IDOK, IDOK},       {IDOK, IDCANCEL, IDCANCEL},
                                       {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                       {IDYES, IDNO, IDNO},       {IDRETRY, IDCANCEL, IDCANCEL}};
    unsigned kind = flags & 0xF;
    unsigned which = (flags >> 8) & 0x3;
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
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return result;
}

}  // namespace

int TDialogService::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    EnsureApplication();
    if (!CanAsk()) {
        win::WriteConsoleLine(win::TStandardStream::Error, caption + ": " + WithLineFeeds(text));
        return DefaultButton(flags);
    }
    QMessageBox box;
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(WithLineFeeds(text)));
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
    TTopMostsAside aside;
    int pressed = box.exec();
    for (const Choice& c : choices)
        if (c.button == pressed) return c.id;
    return IDCANCEL;
}

bool TDialogService::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    EnsureApplication();
    if (!CanAsk()) return false;
    bool ok = false;
    TTopMostsAside aside;
    QString answer = QInputDialog::getText(nullptr, ToQString(caption), ToQString(prompt), QLineEdit::Normal,
                                           ToQString(value), &ok);
    if (ok) value = FromQString(answer);
    return ok;
}

bool TDialogService::BrowseFolder(const std::string& title, std::string& folder) {
    EnsureApplication();
    if (!CanAsk()) return false;
    TTopMostsAside aside;
    QFileDialog dialog(nullptr, ToQString(title), ToQString(folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    FitFolderDialogColumns(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    folder = FromQString(dialog.selectedFiles().first());
    return true;
}

void FitFolderDialogColumns(QFileDialog* dialog) {
    // The toolkit's own dialog (a desktop's native one has no such view) gives its
    // columns fixed widths that cut a date; each column but the name's takes what its
    // contents need as they load, and the name takes the rest.
    auto* view = dialog->findChild<QTreeView*>("treeView");
    if (!view) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

int TDialogService::ShowModalForm(TCustomForm& form) {
    EnsureApplication();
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
    Service() = service ? std::move(service) : std::make_unique<TDialogService>();
    return old;
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    static const char* kCaptions[] = {"Warning", "Error", "Information", "Confirm", ""};
    static const unsigned kIcons[] = {MB_ICONWARNING, MB_ICONSTOP, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
    auto has = [buttons](TMsgDlgBtn b) { return (buttons & (1u << b)) != 0; };
    unsigned kind = MB_OK;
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
    return DialogService().BrowseFolder(title, folder);
}

int ShowModalDialog(TCustomForm& form) {
    return DialogService().ShowModalForm(form);
}
