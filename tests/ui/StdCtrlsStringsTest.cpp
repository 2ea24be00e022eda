// The lines of a text editor: the program's own changes are not the user's to undo, so a
// log that adds and drops lines for ever keeps no history of them.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include "ui/Forms.h"
#include "ui/StdCtrlsStrings.h"

TEST(EditorStrings, TheProgramsOwnChangesLeaveNothingToUndo) {
    EnsureApplication();
    QTextDocument document;
    TEditorStrings lines([&document] { return &document; });
    for (int i = 0; i < 50; ++i) lines.Add("line " + std::to_string(i));
    lines.Delete(0);
    lines.Insert(3, "inserted");
    lines.SetStrings(0, "replaced");
    EXPECT_EQ(document.availableUndoSteps(), 0);
    EXPECT_EQ(lines.Count(), 50);
    EXPECT_EQ(lines.Strings(0), "replaced");
    EXPECT_EQ(lines.Strings(3), "inserted");
    EXPECT_EQ(lines.Strings(49), "line 49");

    // What a person types stays undoable.
    QTextCursor typing(&document);
    typing.insertText("typed");
    EXPECT_EQ(document.availableUndoSteps(), 1);
}
