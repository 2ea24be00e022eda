// The animation control of ComCtrls.h: an AVI clip read whole when it is opened, its
// video frames turned into bitmaps once, and a timer that steps through them.
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Streams.h"
#include "ui/TypInfo.h"
#include "ui/UiLimits.h"

namespace {

std::uint32_t Dword(const std::string& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) throw EInvalidOperation("Cannot open AVI");
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

void PutDword(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The parts of a clip that its pictures need: the frame rate, the video stream's bitmap
// format (a BITMAPINFOHEADER with its palette) and its frames in order.
struct TClip {
    std::uint32_t MicroSecPerFrame = 0;
    std::string Format;
    std::vector<std::string> Frames;
    int Streams = 0;       // "strh" chunks seen
    int VideoStream = -1;  // the first video stream's number
};

// "00db" (a plain frame) or "00dc" (a coded one) of stream 00.
bool IsFrameChunk(const std::string& id, int stream) {
    if (stream < 0 || !std::isdigit(static_cast<unsigned char>(id[0])) || !std::isdigit(static_cast<unsigned char>(id[1])))
        return false;
    return (id[0] - '0') * 10 + (id[1] - '0') == stream && (id.compare(2, 2, "db") == 0 || id.compare(2, 2, "dc") == 0);
}

// Walks the RIFF chunks of [begin, end), going into lists. Chunk sizes are checked
// against what is there: a cut or lying file is no clip.
void ReadChunks(const std::string& bytes, std::size_t begin, std::size_t end, TClip& clip) {
    std::size_t at = begin;
    while (at + 8 <= end) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = Dword(bytes, at + 4);
        const std::size_t data = at + 8;
        if (size > end - data) throw EInvalidOperation("Cannot open AVI");
        if (id == "LIST" && size >= 4) {
            ReadChunks(bytes, data + 4, data + size, clip);
        } else if (id == "avih") {
            clip.MicroSecPerFrame = Dword(bytes, data);
        } else if (id == "strh") {
            if (size >= 4 && bytes.compare(data, 4, "vids") == 0 && clip.VideoStream < 0)
                clip.VideoStream = clip.Streams;
            ++clip.Streams;
        } else if (id == "strf") {
            if (clip.VideoStream == clip.Streams - 1 && clip.Format.empty()) clip.Format = bytes.substr(data, size);
        } else if (IsFrameChunk(id, clip.VideoStream)) {
            clip.Frames.push_back(bytes.substr(data, size));
        }
        at = data + size + (size & 1);  // chunks are padded to an even length
    }
}

// A frame as a bitmap file: the file header, the stream's format and the frame's bits.
std::unique_ptr<TBitmap> FrameBitmap(const std::string& format, const std::string& bits) {
    std::string file = "BM";
    PutDword(file, static_cast<std::uint32_t>(14 + format.size() + bits.size()));
    PutDword(file, 0);
    PutDword(file, static_cast<std::uint32_t>(14 + format.size()));
    file += format;
    file += bits;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromBytes(file);
    return bitmap;
}

}  // namespace

TAnimate::TAnimate(TComponent* owner) : TCustomControl(owner), m_timer(std::make_unique<TTimer>(nullptr)) {
    m_timer->SetEnabled(false);
    m_timer->OnTimer = [this](TObject* sender) { Tick(sender); };
    SetBounds(0, 0, 100, 80);
}

TAnimate::~TAnimate() = default;

