/*
 * Shows and clears the two transfer logs. FormShow refills the counts list from the shared
 * TFileCountLog each time the window appears. The detailed page reads the complete log from disk
 * again whenever that page is selected. Each clear button deletes its log only after a
 * confirmation, and it empties the view only when LogDeleted reports that the deletion succeeded.
 */
#include "server/LogsFormF.h"

#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/FileCountLog.h"
#include "server/ServerClasses.h"
#include "server/SetupFormF.h"
#include "server/TransferLogs.h"
#include "toolbars/PageControlX.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FileUtils.h"

extern const char kLogsFormFStoredForm[];

namespace {

// Whether a log went; one that stays is reported, and false tells the caller to keep
// showing it.
bool LogDeleted(bool Deleted, const std::string& FileName) {
    if (!Deleted) MessageDlg("Unable to delete " + FileName + ".", mtError, 1u << mbOK);
    return Deleted;
}

}  // namespace

// The form keeps only a reference, so FileCountList must outlive the form.
TLogsForm::TLogsForm(TComponent* Owner, TFileCountLog& FileCountList) : TForm(Owner), m_fileCountList(FileCountList) {
    RegisterServerClasses();
    RegisterHandler("FormCreate", &TLogsForm::FormCreate);
    RegisterHandler("FormShow", &TLogsForm::FormShow);
    RegisterHandler("PageControlX1Change", &TLogsForm::PageControlX1Change);
    RegisterHandler("Button1Click", &TLogsForm::Button1Click);
    RegisterHandler("Button2Click", &TLogsForm::Button2Click);
    RegisterHandler("CloseBtnClick", &TLogsForm::CloseBtnClick);
    BindField("PageControlX1", PageControlX1);
    BindField("TabSheetX1", TabSheetX1);
    BindField("TabSheetX2", TabSheetX2);
    BindField("ListView1", ListView1);
    BindField("RichEdit1", RichEdit1);
    BindField("Button1", Button1);
    BindField("Button2", Button2);
    BindField("CloseBtn", CloseBtn);
    ReadStoredForm(kLogsFormFStoredForm);
}

void TLogsForm::FormCreate(TObject*) { PageControlX1->SetActivePage(TabSheetX1); }

void TLogsForm::FormShow(TObject*) {
    TListItems* items = ListView1->Items();
    // BeginUpdate and EndUpdate bracket the refill, so the list is not redrawn for each item.
    items->BeginUpdate();
    items->Clear();
    const TFileCounts& counts = m_fileCountList.Counts();
    for (int i = 0; i < counts.Count(); ++i) {
        const std::string& line = counts.Line(i);
        TListItem* item = items->Add();
        // Each count line holds the file, sent and received values as '|'-separated fields 1-3,
        // each trimmed. Only the name goes through ShownLoggedName.
        item->SetCaption(ShownLoggedName(Trim(GetDelimitedField(1, line, '|'))));
        item->SubItems()->Add(Trim(GetDelimitedField(2, line, '|')));
        item->SubItems()->Add(Trim(GetDelimitedField(3, line, '|')));
    }
    items->EndUpdate();
}

void TLogsForm::PageControlX1Change(TObject*) {
    if (PageControlX1->ActivePage() == TabSheetX2) {
        RichEdit1->Lines()->Clear();
        try {
            TStringList lines;
            LoadRecordFile(lines, CompleteLogFileName());
            for (int i = 0; i < lines.Count(); ++i) lines.SetStrings(i, ShownLoggedName(lines.Strings(i)));
            RichEdit1->Lines()->Assign(&lines);
        } catch (const Exception& error) {
            MessageDlg(error.Message(), mtError, 1u << mbOK);
        }
    }
    if (CloseBtn->CanFocus()) CloseBtn->SetFocus();
}

void TLogsForm::Button1Click(TObject*) {
    // || stops at a refused confirmation, so Clear runs only after the user confirms, and the list
    // is emptied only if Clear returned true.
    if (!Confirmed("Clear all \"Count-log\"?") || !LogDeleted(m_fileCountList.Clear(), FileCountLogFileName())) return;
    ListView1->Items()->Clear();
}

void TLogsForm::Button2Click(TObject*) {
    const std::string completeLog = CompleteLogFileName();
    if (!Confirmed("Clear all \"details-log\"?") ||
        !LogDeleted(!FileExists(completeLog) || DeleteFile(completeLog), completeLog))
        return;
    RichEdit1->Lines()->Clear();
}

void TLogsForm::CloseBtnClick(TObject*) { Close(); }
