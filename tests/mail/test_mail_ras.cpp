// The dial-up component: the machine's default service (no phonebook, no connections)
// and a scripted service that dials, reuses, fails and stays silent.
#include <gtest/gtest.h>

#include <map>

#include "ui/Dialogs.h"
#include "mail/agsocket.h"
#include "mail/blRasCmp.h"
#include "platform/Messages.h"

namespace {

// Handle that the scripted Dial always hands back; the hang-up list is compared with it to show
// that only the dialled connection is hung up.
constexpr HRASCONN kDialledHandle = 7;

// Stands in for the machine's dial-up service: its public fields script what each call answers,
// and the rest record what the component passed in, so the tests can check both.
class ScriptedRas : public TRasProvider {
public:
    // Holds only "Office", so SetService("Office") is accepted and any other name, such as "Home",
    // is refused.
    std::vector<std::string> entries{"Office"};
    std::vector<TRasConnection> connections;
    // GetIpAddress reads this through operator[], so a connection with no entry here reports an
    // empty address.
    std::map<HRASCONN, std::string> addresses;
    bool passwordReturned = false;
    // When set, Dial posts no progress messages at all, which leaves the component waiting until
    // it times out.
    bool silent = false;
    // When not zero, Dial posts this code in the lParam of a state-5 message in place of the
    // connected state.
    win::DWORD postedError = 0;
    TRasDialParams stored;
    bool removePasswordGiven = false;
    std::vector<HRASCONN> hungUp;

    win::DWORD EnumEntries(std::vector<std::string>& names) override {
        names = entries;
        return 0;
    }
    win::DWORD EnumConnections(std::vector<TRasConnection>& out) override {
        out = connections;
        return 0;
    }
    win::DWORD GetIpAddress(HRASCONN connection, std::string& address) override {
        address = addresses[connection];
        return 0;
    }
    bool CanDial() const override { return true; }
    // Always fills in a stored user name; the dial test checks that this name reaches the saved
    // parameters next to the password the caller set.
    win::DWORD GetEntryDialParams(TRasDialParams& params, bool& returned) override {
        params.UserName = "stored user";
        returned = passwordReturned;
        return 0;
    }
    // Keeps the last parameters and the remove-password flag so the tests can check what the
    // component saved before dialling.
    win::DWORD SetEntryDialParams(const TRasDialParams& params, bool removePassword) override {
        stored = params;
        removePasswordGiven = removePassword;
        return 0;
    }
    // Records the entry name and sets the handle even when silent. It then posts the port-open
    // state and either the error or the connected state to the given window, in that order.
    win::DWORD Dial(const TRasDialParams& params, win::HWND window, win::UINT message,
                    HRASCONN& connection) override {
        stored.EntryName = params.EntryName;
        connection = kDialledHandle;
        if (silent) return 0;
        win::PostMessage(window, message, RASCS_OpenPort, 0);
        if (postedError) win::PostMessage(window, message, 5, static_cast<win::LPARAM>(postedError));
        else win::PostMessage(window, message, RASCS_Connected, 0);
        return 0;
    }
    bool CanHangUp() const override { return true; }
    win::DWORD HangUp(HRASCONN connection) override {
        hungUp.push_back(connection);
        return 0;
    }
    // The text carries the code, so a test can tell that an exception's message came from this
    // provider.
    TLookup ErrorString(win::DWORD code, std::string& text) override {
        text = "Scripted error " + std::to_string(code);
        return TLookup::lkFound;
    }
    std::string StatusText(int id) override { return "status " + std::to_string(id); }
};

// Sends every message box into boxes instead of showing it, and installs the scripted service for
// each test.
struct RasFixture : ::testing::Test {
    std::shared_ptr<ScriptedRas> service = std::make_shared<ScriptedRas>();
    std::vector<std::string> boxes;
    TShowMessageHandler m_previous;

    RasFixture() {
        // The previous handler is kept so the destructor can put it back for later tests.
        m_previous = SetShowMessageHandler([this](const std::string& text) { boxes.push_back(text); });
        SetRasProvider(service);
    }
    ~RasFixture() override {
        // Clearing the provider means no later test sees this fixture's scripted service.
        SetRasProvider(nullptr);
        SetShowMessageHandler(m_previous);
    }
};

// With no provider the component lists no entries, refuses every service name with a box and keeps
// Service empty. Dial then reports connected without dialling, so callers carry on as if the
// network were already up.
TEST_F(RasFixture, MachineWithoutDialUpHasNoEntriesAndDialsNothing) {
    SetRasProvider(nullptr);
    TblRas ras(nullptr);
    EXPECT_TRUE(ras.Entries().empty());
    ras.SetService("Office");
    EXPECT_EQ(boxes, std::vector<std::string>{"Unable to detect\rRAS on your system."});
    EXPECT_EQ(ras.Service(), "");
    ras.Dial();
    EXPECT_TRUE(ras.DialConnected());
    EXPECT_FALSE(ras.DialedHere());
}

TEST_F(RasFixture, UnknownServiceNameIsRefused) {
    TblRas ras(nullptr);
    ras.SetService("Home");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Invalid service name:\rPlease check your settings on the \"communications-tab\" in \"File/Settings\"");
    EXPECT_EQ(ras.Service(), "");
}

