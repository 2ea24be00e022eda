// The log viewer ("Logs..."): the counts of "FileCount.log" as the main window keeps
// them ("Counts") and the text of "Complete.log" ("Detailed", read when the page is
// chosen), each with a button that clears that log after a confirmation.
//
// Created by the main window's "View Logs", shown modally and freed when closed.
#pragma once

#include "ui/Forms.h"

class TButton;
class TFileCountLog;
class TListView;
class TPageControlX;
class TRichEdit;
class TTabSheetX;

class TLogsForm : public TForm {
public:
    // FileCountList: the main window's counts, shown and, on "Clear log!", cleared.
    TLogsForm(TComponent* Owner, TFileCountLog& FileCountList);

    TPageControlX* PageControlX1 = nullptr;
    TTabSheetX* TabSheetX1 = nullptr;  // "Counts"
    TTabSheetX* TabSheetX2 = nullptr;  // "Detailed"
    TListView* ListView1 = nullptr;    // "File", "Sent", "Received"
    TRichEdit* RichEdit1 = nullptr;
    TButton* Button1 = nullptr;        // "Clear log!" of the counts
    TButton* Button2 = nullptr;        // "Clear log!" of the details
    TButton* CloseBtn = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void PageControlX1Change(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void CloseBtnClick(TObject* Sender);

private:
    TFileCountLog& m_fileCountList;
};
