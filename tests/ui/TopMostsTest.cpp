// The application's stay-on-top forms step aside while a window waits for the user, so
// that none covers it, and come back when the last wait ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"

namespace {

TForm* ShownForm(TFormStyle style) {
    auto* form = new TForm(nullptr);
    form->SetFormStyle(style);
    form->SetBounds(10, 10, 200, 100);
    form->Show();
    return form;
}

}  // namespace

TEST(TopMosts, AModalFormHasThemAsideWhileItRunsAndBackAfterwards) {
    EnsureApplication();
    TForm* splash = ShownForm(fsStayOnTop);
    TForm* plain = ShownForm(fsNormal);
    TForm dialog(nullptr);
    bool splashShownMeanwhile = true, plainShownMeanwhile = false;
    dialog.OnShow = [&](TObject*) {
        splashShownMeanwhile = splash->Visible() || splash->Widget()->isVisible();
        plainShownMeanwhile = plain->Visible();
        dialog.SetModalResult(mrOk);
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(splashShownMeanwhile);
    EXPECT_TRUE(plainShownMeanwhile);
    EXPECT_TRUE(splash->Visible());
    delete plain;
    delete splash;
}

TEST(TopMosts, NestedWaitsBringThemBackOnceTheLastEndsAndAFreedOneIsLeftAlone) {
    EnsureApplication();
    TForm* kept = ShownForm(fsStayOnTop);
    TForm* freed = ShownForm(fsStayOnTop);
    Application->NormalizeTopMosts();
    Application->NormalizeTopMosts();  // a message box from inside a modal form
    EXPECT_FALSE(kept->Visible());
    delete freed;
    Application->RestoreTopMosts();
    EXPECT_FALSE(kept->Visible());
    Application->RestoreTopMosts();
    EXPECT_TRUE(kept->Visible());
    // More restores than waits change nothing.
    Application->RestoreTopMosts();
    EXPECT_TRUE(kept->Visible());
    delete kept;
}
