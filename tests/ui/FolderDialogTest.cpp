// The toolkit's folder dialog as the default dialog service shows it: its list, loaded
// from a folder of long-named subfolders, shows every column whole in the dialog's own
// width.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <filesystem>

#include "tests/support/LoopPump.h"
#include "tests/support/TempFolder.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

namespace {

TEST(FolderDialog, ShowsEveryColumnWhole) {
    EnsureApplication();
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    for (const char* name : {"a folder with a rather long name", "pub", "incoming"})
        std::filesystem::create_directory(folder.Posix(name));
    QFileDialog dialog(nullptr, "Choose a folder", QString::fromStdString(folder.Posix()));
    // The toolkit's own dialog is needed, since only it has the treeView child that the test
    // inspects.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setViewMode(QFileDialog::Detail);
    // FitFolderDialogColumns is the code under test; the options before it set up the detail view
    // it works on.
    FitFolderDialogColumns(&dialog);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    // The dialog's file model lists the folder in the background, so events are pumped until all
    // three subfolders are rows.
    ASSERT_TRUE(testing_support::PumpUntil([&] {
        QApplication::processEvents();
        return view->model()->rowCount(view->rootIndex()) == 3;
    }));
    QApplication::processEvents();
    QHeaderView* header = view->header();
    ASSERT_EQ(header->count(), 4);  // name, size, type, date modified
    // Column 0, the name, is skipped; each other shown column must be at least as wide as its
    // title needs and wider than every row's text in it.
    for (int column = 1; column < header->count(); ++column) {
        SCOPED_TRACE(column);
        if (header->isSectionHidden(column)) continue;
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "the column's title";
        for (int row = 0; row < 3; ++row) {
            const QString text = view->model()->index(row, column, view->rootIndex()).data().toString();
            EXPECT_GT(header->sectionSize(column), view->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
    }
    // The sections' total length must fit in the viewport, so no column needs horizontal scrolling
    // to be seen.
    EXPECT_LE(header->length(), view->viewport()->width()) << "no column beyond the list's right edge";
    dialog.close();
}

}  // namespace