TEST_F(RasFixture, DialsReportsProgressAndHangsUpWhatItDialled) {
    TblRas ras(nullptr);
    ras.SetService("Office");
    ras.SetPassword("secret");
    std::vector<std::string> statuses;
    int disconnected = 0;
    ras.OnStatusChange = [&](TObject*, const std::string& text) { statuses.push_back(text); };
    ras.OnDisconnected = [&](TObject*) { ++disconnected; };
    ras.Dial();
    // Each posted state is turned into text through StatusText, so these strings show the two
    // state ids that were reported.
    EXPECT_EQ(statuses, (std::vector<std::string>{"status 120", "status 129"}));
    EXPECT_TRUE(ras.DialConnected());
    EXPECT_TRUE(ras.DialedHere());
    EXPECT_EQ(service->stored.EntryName, "Office");
    EXPECT_EQ(service->stored.UserName, "stored user");
    EXPECT_EQ(service->stored.Password, "secret");
    EXPECT_TRUE(service->removePasswordGiven);
    // Cancel hangs up the handle Dial returned, fires OnDisconnected once and marks the cancel as
    // the user's.
    ras.Cancel();
    EXPECT_EQ(service->hungUp, std::vector<HRASCONN>{kDialledHandle});
    EXPECT_EQ(disconnected, 1);
    EXPECT_TRUE(ras.CanceledByUser());
}

// A connection already up under the chosen entry is reused: Connection returns its handle,
// DialedHere stays false and HangUp leaves it up.
TEST_F(RasFixture, ConnectionThatIsUpIsReusedAndLeftUp) {
    service->connections = {{3, "Office"}};
    TblRas ras(nullptr);
    ras.SetService("Office");
    ras.Dial();
    EXPECT_EQ(ras.Connection(), 3);
    EXPECT_FALSE(ras.DialedHere());
    ras.HangUp();
    EXPECT_TRUE(service->hungUp.empty());
}

// Without ForceService the entry name is not matched: connection 4 has no address, so connection
// 5, which has one, is taken.
TEST_F(RasFixture, WithoutForceServiceAnyConnectionWithAnAddressServes) {
    service->connections = {{4, "Other"}, {5, "Third"}};
    service->addresses[5] = "10.1.2.3";
    TblRas ras(nullptr);
    ras.SetService("Office");
    ras.SetForceService(false);
    ras.Dial();
    EXPECT_EQ(ras.Connection(), 5);
    EXPECT_FALSE(ras.DialedHere());
}

// The error posted during the dial comes out as ERASError, with the code from the message and the
// text from ErrorString.
TEST_F(RasFixture, ErrorDuringDialRaisesTheServicesText) {
    service->postedError = 678;
    TblRas ras(nullptr);
    ras.SetService("Office");
    try {
        ras.Dial();
        FAIL() << "the dial failed";
    } catch (const ERASError& error) {
        EXPECT_EQ(error.Code(), 678u);
        EXPECT_EQ(error.Message(), "Scripted error 678");
    }
    EXPECT_TRUE(ras.DialFailed());
    EXPECT_FALSE(ras.DialedHere());
}

// The silent service posts nothing, so the dial can only end by its timeout, and it is then marked
// as failed.
TEST_F(RasFixture, SilentDialTimesOut) {
    service->silent = true;
    TblRas ras(nullptr);
    ras.SetService("Office");
    ras.SetTimeOut(1);
    EXPECT_THROW(ras.Dial(), ETimedOutError);
    EXPECT_TRUE(ras.DialFailed());
}

// A socket whose RAS component has no service opens without dialling and closes without hanging
// anything up. Deleting the RAS component clears the socket's pointer to it.
TEST_F(RasFixture, SocketWithRasAndNoServiceOpensWithoutDialling) {
    TComponent owner(nullptr);
    auto* ras = new TblRas(&owner);
    auto* socket = new TblSocket(&owner);
    socket->SetWinsockLoaded(true);
    socket->SetRAS(ras);
    socket->SetServer("127.0.0.1:2525");
    socket->ResetState();
    socket->Open();
    EXPECT_TRUE(ras->DialConnected());
    EXPECT_FALSE(ras->DialedHere());
    socket->Close();
    EXPECT_TRUE(service->hungUp.empty());
    delete ras;
    EXPECT_EQ(socket->RAS(), nullptr);
}

}  // namespace
