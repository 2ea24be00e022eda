// The animation control over small clips written here: the frames of a clip and their
// pictures, playing a range a number of times on the clip's own timer, a clip started by
// a stored form, and files that are no clip refused without leaving one open.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>

#include "tests/support/TempFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/StoredForms.h"

namespace {

void Dword(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::string Chunk(const std::string& id, const std::string& data) {
    std::string out = id;
    Dword(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    if (data.size() % 2) out += '\0';
    return out;
}

// A clip of 2 x 2 frames, eight bits a pixel, each frame of one colour (0x00RRGGBB);
// an empty colour list entry of -1 makes an empty frame, which repeats the one before.
std::string Clip(const std::vector<long>& colours, std::uint32_t microSecPerFrame = 10000) {
    std::string avih;
    for (std::uint32_t v : {microSecPerFrame, 0u, 0u, 0u, static_cast<std::uint32_t>(colours.size()), 0u, 1u, 8u, 2u, 2u})
        Dword(avih, v);
    avih += std::string(16, '\0');
    std::string strh = "vidsDIB ";
    strh += std::string(48, '\0');
    std::string strf;
    for (std::uint32_t v : {40u, 2u, 2u}) Dword(strf, v);
    strf += std::string("\x01\x00\x08\x00", 4);  // one plane, eight bits
    for (std::uint32_t v : {0u, 8u, 0u, 0u, 256u, 0u}) Dword(strf, v);
    for (int i = 0; i < 256; ++i) {
        const long colour = i < static_cast<int>(colours.size()) && colours[i] >= 0 ? colours[i] : 0;
        strf += static_cast<char>(colour & 0xFF);          // blue
        strf += static_cast<char>((colour >> 8) & 0xFF);   // green
        strf += static_cast<char>((colour >> 16) & 0xFF);  // red
        strf += '\0';
    }
    std::string movi = "movi";
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const char index = static_cast<char>(i);
        // Rows of two pixels, padded to four bytes.
        movi += Chunk("00db", colours[i] < 0 ? std::string() : std::string{index, index, 0, 0, index, index, 0, 0});
    }
    const std::string hdrl = "hdrl" + Chunk("avih", avih) + Chunk("LIST", "strl" + Chunk("strh", strh) + Chunk("strf", strf));
    return Chunk("RIFF", "AVI " + Chunk("LIST", hdrl) + Chunk("LIST", movi));
}

class Animate : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Made());
        EnsureApplication();
        m_form.SetBounds(0, 0, 60, 60);
        m_animate = new TAnimate(&m_form);
        m_animate->SetParent(&m_form);
        m_animate->SetBounds(0, 0, 20, 20);
        m_animate->SetColor(clBlack);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        m_folder.WriteFile(name, bytes);
        return m_folder.Windows(name);
    }
    // The colour in the middle of the control, where a centred frame lies.
    QRgb Middle() {
        const std::string png = m_folder.Posix("shot.png");
        SaveControlToPng(m_animate, png);
        return QImage(QString::fromStdString(png)).pixel(10, 10) & 0xFFFFFF;
    }
    testing_support::TempFolder m_folder;
    TForm m_form{nullptr};
    TAnimate* m_animate = nullptr;
};

TEST_F(Animate, AClipShowsItsFramesAndPlaysARangeAsOftenAsAsked) {
    m_animate->SetFileName(Write("clip.avi", Clip({0xFF0000, 0x00FF00, -1, 0x0000FF})));
    ASSERT_TRUE(m_animate->Open());
    EXPECT_EQ(m_animate->FrameCount(), 4);
    EXPECT_EQ(m_animate->FrameWidth(), 2);
    EXPECT_EQ(m_animate->CurrentFrame(), 1);
    EXPECT_EQ(Middle(), 0xFF0000u);
    m_animate->Seek(3);  // empty: the frame before it again
    EXPECT_EQ(Middle(), 0x00FF00u);
    m_animate->Seek(4);
    EXPECT_EQ(Middle(), 0x0000FFu);

    int starts = 0, stops = 0;
    m_animate->OnStart = [&](TObject*) { ++starts; };
    m_animate->OnStop = [&](TObject*) { ++stops; };
    m_animate->Play(2, 3, 2);
    EXPECT_TRUE(m_animate->Active());
    EXPECT_EQ(m_animate->CurrentFrame(), 2);
    ASSERT_TRUE(PumpUntil([&] { return !m_animate->Active(); }));
    EXPECT_EQ(m_animate->CurrentFrame(), 3);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_THROW(m_animate->Play(0, 2, 1), EInvalidOperation);
    EXPECT_THROW(m_animate->Seek(5), EInvalidOperation);

    // Active plays from StartFrame to StopFrame, kept within the clip, for ever.
    m_animate->SetStartFrame(1);
    m_animate->SetStopFrame(25);
    m_animate->SetActive(true);
    int shown = 0;
    ASSERT_TRUE(PumpUntil([&] { shown |= 1 << m_animate->CurrentFrame(); return shown == 0b11110; }));
    EXPECT_TRUE(m_animate->Active());
    m_animate->SetActive(false);
    EXPECT_EQ(stops, 2);
    // No clip: nothing shows and nothing plays.
    m_animate->SetFileName("");
    EXPECT_FALSE(m_animate->Open());
    m_animate->SetActive(true);
    EXPECT_FALSE(m_animate->Active());
    EXPECT_EQ(Middle(), 0u);
}

TEST_F(Animate, AStoredFormStartsItsClipOnceRead) {
    const std::string clip = Write("clip.avi", Clip({0xFF0000, 0x00FF00}));
    std::string escaped;
    for (char c : clip) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    TForm form(nullptr);
    ReadComponentText(&form, "F : TForm { Animate1 : TAnimate { Active = True FileName = \"" + escaped +
                                 "\" StopFrame = 2 Color = clBlack } }");
    auto* animate = static_cast<TAnimate*>(form.FindComponent("Animate1"));
    EXPECT_TRUE(animate->Active());
    EXPECT_EQ(animate->FrameCount(), 2);
}

TEST_F(Animate, FilesThatAreNoClipAreRefused) {
    const std::string good = Clip({0xFF0000});
    std::string lying = good;
    lying.replace(lying.find("movi") - 4, 4, "\xFF\xFF\xFF\x7F");  // a list longer than the file
    std::string noVideo = good;
    noVideo.replace(noVideo.find("vids"), 4, "auds");
    for (const std::string& bytes : {std::string("not a clip at all"), good.substr(0, good.size() / 2), lying, noVideo}) {
        EXPECT_THROW(m_animate->SetFileName(Write("bad.avi", bytes)), EInvalidOperation);
        EXPECT_FALSE(m_animate->Open());
        EXPECT_EQ(m_animate->FileName(), "");
    }
    EXPECT_THROW(m_animate->SetFileName(m_folder.Windows("missing.avi")), EInvalidOperation);
}

}  // namespace