void TAnimate::SetFileName(const std::string& name) {
    // While a stored form is read, Active may come first and wait for Loaded.
    if (!(ComponentState() & csLoading)) Stop();
    m_frames.clear();
    m_frame = 0;
    m_fileName = name;
    Invalidate();
    if (name.empty()) return;
    try {
        TFileStream file(name, fmOpenRead | fmShareDenyWrite);
        std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
        if (!bytes.empty()) file.ReadBuffer(bytes.data(), bytes.size());
        if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "AVI ") != 0)
            throw EInvalidOperation("Cannot open AVI");
        TClip clip;
        ReadChunks(bytes, 12, bytes.size(), clip);
        if (clip.Format.size() < 40 || clip.Frames.empty()) throw EInvalidOperation("Cannot open AVI");
        std::vector<std::unique_ptr<TBitmap>> frames;
        for (const std::string& bits : clip.Frames) {
            // An empty frame repeats the one before it.
            if (bits.empty() && !frames.empty()) {
                frames.push_back(std::make_unique<TBitmap>());
                frames.back()->Assign(frames[frames.size() - 2].get());
            } else {
                frames.push_back(FrameBitmap(clip.Format, bits));
            }
        }
        m_frames = std::move(frames);
        m_timer->SetInterval(std::max(kAnimateMinFrameIntervalMs, clip.MicroSecPerFrame / 1000));
    } catch (const Exception&) {
        m_fileName.clear();
        throw EInvalidOperation("Cannot open AVI");
    }
    m_frame = 1;
}

void TAnimate::SetActive(bool value) {
    // A stored form may name the clip after Active: Loaded starts it.
    if (ComponentState() & csLoading) {
        m_active = value;
        return;
    }
    if (!value) {
        Stop();
        return;
    }
    if (Open()) Play(m_startFrame, m_stopFrame == 0 ? FrameCount() : std::min(m_stopFrame, FrameCount()), m_repetitions);
}

void TAnimate::SetCenter(bool value) {
    if (value == m_center) return;
    m_center = value;
    Invalidate();
}

int TAnimate::FrameWidth() const { return Open() ? m_frames.front()->Width() : 0; }

int TAnimate::FrameHeight() const { return Open() ? m_frames.front()->Height() : 0; }

void TAnimate::CheckFrame(int frame) const {
    if (frame < 1 || frame > FrameCount()) throw EInvalidOperation("Frame out of range");
}

void TAnimate::Play(int fromFrame, int toFrame, int count) {
    CheckFrame(fromFrame);
    CheckFrame(toFrame);
    m_playFrom = fromFrame;
    m_playTo = toFrame;
    m_playsLeft = count;
    m_frame = fromFrame;
    m_active = true;
    m_timer->SetEnabled(true);
    Invalidate();
    if (OnStart) OnStart(this);
}

void TAnimate::Stop() {
    const bool wasPlaying = m_timer->Enabled();
    m_timer->SetEnabled(false);
    m_active = false;
    if (wasPlaying && OnStop) OnStop(this);
}

void TAnimate::Seek(int frame) {
    CheckFrame(frame);
    Stop();
    m_frame = frame;
    Invalidate();
}

void TAnimate::Tick(TObject*) {
    if (m_frame != m_playTo) {
        m_frame += m_frame < m_playTo ? 1 : -1;
    } else if (m_playsLeft > 0 && --m_playsLeft == 0) {
        Stop();
        return;
    } else {
        m_frame = m_playFrom;
    }
    Invalidate();
}

void TAnimate::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(ClientRect());
    if (m_frame < 1 || m_frame > FrameCount()) return;
    const TBitmap* picture = m_frames[static_cast<std::size_t>(m_frame - 1)].get();
    int left = 0, top = 0;
    if (m_center) {
        left = (ClientWidth() - picture->Width()) / 2;
        top = (ClientHeight() - picture->Height()) / 2;
    }
    canvas->Draw(left, top, picture);
}

void TAnimate::Loaded() {
    TCustomControl::Loaded();
    if (m_active) SetActive(true);
}

void RegisterAnimateClasses() {
    TClassRegistrar<TAnimate>("TAnimate", "TCustomControl").Creatable()
        .Bool("Active", &TAnimate::Active, &TAnimate::SetActive)
        .Bool("Center", &TAnimate::Center, &TAnimate::SetCenter)
        .String("FileName", &TAnimate::FileName, &TAnimate::SetFileName)
        .Integer("Repetitions", &TAnimate::Repetitions, &TAnimate::SetRepetitions)
        .Integer("StartFrame", &TAnimate::StartFrame, &TAnimate::SetStartFrame, "Smallint")
        .Integer("StopFrame", &TAnimate::StopFrame, &TAnimate::SetStopFrame, "Smallint")
        .Event("OnStart", &TAnimate::OnStart)
        .Event("OnStop", &TAnimate::OnStop);
}
