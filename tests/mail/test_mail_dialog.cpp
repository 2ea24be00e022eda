// The address dialog through TmxMailAddress::Edit, on the offscreen platform: the real
// modal loop runs, and a timer of that loop finds the dialog and answers it with real
// clicks and keys, so no test waits on anything but the loop itself.
#include <gtest/gtest.h>

#include <QImage>
#include <Qt>
#include <functional>

#include "mail/msaddred.h"
#include "mail/msmsgcls.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Graphics.h"

namespace {

using TDialogAction = std::function<void(TMailAddressDlg& dialog)>;

// Runs address.Edit() and, once its dialog is up and modal, act on that dialog. A
// watchdog cancels a dialog that act left open; the result says whether act ran and
// the dialog closed without the watchdog.
bool EditAnswering(TmxMailAddress& address, const TDialogAction& act) {
    EnsureApplication();
    bool acted = false, timedOut = false;
    TMailAddressDlg* seen = nullptr;
    TTimer poll(nullptr), watchdog(nullptr);
    poll.SetInterval(1);
    poll.OnTimer = [&](TObject*) {
        for (int i = 0; i < Screen->FormCount(); ++i) {
            auto* dialog = dynamic_cast<TMailAddressDlg*>(Screen->Forms(i));
            if (!dialog || !dialog->Modal() || !dialog->Showing()) continue;
            poll.SetEnabled(false);
            seen = dialog;
            acted = true;
            act(*dialog);
            return;
        }
    };
    watchdog.SetInterval(5000);
    watchdog.OnTimer = [&](TObject*) {
        timedOut = true;
        watchdog.SetEnabled(false);
        if (seen) seen->SetModalResult(mrCancel);
    };
    address.Edit();
    return acted && !timedOut;
}

const char kName[] = "Ren\xE9 Dupont";  // code page 1252, as the model keeps it
const char kAddress[] = "rene@example.org";

TEST(MailAddressDialog, EditShowsNameAndAddress) {
    TmxMailAddress address(kAddress, kName);
    std::string shownName, shownAddress, caption;
    ASSERT_TRUE(EditAnswering(address, [&](TMailAddressDlg& dialog) {
        shownName = dialog.NameEdit->Text();
        shownAddress = dialog.AddressEdit->Text();
        caption = dialog.Caption();
        ClickWidget(dialog.CancelButton, 10, 10);
    }));
    EXPECT_EQ(shownName, kName);
    EXPECT_EQ(shownAddress, kAddress);
    EXPECT_EQ(caption, "Address");
}

// Each way of leaving without OK: the Cancel button, and Escape in an edit (the
// cancel button's key).
TEST(MailAddressDialog, CancelLeavesTheAddressUnchanged) {
    const std::vector<std::pair<const char*, std::function<void(TMailAddressDlg&)>>> ways = {
        {"Cancel button", [](TMailAddressDlg& d) { ClickWidget(d.CancelButton, 10, 10); }},
        {"Escape key", [](TMailAddressDlg& d) { PressKey(d.NameEdit, Qt::Key_Escape, "\x1b"); }},
    };
    for (const auto& [how, leave] : ways) {
        TmxMailAddress address(kAddress, kName);
        ASSERT_TRUE(EditAnswering(address, [&](TMailAddressDlg& dialog) {
            dialog.NameEdit->SetText("Someone Else");
            dialog.AddressEdit->SetText("else@example.org");
            leave(dialog);
        })) << how;
        EXPECT_EQ(address.Name(), kName) << how;
        EXPECT_EQ(address.Address(), kAddress) << how;
    }
}

TEST(MailAddressDialog, OkAfterChangingOnlyTheNameChangesOnlyTheName) {
    TmxMailAddress address(kAddress, kName);
    ASSERT_TRUE(EditAnswering(address, [](TMailAddressDlg& dialog) {
        dialog.NameEdit->SetText("Jane Roe");
        ClickWidget(dialog.OKButton, 10, 10);
    }));
    EXPECT_EQ(address.Name(), "Jane Roe");
    EXPECT_EQ(address.Address(), kAddress);
}

// Enter in an edit presses the default button; each field keeps its first 255 characters.
TEST(MailAddressDialog, OkCutsEachFieldTo255Characters) {
    TmxMailAddress address(kAddress, kName);
    std::string longName(300, 'n'), longAddress = std::string(290, 'a') + "@example.org";
    ASSERT_TRUE(EditAnswering(address, [&](TMailAddressDlg& dialog) {
        dialog.NameEdit->SetText(longName);
        dialog.AddressEdit->SetText(longAddress);
        PressKey(dialog.AddressEdit, Qt::Key_Return, "\r");
    }));
    EXPECT_EQ(address.Name(), longName.substr(0, 255));
    EXPECT_EQ(address.Address(), longAddress.substr(0, 255));
}

// The dialog as a user sees it, saved where a developer can look at it; its size and
// the bevel's etched frame are checked by pixel.
TEST(MailAddressDialog, RendersOffscreen) {
    EnsureApplication();
    TMailAddressDlg dialog(nullptr);
    dialog.SetAddress(TmxMailAddress(kAddress, "Jane Roe"));
    std::string png = testing::TempDir() + "/mail-address-dialog.png";
    SaveControlToPng(&dialog, png);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 240);
    EXPECT_EQ(image.height(), 124);
    auto at = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)); };
    EXPECT_EQ(at(8, 40), ColorToRGB(clBtnShadow));     // outer edge, lowered
    EXPECT_EQ(at(9, 40), ColorToRGB(clBtnHighlight));  // inner edge, raised
    EXPECT_EQ(at(4, 4), ColorToRGB(clBtnFace));
}

}  // namespace
